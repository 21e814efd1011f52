#pragma once

#include <functional>
#include <string>

class QWidget;

// The program's only way to show a message: a modal box with an OK button, captioned with the
// executable's base name. Returns when the user has dismissed it.
void ShowMessageBox(const std::string& text, QWidget* parent = nullptr);

// The executable's file name without its extension.
std::string MessageBoxCaption();

// Tests replace the box (which would wait for a person) with handler; an empty handler brings
// the box back.
using MessageBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
void SetMessageBoxHandlerForTesting(MessageBoxHandler handler);
