#include "TrevaskDlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTimer>
#include <QtGlobal>

#include "ConfigStore.h"
#include "DialogTemplate.h"
#include "DialogTexts.h"
#include "DialogUnits.h"
#include "HelpPage.h"
#include "IpAddressCtrl.h"
#include "LocalNetworks.h"
#include "MessageBox.h"
#include "ProbeServer.h"
#include "ServerListCtrl.h"
#include "ShellOpen.h"

// At global scope, as the resource system requires: the images live in a static library, so
// nothing would pull them in otherwise.
static void InitIconResource() {
  Q_INIT_RESOURCE(trevask);
}

namespace {

constexpr std::uint32_t kDefaultStartAddress = 0xC0A80001;  // 192.168.0.1
constexpr std::uint32_t kDefaultEndAddress = 0xC0A800FF;    // 192.168.0.255
constexpr int kMinWaitMilliseconds = 20;
constexpr int kMaxWaitMilliseconds = 10000;
constexpr int kAddressColumnWidth = 200;
constexpr int kActionColumnWidth = 100;
// The progress bar fills the free space between the help and the start buttons.
constexpr QRect kSearchProgressUnits{74, 209, 266, 12};
// Often enough to look live, rarely enough to cost the sweep nothing.
constexpr int kProgressUpdateMilliseconds = 40;

bool IsServerAddress(const std::string& text) {
  return text.starts_with("http://");
}

QIcon LoadAppIcon() {
  InitIconResource();
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128}) {
    icon.addFile(QStringLiteral(":/trevask/icon-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}

}  // namespace

CTREVASKDlg::CTREVASKDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kDialogCaption));
  // An application window of its own, with a taskbar entry, not a dialog that window managers
  // may keep off the taskbar; a fixed frame: caption, system menu, minimise and close, but no
  // maximise and no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  CreateControls();
  ConnectControls();
  m_hIcon = LoadAppIcon();
  CreateSocket();
}

CTREVASKDlg::~CTREVASKDlg() {
  ShutdownSearch();
  delete m_receiveNotifier;  // before m_udp closes the descriptor it watches
  m_receiveNotifier = nullptr;
}

void CTREVASKDlg::CreateControls() {
  const CDialogUnits units = CDialogUnits::ForFont(font());
  for (const SControlTemplate& control : kMainDialogTemplate) {
    CreateTemplateControl(control, this, units);
  }
  setFixedSize(units.ToPixelsX(kDialogWidthUnits), units.ToPixelsY(kDialogHeightUnits));
  CreateSearchProgress(units);

  m_spinTimeout = qobject_cast<QSpinBox*>(GetDlgItem(kIdTimeoutSpin));
  m_editTimeout = qobject_cast<QLineEdit*>(GetDlgItem(kIdTimeoutEdit));
  m_lstLog = qobject_cast<QListWidget*>(GetDlgItem(kIdLog));
  m_ipEnd = qobject_cast<CIpAddressCtrl*>(GetDlgItem(kIdIpEnd));
  m_lstServers = qobject_cast<CServerListCtrl*>(GetDlgItem(kIdServerList));
  m_ipStart = qobject_cast<CIpAddressCtrl*>(GetDlgItem(kIdIpStart));
}

void CTREVASKDlg::CreateSearchProgress(const CDialogUnits& units) {
  m_progressSearch = new QProgressBar(this);
  m_progressSearch->setGeometry(units.ToPixels(kSearchProgressUnits.x(), kSearchProgressUnits.y(),
                                               kSearchProgressUnits.width(),
                                               kSearchProgressUnits.height()));
  m_progressSearch->setAlignment(Qt::AlignCenter);
  m_progressSearch->hide();
  m_progressTimer = new QTimer(this);
  m_progressTimer->setInterval(kProgressUpdateMilliseconds);
  connect(m_progressTimer, &QTimer::timeout, this, &CTREVASKDlg::UpdateSearchProgress);
}

void CTREVASKDlg::ShowSearchProgress(bool show) {
  if (show) {
    m_sweepProgress.Reset();
    UpdateSearchProgress();
    m_progressTimer->start();
  } else {
    m_progressTimer->stop();
  }
  m_progressSearch->setVisible(show);
}

void CTREVASKDlg::UpdateSearchProgress() {
  const int total = m_sweepProgress.Total();
  if (m_sweepProgress.Ended() || total == 0) {
    m_progressSearch->setRange(0, 0);  // busy: the sweep is over, the last probes finish
    m_progressSearch->setFormat(QString::fromUtf8(kSearchingRow));
    return;
  }
  const int swept = m_sweepProgress.Swept();
  m_progressSearch->setRange(0, total);
  m_progressSearch->setValue(swept);
  m_progressSearch->setFormat(
      QStringLiteral("%1 %2/%3").arg(QString::fromUtf8(kSearchingRow)).arg(swept).arg(total));
}

void CTREVASKDlg::ConnectControls() {
  auto button = [this](int id) { return qobject_cast<QPushButton*>(GetDlgItem(id)); };
  connect(button(kIdStartSearch), &QPushButton::clicked, this, &CTREVASKDlg::OnStartSearch);
  connect(button(kIdStopSearch), &QPushButton::clicked, this, &CTREVASKDlg::OnStopSearch);
  connect(button(kIdHelp), &QPushButton::clicked, this, &CTREVASKDlg::OnHelpPage);
  connect(m_ipStart, &CIpAddressCtrl::FieldChanged, this, &CTREVASKDlg::OnFieldChangedIpStart);
  connect(m_lstServers, &CServerListCtrl::DoubleClicked, this, &CTREVASKDlg::OnDblclkServerList);
  // The edit is the up-down control's buddy: it shows its position as a number.
  connect(m_spinTimeout, &QSpinBox::valueChanged, m_editTimeout,
          [this](int value) { m_editTimeout->setText(QString::number(value)); });
}

void CTREVASKDlg::CreateSocket() {
  if (!m_udp.Create(kSearchLocalPort)) {
    ShowMessageBox(kNetworkInitFailed);
    return;  // the window opens all the same; its searches then find nothing
  }
  m_receiveNotifier = new QSocketNotifier(m_udp.Descriptor(), QSocketNotifier::Read, this);
  connect(m_receiveNotifier, &QSocketNotifier::activated, this, [this] { m_udp.OnReceive(); });
}

QWidget* CTREVASKDlg::GetDlgItem(int id) const {
  return FindControlById(this, id);
}

void CTREVASKDlg::ShutdownSearch() {
  m_rememberedProbe.Stop();
  // Remembered servers still being asked need not be waited for.
  if (m_rememberedProbe.IsRunning()) SetAbortProbes(true);
  m_search.Shutdown();  // also releases a probe thread waiting to list its server
  m_rememberedProbe.Join();
}

void CTREVASKDlg::setVisible(bool visible) {
  if (visible && !m_bInitialised) {
    m_bInitialised = true;
    OnInitDialog();
  }
  QDialog::setVisible(visible);
}

void CTREVASKDlg::done(int result) {
  QDialog::done(result);  // hidden at once; the threads are stopped behind it
  ShutdownSearch();
}

bool CTREVASKDlg::OnInitDialog() {
  setWindowIcon(m_hIcon);
  m_ipStart->SetAddress(kDefaultStartAddress);
  m_ipEnd->SetAddress(kDefaultEndAddress);
  EnableControl(kIdStopSearch, false);
  m_spinTimeout->setRange(kMinWaitMilliseconds, kMaxWaitMilliseconds);
  m_spinTimeout->setValue(kMinWaitMilliseconds);
  m_editTimeout->setText(QString::number(m_spinTimeout->value()));
  SetUpServerList();
  m_search.SetPrefixes(CollectLocalNetworks(GetLocalIpv4Addresses(), *this));
  StartRememberedServerProbe();
  GetDlgItem(kIdStartSearch)->setFocus();
  return true;
}

void CTREVASKDlg::SetUpServerList() {
  m_lstServers->SetUpReportView(QString::fromUtf8(kAddressColumn), kAddressColumnWidth,
                                QString::fromUtf8(kActionColumn), kActionColumnWidth);
}

void CTREVASKDlg::StartRememberedServerProbe() {
  const ConfigStore* store = GetConfigStore();
  if (store == nullptr) return;
  // In the background: the window opens at once, and dead servers hold nothing up.
  m_rememberedProbe.Start(
      store->m_serverUrls,
      [this](std::size_t index, const std::string& url) {
        m_uiCalls.Run([&] { InsertRememberedServer(index, url); });
      },
      [this] { m_uiCalls.Run([this] { emit RememberedServersProbed(); }); });
}

void CTREVASKDlg::InsertRememberedServer(std::size_t index, const std::string& url) {
  const std::optional<int> row = m_rememberedRows.PlaceOf(index);
  if (!row) return;
  m_lstServers->InsertRowAt(*row, url);
}

int CTREVASKDlg::OnServerFound(const std::string& url) {
  for (int row = 0; row < m_lstServers->rowCount(); ++row) {
    if (m_lstServers->RowText(row) == kSearchingRow) {
      m_lstServers->DeleteAllRows();
      break;
    }
  }
  const int row = m_lstServers->InsertRowOnTop(url);
  m_lstServers->SetColumnText(row, 1, kVisitAction);
  return 1;
}

void CTREVASKDlg::OnStartSearch() {
  m_search.OnStartSearch();
}

void CTREVASKDlg::OnStopSearch() {
  m_search.OnStopSearch();
}

void CTREVASKDlg::OnDblclkServerList() {
  // The topmost selected row counts, not the one under the pointer.
  const int row = m_lstServers->FirstSelectedRow();
  if (row < 0) {
    ShowMessageBox(kSelectHostFirst, this);
    return;
  }
  // Only a server's address goes to the opener: it would take the text of a status row for a file
  // name.
  const std::string text = m_lstServers->RowText(row);
  if (!IsServerAddress(text)) return;
  ShellOpen(text);
}

void CTREVASKDlg::OnHelpPage() {
  ShellOpen(HelpPageUrl);
}

void CTREVASKDlg::OnFieldChangedIpStart() {
  m_ipEnd->SetAddress((m_ipStart->GetAddress() & 0xFFFFFF00u) | 0xFFu);
}

void CTREVASKDlg::EnableControl(int id, bool enable) {
  if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

void CTREVASKDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  // A push button with the focus takes Enter itself, whatever the modifiers. Anywhere else a
  // plain Enter ends the window, as Escape does, and an Enter with modifiers does nothing: Qt's
  // own handling would press the button that had the focus first.
  if (enter) {
    if (plain) accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
