// The opened window: its controls, the remembered servers, the server list and its double-click,
// the help page, the address and wait controls, and the keys that end it.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>

#include "DialogFixture.h"
#include "DialogUnits.h"
#include "HttpTestServer.h"
#include "IpAddressCtrl.h"
#include "MessageBox.h"
#include "Search.h"
#include "UdpSocket.h"
#include "WindowSettings.h"
#include "WrittenTexts.h"

namespace {

using Strings = std::vector<std::string>;

// Adds nothing to DialogFixture. It only gives the plain tests a suite of their own, while the two
// parameterized suites further down combine the same fixture with their case types.
class WindowTest : public DialogFixture {};

// The class name is compared with the one in Qt's meta-object. A control class declared without
// Q_OBJECT would report its nearest base there and fail.
struct ControlState {
  int id;
  const char* className;
  // Compared with isVisible(), which is false for every child as long as the window itself is
  // hidden, so the check needs the window that Open() has shown.
  bool visible;
  bool enabled;
};

TEST_F(WindowTest, OpensWithEveryControlInItsState) {
  CTREVASKDlg& dialog = Open();
  const ControlState expected[] = {
      {kIdStartSearch, "QPushButton", true, true},    {kIdIpStart, "CIpAddressCtrl", false, true},
      {kIdServerList, "CServerListCtrl", true, true}, {kIdIpEnd, "CIpAddressCtrl", false, true},
      {kIdLog, "QListWidget", false, true},           {kIdStopSearch, "QPushButton", false, false},
      {kIdHelp, "QPushButton", true, true},           {kIdTimeoutEdit, "QLineEdit", false, true},
      {kIdTimeoutSpin, "QSpinBox", false, true},
  };
  for (const ControlState& control : expected) {
    SCOPED_TRACE(control.id);
    QWidget* widget = dialog.GetDlgItem(control.id);
    // Ends the test on a missing control, because the lines below dereference the pointer.
    ASSERT_NE(widget, nullptr);
    EXPECT_STREQ(widget->metaObject()->className(), control.className);
    EXPECT_EQ(widget->isVisible(), control.visible);
    // Enabled does not depend on visible: the hidden address controls are enabled, while the stop
    // button is hidden and also disabled because no search runs.
    EXPECT_EQ(widget->isEnabled(), control.enabled);
  }
  EXPECT_EQ(dialog.windowTitle().toStdString(), written::kCaption);
  EXPECT_EQ(dialog.focusWidget(), dialog.GetDlgItem(kIdStartSearch));
  EXPECT_EQ(qobject_cast<CIpAddressCtrl*>(dialog.GetDlgItem(kIdIpEnd))->GetAddress(), 0xC0A800FFu);
  // Only loopback is up in this namespace: it is the local network, logged and set as the start.
  EXPECT_EQ(qobject_cast<CIpAddressCtrl*>(dialog.GetDlgItem(kIdIpStart))->GetAddress(),
            0x7F000001u);
  auto* log = qobject_cast<QListWidget*>(dialog.GetDlgItem(kIdLog));
  // An assertion rather than an expectation, since item(0) of an empty list is null.
  ASSERT_EQ(log->count(), 1);
  EXPECT_EQ(log->item(0)->text().toStdString(), std::string(written::kLocalAddress) + "127.0.0.1");
}

// One control of the window as its template gives it; a text only for buttons and static texts.
struct WrittenControl {
  int id;  // -1: a static text, which has none
  const char* text;
  // Dialog units scale with the dialog's font. They are turned into pixels with the window's own
  // font before the comparison, so the table does not depend on which font is installed.
  int x, y, width, height;  // dialog units
  bool shown;
};

// The template, control by control in tab order.
const WrittenControl kWrittenTemplate[] = {
    {1000, written::kStartSearch, 347, 207, 52, 16, true},
    {1003, nullptr, 45, 218, 32, 13, false},
    {1007, nullptr, 7, 25, 396, 175, true},
    {1008, nullptr, 119, 223, 10, 8, false},
    {1001, nullptr, 78, 221, 22, 10, false},
    {1009, written::kStopSearch, 67, 224, 6, 7, false},
    {1010, written::kHelp, 14, 207, 52, 16, true},
    {1012, nullptr, 7, 217, 6, 14, false},
    {1013, nullptr, 50, 217, 12, 14, false},
    {-1, written::kTimeoutLabel, 7, 222, 17, 9, false},
    {-1, written::kMilliseconds, 112, 222, 17, 8, false},
    {-1, "", 7, 210, 9, 9, true},
    {-1, written::kHeading, 7, 7, 227, 11, true},
};

// Handles the two kinds of control whose text the table gives. The fallback text makes a control
// of another kind fail the comparison with a readable message.
std::string ControlText(const QWidget* control) {
  if (const auto* button = qobject_cast<const QPushButton*>(control))
    return button->text().toStdString();
  if (const auto* label = qobject_cast<const QLabel*>(control)) return label->text().toStdString();
  return "(no text)";
}

TEST_F(WindowTest, ControlsAreTheTemplateAsWritten) {
  CTREVASKDlg& dialog = Open();
  std::vector<QWidget*> controls;
  // Only direct children: widgets nested inside a control, such as the fields of an address
  // control, do not belong to the template.
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Children without an id property are no template controls and are skipped. Static texts pass,
    // because their -1 is still a valid property value.
    if (child->property("id").isValid()) controls.push_back(child);
  }
  // The loop indexes the table by the position of the control, so a different count must stop the
  // test here.
  ASSERT_EQ(controls.size(), std::size(kWrittenTemplate));
  const CDialogUnits units = CDialogUnits::ForFont(dialog.font());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const WrittenControl& expected = kWrittenTemplate[i];
    // The static texts share the id -1, so the index is needed to tell which one failed.
    SCOPED_TRACE(testing::Message() << "control " << i << " (" << expected.id << ")");
    EXPECT_EQ(controls[i]->property("id").toInt(), expected.id);
    if (expected.text != nullptr) {
      EXPECT_EQ(ControlText(controls[i]), expected.text);
    }
    // Children are compared in the order in which the dialog holds them, so a control created out
    // of turn fails here even if its own position is right.
    EXPECT_EQ(controls[i]->geometry(),
              units.ToPixels(expected.x, expected.y, expected.width, expected.height));
    EXPECT_EQ(controls[i]->isVisible(), expected.shown);
  }
  EXPECT_EQ(dialog.windowTitle().toStdString(), written::kCaption);
}

TEST_F(WindowTest, HasAFixedSizeInDialogUnitsAndNoMaximise) {
  CTREVASKDlg& dialog = Open();
  const CDialogUnits units = CDialogUnits::ForFont(dialog.font());
  // The list starts at 7 and is 396 wide, so it ends at 403 and leaves the same margin of 7 in a
  // width of 410.
  const QSize size(units.ToPixelsX(410), units.ToPixelsY(238));
  EXPECT_EQ(dialog.size(), size);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(dialog.minimumSize(), size);
  EXPECT_EQ(dialog.maximumSize(), size);
  EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  // An application window with a taskbar entry, not a modal dialog (the end-to-end test reads
  // what the window manager is told).
  EXPECT_EQ(dialog.windowType(), Qt::Window);
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(dialog.GetDlgItem(kIdServerList)->geometry(), units.ToPixels(7, 25, 396, 175));
  EXPECT_FALSE(dialog.windowIcon().isNull());
}

TEST_F(WindowTest, TabGoesThroughTheShownControlsInTemplateOrder) {
  CTREVASKDlg& dialog = Open();
  QWidget* start = dialog.GetDlgItem(kIdStartSearch);
  // The focus chain also holds the hidden controls. The start address follows the button directly,
  // although Tab passes over it.
  EXPECT_EQ(start->nextInFocusChain(), dialog.GetDlgItem(kIdIpStart));
  QWidget* next = start;
  std::vector<int> order;
  // Three steps for the three shown controls that take Tab. The last step must arrive back at the
  // start button, which shows that the round is closed.
  for (int step = 0; step < 3; ++step) {
    // Moves on before testing; otherwise the control just recorded would satisfy the condition
    // again and the loop would never leave it.
    do {
      next = next->nextInFocusChain();
    } while (!(next->isVisible() && next->isEnabled() && next->focusPolicy() & Qt::TabFocus &&
               next->property("id").isValid()));
    order.push_back(next->property("id").toInt());
  }
  EXPECT_EQ(order, (std::vector<int>{kIdServerList, kIdHelp, kIdStartSearch}));
}

TEST_F(WindowTest, ServerListIsAReportViewWithTwoLeftAlignedColumns) {
  // The returned reference is not needed, because List() reaches the window through the fixture's
  // m_dialog.
  Open();
  CServerListCtrl& list = List();
  ASSERT_EQ(list.columnCount(), 2);
  EXPECT_EQ(list.horizontalHeaderItem(0)->text().toStdString(), written::kAddressColumn);
  EXPECT_EQ(list.horizontalHeaderItem(1)->text().toStdString(), written::kActionColumn);
  EXPECT_EQ(list.columnWidth(0), 200);
  // The action column takes the rest of the list, wide enough for its text.
  EXPECT_EQ(list.columnWidth(0) + list.columnWidth(1), list.viewport()->width());
  // At least 8 pixels more than the action text itself needs in the list's font.
  EXPECT_GE(list.columnWidth(1),
            list.fontMetrics().horizontalAdvance(QString::fromUtf8(written::kVisitAction)) + 8);
  EXPECT_TRUE(list.horizontalHeader()->defaultAlignment().testFlag(Qt::AlignLeft));
  EXPECT_TRUE(list.showGrid());
  EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
  EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
  // Row order carries meaning here, with the newest on top. Sorting would move rows by their text.
  EXPECT_FALSE(list.isSortingEnabled());
  EXPECT_EQ(list.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list.rowCount(), 0);  // nothing remembered
}

TEST_F(WindowTest, ListsTheRememberedServersThatAnswerLastStoredOnTop) {
  CHttpTestServer first, third;
  first.ServeStatus("/tarvolo", 200, "1.0.0.1");
  third.ServeStatus("/tarvolo", 200, "1.0.0.1");
  ASSERT_TRUE(first.Start("127.0.0.11", 80));
  ASSERT_TRUE(third.Start("127.0.0.13", 80));
  RememberServers(
      {"http://127.0.0.11/tarvolo", "http://127.0.0.12/tarvolo", "http://127.0.0.13/tarvolo"});
  // Read after the servers are stored and before the window opens, so that any write by the window
  // would show as a difference.
  const std::string stored = ReadFile(SettingsFile());

  Open();
  EXPECT_EQ(Rows(), (Strings{"http://127.0.0.13/tarvolo", "http://127.0.0.11/tarvolo"}));
  // Remembered servers get no action text, unlike the servers reported through ShowServerFound,
  // whose rows carry the visit action.
  EXPECT_EQ(ActionText(0), "");
  EXPECT_EQ(ActionText(1), "");
  // A server that does not answer is only left out of the list. It stays in the loaded settings,
  // so all three are still there.
  EXPECT_EQ(GetConfigStore()->m_serverUrls.size(), 3u);
  EXPECT_EQ(ReadFile(SettingsFile()), stored);
}

// Hundreds of entries: silent hosts, refusing ports, texts that are no URL and one live server.
TEST_F(WindowTest, ManyDeadOrBrokenEntriesListOnlyTheLiveOneAndChangeNoFile) {
  // Two servers on different loopback addresses: one answers the status request, the other accepts
  // the test's requests without replying.
  CHttpTestServer live, silent;
  live.ServeStatus("/tarvolo", 200, "1.0.0.1");
  silent.ServeSilence("*");
  ASSERT_TRUE(live.Start("127.0.0.21", 80));
  ASSERT_TRUE(silent.Start("127.0.0.22", 80));
  Strings urls;
  // The query numbers make 100 different URLs that all lead to the one silent server.
  for (int i = 0; i < 100; ++i) urls.push_back("http://127.0.0.22/tarvolo?" + std::to_string(i));
  for (int i = 0; i < 60; ++i) urls.push_back("http://127.0.0.23:" + std::to_string(1000 + i));
  for (int i = 0; i < 60; ++i) urls.push_back("not a url " + std::to_string(i));
  // Position 77 lies within the first 100 entries, so the live server has silent ones before and
  // after it and must still be found. The list then holds 221 entries.
  urls.insert(urls.begin() + 77, "http://127.0.0.21/tarvolo");
  RememberServers(urls);
  const std::string stored = ReadFile(SettingsFile());

  // Returns once the probe of all 221 entries has ended; the fixture reports a failure if that
  // takes longer than 60 seconds, stretched by HangGuard.
  Open();
  EXPECT_EQ(Rows(), (Strings{"http://127.0.0.21/tarvolo"}));
  EXPECT_EQ(ReadFile(SettingsFile()), stored);
}

TEST_F(WindowTest, ServerFoundRemovesTheSearchingRowOnceThenAddsOnTop) {
  CTREVASKDlg& dialog = Open();
  dialog.Logic().ShowServerFound({"http://127.0.0.5/tarvolo", {}, {}});
  dialog.Logic().ShowServerFound({written::kSearchingRow, {}, {}});
  EXPECT_TRUE(dialog.Logic().ShowServerFound({"http://127.0.0.7/tarvolo", {}, {}}));
  EXPECT_EQ(Rows(), (Strings{"http://127.0.0.7/tarvolo"}));
  EXPECT_EQ(ActionText(0), written::kVisitAction);

  dialog.Logic().ShowServerFound({"http://127.0.0.8:81/tarvolo", {}, {}});
  dialog.Logic().ShowServerFound({"http://127.0.0.8:81/tarvolo", {}, {}});
  EXPECT_EQ(Rows(), (Strings{"http://127.0.0.8:81/tarvolo", "http://127.0.0.8:81/tarvolo",
                             "http://127.0.0.7/tarvolo"}));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(ActionText(row), written::kVisitAction);
}

struct DoubleClickCase {
  const char* name;
  // Written as the list shows them; the test adds them in reverse to get this order.
  Strings rowsTopFirst;
  std::vector<int> selected;  // before the double-click
  int clickedRow;             // -1: the empty area below the rows
  // Control keeps the rows selected beforehand. A click without it would replace that selection
  // with the clicked row.
  Qt::KeyboardModifiers modifiers;
  Qt::MouseButton button;
  // Points into text that must outlive the case, such as a literal or one of the constants at
  // namespace scope.
  const char* opened;  // null: nothing handed to the opener
  bool asksToSelect;
};

class DoubleClickTest : public DialogFixture,
                        public testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickTest, OpensTheTopmostSelectedRow) {
  const DoubleClickCase& test = GetParam();
  CTREVASKDlg& dialog = Open();
  // Each new row goes on top, so the last one is added first: for A, B the loop adds B and then A,
  // which leaves A in row 0.
  for (auto row = test.rowsTopFirst.rbegin(); row != test.rowsTopFirst.rend(); ++row) {
    dialog.Logic().ShowServerFound({*row, {}, {}});
  }
  CServerListCtrl& list = List();
  // Selected through the model instead of by clicks, so the only mouse input the list sees is the
  // double-click under test.
  for (int row : test.selected) {
    list.selectionModel()->select(list.model()->index(row, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  QWidget* viewport = list.viewport();
  // The centre of the clicked row's first column, or a point 5 pixels above the lower edge, which
  // is below the few rows of these cases.
  const QPoint where = test.clickedRow >= 0
                           ? list.visualRect(list.model()->index(test.clickedRow, 0)).center()
                           : QPoint(20, viewport->height() - 5);
  // The clicks that make up a double-click also select. That is why the ServerRow case starts with
  // no selection and still opens row 1.
  QTest::mouseDClick(viewport, test.button, test.modifiers, where);

  // Then the help page; once every opener has ended (and been reaped, or it would still count),
  // the record is complete. Openers run side by side, so their order is not theirs to keep.
  qobject_cast<QPushButton*>(dialog.GetDlgItem(kIdHelp))->click();
  // The help page is always expected, so there is a definite number of calls to wait for even
  // where the double-click opens nothing. An unwanted call would then appear as an extra entry.
  Strings expected;
  if (test.opened != nullptr) expected.push_back(test.opened);
  expected.push_back(HelpPageUrl);
  ASSERT_TRUE(m_opener.WaitForCalls(expected.size()));
  EXPECT_TRUE(WaitUntil([] { return CountChildProcesses("xdg-open") == 0; }));
  Strings calls = m_opener.Calls();
  std::sort(calls.begin(), calls.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(m_messages.Texts(), test.asksToSelect ? Strings{written::kSelectHost} : Strings{});
}

// Kept as strings at namespace scope because the cases store their c_str() pointers, which must
// stay valid while the tests run.
const std::string kServerA = "http://127.0.0.31/tarvolo";
const std::string kServerB = "http://127.0.0.32:81/tarvolo";
const std::string kServerC = "http://127.0.0.33/tarvolo";

constexpr Qt::MouseButton kLeft = Qt::LeftButton;

// Each case's name becomes part of its test's name, so it must be unique and free of spaces and
// punctuation. In SeveralSelectedOpensTheTopmostNotTheClicked, rows 1 and 2 are selected and row 3
// is clicked with Control; the topmost selected row is 1, so kServerA opens.
INSTANTIATE_TEST_SUITE_P(
    Cases, DoubleClickTest,
    testing::Values(
        DoubleClickCase{
            "ServerRow", {kServerA, kServerB}, {}, 1, {}, kLeft, kServerB.c_str(), false},
        DoubleClickCase{
            "EmptyAreaWithNothingSelected", {kServerA, kServerB}, {}, -1, {}, kLeft, nullptr, true},
        DoubleClickCase{"SearchingRow", {written::kSearchingRow}, {}, 0, {}, kLeft, nullptr, false},
        // A status row is no address: the opener would take its text for a file name.
        DoubleClickCase{
            "NoServerRowOpensNothing", {written::kNoServerRow}, {}, 0, {}, kLeft, nullptr, false},
        DoubleClickCase{"RowThatIsNoHttpAddressOpensNothing",
                        {"file:///etc/passwd", "127.0.0.35/tarvolo"},
                        {0},
                        0,
                        {},
                        kLeft,
                        nullptr,
                        false},
        DoubleClickCase{"SeveralSelectedOpensTheTopmostNotTheClicked",
                        {"x", kServerA, kServerB, kServerC},
                        {1, 2},
                        3,
                        Qt::ControlModifier,
                        kLeft,
                        kServerA.c_str(),
                        false},
        DoubleClickCase{"ShellCharactersReachTheOpenerAsText",
                        {"http://127.0.0.34/$(touch x);`id` | cat"},
                        {},
                        0,
                        {},
                        kLeft,
                        "http://127.0.0.34/$(touch x);`id` | cat",
                        false},
        // Only the left button opens; the others do nothing, not even ask for a row.
        DoubleClickCase{
            "RightButtonOnAServerRow", {kServerA}, {}, 0, {}, Qt::RightButton, nullptr, false},
        DoubleClickCase{"MiddleButtonOnASelectedServerRow",
                        {kServerA},
                        {0},
                        0,
                        {},
                        Qt::MiddleButton,
                        nullptr,
                        false},
        DoubleClickCase{
            "RightButtonOnTheEmptyArea", {kServerA}, {}, -1, {}, Qt::RightButton, nullptr, false}),
    [](const testing::TestParamInfo<DoubleClickCase>& info) { return info.param.name; });

TEST_F(WindowTest, HelpButtonOpensTheHelpPage) {
  CTREVASKDlg& dialog = Open();
  qobject_cast<QPushButton*>(dialog.GetDlgItem(kIdHelp))->click();
  ASSERT_TRUE(m_opener.WaitForCalls(1));
  EXPECT_EQ(m_opener.Calls(), Strings{TREVASK_HELP_PAGE_URL});
  const std::string url = HelpPageUrl;
  // A search with rfind limited to position 0 is a test for the prefix.
  EXPECT_EQ(url.rfind("http://", 0), 0u);
  EXPECT_TRUE(url.ends_with("/help/fireware.html"));
}

struct FieldChangeCase {
  // Counted from the left: 0 is the first octet, 3 the last.
  int field;
  const char* typed;
  std::uint32_t end;
};

TEST_F(WindowTest, TypingInTheStartAddressSetsTheEndToTheBroadcastOfItsNetwork) {
  CTREVASKDlg& dialog = Open();
  auto* start = qobject_cast<CIpAddressCtrl*>(dialog.GetDlgItem(kIdIpStart));
  auto* end = qobject_cast<CIpAddressCtrl*>(dialog.GetDlgItem(kIdIpEnd));
  const FieldChangeCase cases[] = {
      {3, "4", 0x0A0102FF},    // 10.1.2.34 -> 10.1.2.255
      {0, "172", 0xAC0102FF},  // 172.1.2.3 -> 172.1.2.255
      {2, "9", 0x0A011DFF},    // 10.1.29.3 -> 10.1.29.255
  };
  for (const FieldChangeCase& test : cases) {
    SCOPED_TRACE(test.typed);
    start->SetAddress(0x0A010203);  // 10.1.2.3; setting it from code changes nothing
    // Cleared for each case, so that the result of the case before cannot pass for a new one.
    end->SetAddress(0);
    QLineEdit* field = start->Field(test.field);
    // The first field is replaced as a whole, 10 by 172. In the others the digit is appended: 3
    // becomes 34 and 2 becomes 29.
    if (test.field == 0)
      field->selectAll();
    else
      field->end(false);
    // Real key presses, because an address set from code leaves the end alone. Every digit is an
    // edit of its own, and the end is compared after the last.
    QTest::keyClicks(field, test.typed);
    EXPECT_EQ(end->GetAddress(), test.end);
  }
}

TEST_F(WindowTest, WaitStartsAt20AndStaysWithin20And10000) {
  CTREVASKDlg& dialog = Open();
  // The number is shown by two separate controls, so the test changes the spin box and reads the
  // edit to see that it follows.
  auto* spin = qobject_cast<QSpinBox*>(dialog.GetDlgItem(kIdTimeoutSpin));
  auto* edit = qobject_cast<QLineEdit*>(dialog.GetDlgItem(kIdTimeoutEdit));
  EXPECT_EQ(spin->value(), 20);
  EXPECT_EQ(edit->text(), "20");
  // Already at the lower limit, so the key must leave 20 in place.
  QTest::keyClick(spin, Qt::Key_Down);
  EXPECT_EQ(spin->value(), 20);
  QTest::keyClick(spin, Qt::Key_Up);
  EXPECT_EQ(edit->text(), "21");
  // Values set from code are clamped like typed steps: 5 becomes 20, and 20000 becomes 10000.
  spin->setValue(5);
  EXPECT_EQ(spin->value(), 20);
  spin->setValue(20000);
  EXPECT_EQ(spin->value(), 10000);
  EXPECT_EQ(edit->text(), "10000");
}

TEST_F(WindowTest, EnterOnAButtonPressesItAndElsewhereEndsTheWindow) {
  CTREVASKDlg& dialog = Open();
  QTest::keyClick(dialog.GetDlgItem(kIdHelp), Qt::Key_Return);
  // Waits for the opener before the window is ended, which shows that the first Enter reached the
  // button and did not close the window.
  ASSERT_TRUE(m_opener.WaitForCalls(1));
  EXPECT_TRUE(dialog.isVisible());
  QTest::keyClick(dialog.GetDlgItem(kIdServerList), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

enum class EKeyOutcome { kStartsASearch, kOpensTheHelpPage, kEndsTheWindow, kNothing };

struct EnterKeyCase {
  const char* name;
  int focusId;
  Qt::Key key;
  // Passed exactly as given, so the cases for the keypad's Enter have to name the keypad modifier
  // themselves.
  Qt::KeyboardModifiers modifiers;
  EKeyOutcome outcome;
};

class EnterKeyTest : public DialogFixture, public testing::WithParamInterface<EnterKeyCase> {};

// A push button with the focus takes Enter, with or without modifiers; anywhere else only a plain
// Enter ends the window.
TEST_P(EnterKeyTest, PressesTheFocusedButtonOrEndsTheWindow) {
  const EnterKeyCase& test = GetParam();
  CTREVASKDlg& dialog = Open();
  dialog.GetDlgItem(test.focusId)->setFocus();
  // Stops if the control did not take the focus, since the key is sent to whatever Focus()
  // returns.
  ASSERT_EQ(Focus(), dialog.GetDlgItem(test.focusId));
  QTest::keyClick(Focus(), test.key, test.modifiers);

  const bool searching = test.outcome == EKeyOutcome::kStartsASearch;
  EXPECT_EQ(Rows(), searching ? Strings{written::kSearchingRow} : Strings{});
  // The start button is disabled only while a search runs. It must stay enabled in the other three
  // outcomes, including the one that ends the window.
  EXPECT_EQ(dialog.GetDlgItem(1000)->isEnabled(), !searching);
  const bool ended = test.outcome == EKeyOutcome::kEndsTheWindow;
  EXPECT_EQ(dialog.isVisible(), !ended);
  if (ended) {
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // The help button last: once its page is recorded and every opener has ended, the record is
  // complete.
  qobject_cast<QPushButton*>(dialog.GetDlgItem(1010))->click();
  // The parentheses choose the constructor that takes a count: two copies when the tested key
  // opened the page too, otherwise one. The click works after the window has ended as well,
  // because it needs an enabled button, not a visible one.
  const Strings expected(test.outcome == EKeyOutcome::kOpensTheHelpPage ? 2 : 1, HelpPageUrl);
  ASSERT_TRUE(m_opener.WaitForCalls(expected.size()));
  EXPECT_TRUE(WaitUntil([] { return CountChildProcesses("xdg-open") == 0; }));
  EXPECT_EQ(m_opener.Calls(), expected);
  EXPECT_TRUE(m_messages.Texts().empty());
}

constexpr Qt::KeyboardModifiers kPlain = Qt::NoModifier;
// Qt marks the keypad's Enter with this modifier even when no other key is held, so it counts as
// plain. Together with Shift or Control it does not.
constexpr Qt::KeyboardModifiers kKeypad = Qt::KeypadModifier;

// ShiftReturnOnTheList shows what doing nothing means: no rows, the start button enabled, the
// window still visible and a single recorded help page, from the test's own click.
INSTANTIATE_TEST_SUITE_P(
    Keys, EnterKeyTest,
    testing::Values(
        EnterKeyCase{"ReturnOnStart", 1000, Qt::Key_Return, kPlain, EKeyOutcome::kStartsASearch},
        EnterKeyCase{"KeypadEnterOnStart", 1000, Qt::Key_Enter, kKeypad,
                     EKeyOutcome::kStartsASearch},
        EnterKeyCase{"ShiftReturnOnStart", 1000, Qt::Key_Return, Qt::ShiftModifier,
                     EKeyOutcome::kStartsASearch},
        EnterKeyCase{"ReturnOnHelp", 1010, Qt::Key_Return, kPlain, EKeyOutcome::kOpensTheHelpPage},
        EnterKeyCase{"ControlReturnOnHelp", 1010, Qt::Key_Return, Qt::ControlModifier,
                     EKeyOutcome::kOpensTheHelpPage},
        EnterKeyCase{"ReturnOnTheList", 1007, Qt::Key_Return, kPlain, EKeyOutcome::kEndsTheWindow},
        EnterKeyCase{"KeypadEnterOnTheList", 1007, Qt::Key_Enter, kKeypad,
                     EKeyOutcome::kEndsTheWindow},
        EnterKeyCase{"ShiftReturnOnTheList", 1007, Qt::Key_Return, Qt::ShiftModifier,
                     EKeyOutcome::kNothing},
        EnterKeyCase{"ControlReturnOnTheList", 1007, Qt::Key_Return, Qt::ControlModifier,
                     EKeyOutcome::kNothing},
        EnterKeyCase{"AltReturnOnTheList", 1007, Qt::Key_Return, Qt::AltModifier,
                     EKeyOutcome::kNothing},
        EnterKeyCase{"ShiftKeypadEnterOnTheList", 1007, Qt::Key_Enter,
                     Qt::ShiftModifier | Qt::KeypadModifier, EKeyOutcome::kNothing},
        EnterKeyCase{"ControlKeypadEnterOnTheList", 1007, Qt::Key_Enter,
                     Qt::ControlModifier | Qt::KeypadModifier, EKeyOutcome::kNothing}),
    [](const testing::TestParamInfo<EnterKeyCase>& info) { return info.param.name; });

// With no network up there is no local address: the start only says so and switches nothing.
TEST_F(WindowTest, WithoutALocalAddressTheStartOnlyShowsTheMessage) {
  // Taken down before the window opens, because the window looks up and logs the local address at
  // that point.
  ASSERT_TRUE(SetLoopbackUp(false));
  // Brings loopback up again on every way out, including a failed assertion, which returns from
  // the test early. Later tests in this process need it for their servers.
  struct CLoopbackBackUp {
    ~CLoopbackBackUp() { SetLoopbackUp(true); }
  } backUp;
  CTREVASKDlg& dialog = Open();
  // Installed after the window has opened, so it records only what the click on the start button
  // switches.
  CEnableRecorder switched(dialog);
  auto* log = qobject_cast<QListWidget*>(dialog.GetDlgItem(1001));
  // The window logs its local address when it opens; an empty log confirms that it found none.
  ASSERT_EQ(log->count(), 0);

  qobject_cast<QPushButton*>(dialog.GetDlgItem(1000))->click();
  EXPECT_EQ(m_messages.Texts(), Strings{written::kNoLocalAddress});
  EXPECT_EQ(m_messages.Captions(), Strings{"DialogTest"});
  EXPECT_TRUE(switched.Take().empty());
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(log->count(), 0);
  // A button that is disabled loses the focus, so the focus staying here also speaks for a start
  // that switched nothing.
  EXPECT_EQ(Focus(), dialog.GetDlgItem(1000));
}

TEST_F(WindowTest, EscapeAndTheCloseBoxEndTheWindow) {
  {
    // The second Open() destroys this window before it creates the next one, so the reference is
    // confined to this block.
    CTREVASKDlg& dialog = Open();
    QTest::keyClick(dialog.GetDlgItem(kIdStartSearch), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  CTREVASKDlg& dialog = Open();
  // QDialog handles the close of a visible dialog as a rejection, hence the same result as with
  // Escape.
  dialog.close();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_TRUE(m_messages.Texts().empty());
}

TEST_F(WindowTest, PortTakenShowsTheNetworkMessageAndTheWindowOpensAllTheSame) {
  // Holds the search port for the whole test, so the window's own attempt to bind it must fail.
  CUDP other;
  ASSERT_TRUE(other.Create(kSearchLocalPort));
  CTREVASKDlg& dialog = Open();
  EXPECT_EQ(m_messages.Texts(), Strings{written::kNetworkInitFailed});
  EXPECT_EQ(m_messages.Captions(), Strings{MessageBoxCaption()});
  EXPECT_EQ(MessageBoxCaption(), "DialogTest");
  EXPECT_TRUE(dialog.isVisible());
  // The failed bind does not disable the search button; the message is the only visible effect
  // checked here.
  EXPECT_TRUE(dialog.GetDlgItem(kIdStartSearch)->isEnabled());
}

}  // namespace
