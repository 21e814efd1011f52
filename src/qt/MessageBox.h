#pragma once

#include <string>

#include "MessageBoxRule.h"

class QWidget;

// The program's only way to show a message: a modal box with one button, "确定", captioned with the
// executable's base name. Returns when the user has dismissed it.
void ShowMessageBox(const std::string& text, QWidget* parent = nullptr);
