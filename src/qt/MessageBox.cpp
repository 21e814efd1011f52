#include "MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace {
MessageBoxHandler& ReplacementHandler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

std::string MessageBoxCaption() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
}

void ShowMessageBox(const std::string& text, QWidget* parent) {
  const std::string caption = MessageBoxCaption();
  if (ReplacementHandler()) {
    ReplacementHandler()(caption, text);
    return;
  }
  if (parent == nullptr) parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.exec();
}

void SetMessageBoxHandlerForTesting(MessageBoxHandler handler) {
  ReplacementHandler() = std::move(handler);
}
