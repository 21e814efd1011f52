#include "MainWindowLogic.h"

#include <algorithm>
#include <iterator>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "SearchProgressView.h"
#include "WindowSettings.h"
#include "WindowTexts.h"
#include "WindowView.h"

namespace {

// What a search disables, in the order they are switched; the stop control goes the other way.
constexpr int kSearchControls[] = {kIdStartSearch, kIdTimeoutEdit, kIdTimeoutSpin, kIdIpStart,
                                   kIdIpEnd};
constexpr int kPushButtons[] = {kIdStartSearch, kIdStopSearch, kIdHelp};

bool IsSearchControl(int id) {
  return std::find(std::begin(kSearchControls), std::end(kSearchControls), id) !=
         std::end(kSearchControls);
}

}  // namespace

CMainWindowLogic::CMainWindowLogic(IWindowView& view, ServerProbe probe)
    : m_view(view), m_rememberedProbe(std::move(probe)) {}

CMainWindowLogic::~CMainWindowLogic() {
  ShutdownSearch();
}

bool CMainWindowLogic::CreateSocket() {
  if (!m_udp.Create(kSearchLocalPort)) {
    m_view.ShowMessage(kNetworkInitFailed);
    return false;
  }
  m_view.WatchSocket();
  return true;
}

void CMainWindowLogic::OnInitDialog(const std::vector<std::uint32_t>& localAddresses) {
  m_view.ShowAddress(kIdIpStart, kDefaultStartAddress);
  m_view.ShowAddress(kIdIpEnd, kDefaultEndAddress);
  m_view.EnableControl(kIdStopSearch, false);
  m_view.SetWaitRange(kMinWaitMilliseconds, kMaxWaitMilliseconds, kDefaultWaitMilliseconds);
  m_view.CentreWindow();
  m_prefixes = CollectLocalNetworks(localAddresses, *this);
  StartRememberedServerProbe();
  m_view.FocusControl(kIdStartSearch);
}

void CMainWindowLogic::StartRememberedServerProbe() {
  const ConfigStore* store = GetConfigStore();
  if (store == nullptr) {
    m_bRememberedServersProbed = true;
    return;
  }
  // In the background: the window opens at once, and dead servers hold nothing up.
  m_rememberedProbe.Start(
      store->m_serverUrls,
      [this](std::size_t index, const std::string& url) {
        RunOnWindowThread([&] { m_servers.AddRemembered(index, url); });
      },
      [this] {
        RunOnWindowThread([this] {
          m_bRememberedServersProbed = true;
          if (m_onRememberedServersProbed) m_onRememberedServersProbed();
        });
      });
}

void CMainWindowLogic::SetOnRememberedServersProbed(std::function<void()> onProbed) {
  m_onRememberedServersProbed = std::move(onProbed);
}

void CMainWindowLogic::OnStartSearch() {
  // The other copy that held the port may have gone; without it no request could go out, and a
  // search would only say that there is no server.
  if (!m_prefixes.empty() && !m_udp.IsOpen() && !CreateSocket()) return;
  SSearchInput input;
  input.targets = CSweepTargets::ForPrefixes(m_prefixes);
  input.waitMilliseconds = m_view.WaitPosition();
  input.store = GetConfigStore();
  m_search.OnStartSearch(std::move(input));
}

void CMainWindowLogic::OnStopSearch() {
  m_search.OnStopSearch();
}

void CMainWindowLogic::OnDblclkServerList() {
  const int row = m_view.FirstSelectedRow();
  if (row < 0) {
    m_view.ShowMessage(kSelectHostFirst);
    return;
  }
  // Only a server's address goes to the opener: it would take the text of a status row for a file
  // name.
  const std::string text = m_servers.RowText(row);
  if (CServerList::IsServerRow(text)) m_view.OpenUrl(text);
}

void CMainWindowLogic::OnHelpPage() {
  m_view.OpenUrl(HelpPageUrl);
}

void CMainWindowLogic::OnFieldChangedIpStart(std::uint32_t startAddress) {
  m_view.ShowAddress(kIdIpEnd, EndAddressFor(startAddress));
}

void CMainWindowLogic::OnProgressTick() {
  m_view.ShowProgress(DescribeSearchProgress(m_sweepProgress));
}

int CMainWindowLogic::CommandForEnter(int focused, bool focusedEnabled) {
  // The template names no default button: Enter presses the push button that has the focus, and
  // ends the window anywhere else.
  const bool onPushButton = std::find(std::begin(kPushButtons), std::end(kPushButtons), focused) !=
                            std::end(kPushButtons);
  return onPushButton && focusedEnabled ? focused : kEnterEndsWindow;
}

void CMainWindowLogic::ShutdownSearch() {
  m_rememberedProbe.Stop();
  // Remembered servers still being asked need not be waited for.
  if (m_rememberedProbe.IsRunning()) m_rememberedProbe.AbortProbes();
  m_search.Shutdown();  // also releases a probe thread waiting to list its server
  m_rememberedProbe.Join();
}

void CMainWindowLogic::SetSearchControlsIdle(bool idle) {
  if (!idle) {
    m_focusBeforeSearch = m_view.FocusedControl();
    // A disabled control keeps no focus, and Enter would then reach no control at all; the next
    // tab stop takes it, as the user's Tab would (from "开始查找", the server list).
    if (IsSearchControl(m_focusBeforeSearch)) {
      const int next = NextTabStop(m_focusBeforeSearch, std::data(kSearchControls),
                                   static_cast<int>(std::size(kSearchControls)));
      if (next != kIdNone) m_view.FocusControl(next);
    }
  }
  for (int id : kSearchControls) m_view.EnableControl(id, idle);
  m_view.EnableControl(kIdStopSearch, !idle);
  // The control that had the focus gets it back with the others (so that Enter starts the next
  // search), unless the user has put it elsewhere meanwhile.
  if (!idle) {
    m_focusDuringSearch = m_view.FocusedControl();
  } else if (m_focusBeforeSearch != kIdNone && m_view.FocusedControl() == m_focusDuringSearch) {
    m_view.FocusControl(m_focusBeforeSearch);
  }
  ShowProgress(!idle);
}

void CMainWindowLogic::ShowProgress(bool visible) {
  if (!visible) {
    m_view.ShowProgress(SSearchProgressView{});
    return;
  }
  m_sweepProgress.Reset();
  m_view.ShowProgress(DescribeSearchProgress(m_sweepProgress));
}

void CMainWindowLogic::ShowLocalAddress(std::uint32_t address) {
  m_view.InsertLogLine(kLocalAddressLog + FormatIpv4(address));
}

void CMainWindowLogic::SetStartAddress(std::uint32_t address) {
  m_view.ShowAddress(kIdIpStart, address);
}
