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

#include "DialogUnits.h"
#include "IpAddressCtrl.h"
#include "LocalNetworks.h"
#include "ServerListCtrl.h"
#include "TemplateControls.h"
#include "WindowSettings.h"
#include "WindowTexts.h"

// At global scope, as the resource system requires: the images live in a static library, so
// nothing would pull them in otherwise.
static void InitIconResource() {
  Q_INIT_RESOURCE(trevask);
}

namespace {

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
  m_icon = LoadAppIcon();
  m_logic.SetOnRememberedServersProbed([this] { emit RememberedServersProbed(); });
  m_logic.CreateSocket();
}

CTREVASKDlg::~CTREVASKDlg() {
  ShutdownSearch();
  delete m_receiveNotifier;  // before the search socket closes the descriptor it watches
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
  m_progressSearch->setGeometry(units.ToPixels(kSearchProgressX, kSearchProgressY,
                                               kSearchProgressWidth, kSearchProgressHeight));
  m_progressSearch->setAlignment(Qt::AlignCenter);
  m_progressSearch->hide();
  m_progressTimer = new QTimer(this);
  m_progressTimer->setInterval(kProgressTickMilliseconds);
  connect(m_progressTimer, &QTimer::timeout, this, [this] { m_logic.OnProgressTick(); });
}

void CTREVASKDlg::ConnectControls() {
  auto button = [this](int id) { return qobject_cast<QPushButton*>(GetDlgItem(id)); };
  connect(button(kIdStartSearch), &QPushButton::clicked, this, &CTREVASKDlg::OnStartSearch);
  connect(button(kIdStopSearch), &QPushButton::clicked, this, &CTREVASKDlg::OnStopSearch);
  connect(button(kIdHelp), &QPushButton::clicked, this, [this] { m_logic.OnHelpPage(); });
  connect(m_ipStart, &CIpAddressCtrl::FieldChanged, this,
          [this] { m_logic.OnFieldChangedIpStart(m_ipStart->GetAddress()); });
  connect(m_lstServers, &CServerListCtrl::DoubleClicked, this,
          [this] { m_logic.OnDblclkServerList(); });
  // The edit is the up-down control's buddy: it shows its position as a number.
  connect(m_spinTimeout, &QSpinBox::valueChanged, m_editTimeout,
          [this](int value) { m_editTimeout->setText(QString::number(value)); });
}

void CTREVASKDlg::WatchSocket() {
  CUDP& udp = m_logic.Socket();
  delete m_receiveNotifier;
  m_receiveNotifier = new QSocketNotifier(udp.Descriptor(), QSocketNotifier::Read, this);
  connect(m_receiveNotifier, &QSocketNotifier::activated, this, [&udp] { udp.OnReceive(); });
}

QWidget* CTREVASKDlg::GetDlgItem(int id) const {
  return FindControlById(this, id);
}

void CTREVASKDlg::ShutdownSearch() {
  m_logic.ShutdownSearch();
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
  setWindowIcon(m_icon);
  m_lstServers->SetUpReportView(QString::fromUtf8(kAddressColumn), kAddressColumnWidth,
                                QString::fromUtf8(kActionColumn), kActionColumnWidth);
  m_logic.OnInitDialog(GetLocalIpv4Addresses());
  return true;
}

void CTREVASKDlg::OnStartSearch() {
  m_logic.OnStartSearch();
}

void CTREVASKDlg::OnStopSearch() {
  m_logic.OnStopSearch();
}

void CTREVASKDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  // CMainWindowLogic::CommandForEnter is the rule. Qt delivers Enter to the push button it is
  // pressed on, which takes it itself, whatever the modifiers; an Enter that reaches the window
  // came from elsewhere and ends it. Only a plain Enter counts (Qt's own handling would press the
  // button that had the focus first); an Enter with modifiers does nothing.
  const bool plain = event->modifiers() == Qt::NoModifier ||
                     (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
  if (plain &&
      CMainWindowLogic::CommandForEnter(kIdNone, false) == CMainWindowLogic::kEnterEndsWindow) {
    accept();
  }
}
