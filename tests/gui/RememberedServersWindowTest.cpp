// The remembered servers as the window lists them: asked in the background after it opens, each
// one that answers in its place, nothing else, and nothing once a search has cleared the list.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QPushButton>
#include <chrono>

#include "DialogFixture.h"
#include "HttpTestServer.h"
#include "Search.h"
#include "WrittenTexts.h"

namespace {

using Strings = std::vector<std::string>;
using std::chrono::milliseconds;

class RememberedServersWindowTest : public DialogFixture {};

// The answers come in the reverse of the stored order, and the list still shows the last stored
// server on top.
TEST_F(RememberedServersWindowTest, AnswersInAnyOrderAreListedLastStoredOnTop) {
  const struct {
    const char* address;
    milliseconds thinkTime;
  } servers[] = {{"127.0.0.11", milliseconds(600)},
                 {"127.0.0.12", milliseconds(300)},
                 {"127.0.0.13", milliseconds(0)}};
  std::vector<std::unique_ptr<CHttpTestServer>> http;
  Strings urls;
  for (const auto& server : servers) {
    http.push_back(std::make_unique<CHttpTestServer>());
    http.back()->ServeStatus("/tarvolo", 200, "1.0.0.1", server.thinkTime);
    ASSERT_TRUE(http.back()->Start(server.address, 80));
    urls.push_back(std::string("http://") + server.address + "/tarvolo");
  }
  urls.insert(urls.begin() + 1, "http://127.0.0.14/tarvolo");  // dead
  RememberServers(urls);

  Open();
  EXPECT_EQ(Rows(), (Strings{"http://127.0.0.13/tarvolo", "http://127.0.0.12/tarvolo",
                             "http://127.0.0.11/tarvolo"}));
}

// Entries that are no HTTP URL are never asked, and thousands of dead ones under the usual limit
// of open files still let the live one through.
TEST_F(RememberedServersWindowTest, OnlyHttpEntriesAreAskedEvenThousandsUnderTheFileLimit) {
  CHttpTestServer live;
  live.ServeStatus("/tarvolo", 200, "1.0.0.1");
  ASSERT_TRUE(live.Start("127.0.0.21", 80));
  const std::string fifo = m_directory.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Strings urls = {"file:///dev/zero", "file://" + fifo, fifo, "127.0.0.21/tarvolo",
                  "ftp://127.0.0.21/tarvolo"};
  for (int i = 0; i < 2000; ++i)
    urls.push_back("http://127.0.0.23:" + std::to_string(1000 + i) + "/tarvolo");
  urls.insert(urls.begin() + 1500, "http://127.0.0.21/tarvolo");
  RememberServers(urls);

  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit usual = before;
  usual.rlim_cur = std::min<rlim_t>(1024, before.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &usual), 0);
  Open();
  setrlimit(RLIMIT_NOFILE, &before);

  EXPECT_EQ(Rows(), Strings{"http://127.0.0.21/tarvolo"});
  EXPECT_EQ(live.RequestCount(), 1u);
}

// A remembered server that answers only after the search has cleared the list stays out of it.
TEST_F(RememberedServersWindowTest, SearchStartedDuringTheProbeShowsNoRememberedRow) {
  CHttpTestServer slow;
  slow.ServeStatus("/tarvolo", 200, "1.0.0.1", milliseconds(500));
  ASSERT_TRUE(slow.Start("127.0.0.31", 80));
  RememberServers({"http://127.0.0.31/tarvolo"});

  CTREVASKDlg& dialog = OpenWhileRememberedServersAreProbed();
  ASSERT_TRUE(slow.WaitForRequests(1));
  qobject_cast<QPushButton*>(dialog.GetDlgItem(kIdStartSearch))->click();
  EXPECT_EQ(Rows(), Strings{written::kSearchingRow});
  ASSERT_TRUE(m_probed->wait(static_cast<int>(HangGuard(std::chrono::seconds(60)).count())));
  EXPECT_EQ(Rows(), Strings{written::kSearchingRow});
}

// Closing the window while remembered servers keep it waiting: the probes are cut short and no
// listing happens afterwards.
TEST_F(RememberedServersWindowTest, ClosingDuringTheProbeEndsIt) {
  CHttpTestServer silent;
  silent.ServeSilence("*");
  ASSERT_TRUE(silent.Start("127.0.0.41", 80));
  Strings urls;
  for (int i = 0; i < 40; ++i) urls.push_back("http://127.0.0.41/tarvolo?" + std::to_string(i));
  RememberServers(urls);

  CTREVASKDlg& dialog = OpenWhileRememberedServersAreProbed();
  ASSERT_TRUE(silent.WaitForRequests(kRememberedProbeThreads));
  dialog.close();
  dialog.ShutdownSearch();
  EXPECT_EQ(silent.RequestCount(), static_cast<std::size_t>(kRememberedProbeThreads));
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
