#include "ComApartment.h"

#include <objbase.h>

CComApartment::CComApartment() {
  // OLE1's DDE is never wanted: it would route opens through window messages of its own.
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // S_FALSE: the thread was already in such an apartment, and that counts once more too.
  m_bEntered = SUCCEEDED(result);
}

CComApartment::~CComApartment() {
  if (m_bEntered) CoUninitialize();
}
