/*
 * Shows a message in a blocking box unless HandMessageToTests takes it first; without a parent,
 * the active window becomes the owner.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

void ShowMessageBox(const std::string& text, QWidget* parent) {
  const std::string caption = MessageBoxCaption();
  if (HandMessageToTests(caption, text)) return;
  if (parent == nullptr) parent = QApplication::activeWindow();
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok, parent);
  box.exec();
}
