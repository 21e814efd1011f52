#pragma once

// The calling thread in a single-threaded COM apartment for the life of the object, as the shell
// asks of a thread that hands it something to open: the handler it picks for a URL may be a COM
// object. Left as it was when the thread already had an apartment of another kind.
class CComApartment {
 public:
  CComApartment();
  ~CComApartment();
  CComApartment(const CComApartment&) = delete;
  CComApartment& operator=(const CComApartment&) = delete;

  // False when the thread was already in another kind of apartment, or COM refused.
  bool Entered() const { return m_bEntered; }

 private:
  bool m_bEntered = false;
};
