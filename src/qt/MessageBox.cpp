#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include "WindowTexts.h"

void ShowMessageBox(const std::string& text, QWidget* parent) {
  const std::string caption = MessageBoxCaption();
  if (HandMessageToTests(caption, text)) return;
  if (parent == nullptr) parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  // Every text of the program is Chinese whatever the system's language, so its button is too,
  // named as the Windows box names it on a Chinese system. Qt's own translation would follow the
  // locale and leave "OK" under the Chinese text on any other system.
  box.button(QMessageBox::Ok)->setText(QString::fromUtf8(kMessageBoxOk));
  box.exec();
}
