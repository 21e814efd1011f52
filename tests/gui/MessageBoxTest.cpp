// The message box itself, as the user sees it: its caption, its text and its one button, which is
// Chinese like every text of the program, whatever the system's language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "HangGuard.h"
#include "MessageBox.h"
#include "WrittenTexts.h"

namespace {

using Strings = std::vector<std::string>;

// What a box showed while it waited for the user.
struct SShownBox {
  std::string caption;
  std::string text;
  Strings buttons;
};

// Reads the first message box shown while it lives, then presses its first button as the user
// would, once the box is up and waiting.
class CBoxReader : public QObject {
 public:
  CBoxReader() { QApplication::instance()->installEventFilter(this); }
  ~CBoxReader() override { QApplication::instance()->removeEventFilter(this); }
  CBoxReader(const CBoxReader&) = delete;
  CBoxReader& operator=(const CBoxReader&) = delete;

  const std::vector<SShownBox>& Shown() const { return m_shown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box != nullptr && event->type() == QEvent::Show) {
      QTimer::singleShot(0, box, [this, box] { ReadAndPress(*box); });
    }
    return false;
  }

 private:
  void ReadAndPress(QMessageBox& box) {
    SShownBox shown{box.windowTitle().toStdString(), box.text().toStdString(), {}};
    for (QAbstractButton* button : box.buttons())
      shown.buttons.push_back(button->text().toStdString());
    m_shown.push_back(shown);
    if (!box.buttons().empty()) box.buttons().front()->click();
  }

  std::vector<SShownBox> m_shown;
};

// Should no box ever be pressed, the one still open is closed after the bound, so that the test
// fails instead of waiting for a person.
void CloseAnyBoxAfterTheBound() {
  const auto bound = HangGuard(std::chrono::seconds(60));
  QTimer::singleShot(bound, QApplication::instance(), [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
}

TEST(MessageBoxTest, TheBoxHasItsCaptionItsTextAndOneChineseButtonInEveryLocale) {
  const QLocale before;
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::Chinese, QLocale::China), QLocale::c()}) {
    SCOPED_TRACE(locale.name().toStdString());
    QLocale::setDefault(locale);
    CBoxReader reader;
    CloseAnyBoxAfterTheBound();
    ShowMessageBox(written::kSelectHost);
    ASSERT_EQ(reader.Shown().size(), 1u) << "the box was never seen up";
    const SShownBox& shown = reader.Shown().front();
    EXPECT_EQ(shown.caption, MessageBoxCaption());
    EXPECT_EQ(shown.text, written::kSelectHost);
    EXPECT_EQ(shown.buttons, Strings{written::kOk});
  }
  QLocale::setDefault(before);
}

}  // namespace
