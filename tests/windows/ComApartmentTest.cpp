// The UI thread's COM apartment, which the shell's open asks for: single-threaded while the
// object lives and released after it; a thread that already has another kind keeps it. Each case
// runs on a thread of its own, which starts with no apartment.
#include <gtest/gtest.h>
#include <objbase.h>

#include <thread>

#include "ComApartment.h"

namespace {

// The calling thread's apartment type, or -1 when it has none.
int ApartmentType() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  return CoGetApartmentType(&type, &qualifier) == S_OK ? static_cast<int>(type) : -1;
}

bool IsSingleThreaded(int type) {
  return type == APTTYPE_STA || type == APTTYPE_MAINSTA;
}

template <typename Body>
void OnAFreshThread(Body body) {
  std::thread(body).join();
}

TEST(ComApartmentTest, TheThreadIsSingleThreadedWhileTheObjectLivesAndReleasedAfter) {
  OnAFreshThread([] {
    ASSERT_EQ(ApartmentType(), -1);
    {
      CComApartment apartment;
      EXPECT_TRUE(apartment.Entered());
      EXPECT_TRUE(IsSingleThreaded(ApartmentType())) << ApartmentType();
    }
    EXPECT_EQ(ApartmentType(), -1);
  });
}

TEST(ComApartmentTest, AThreadAlreadyMultithreadedIsLeftAsItWas) {
  OnAFreshThread([] {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    {
      CComApartment apartment;
      EXPECT_FALSE(apartment.Entered());
    }
    EXPECT_EQ(ApartmentType(), APTTYPE_MTA);
    CoUninitialize();
  });
}

}  // namespace
