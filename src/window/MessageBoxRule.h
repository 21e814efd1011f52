#pragma once

#include <functional>
#include <string>

// What every message box of the window has in common, whichever toolkit draws it.

// The caption: the executable's file name without its extension.
std::string MessageBoxCaption();

// Tests replace the box (which would wait for a person) with handler; an empty handler brings
// the box back.
using MessageBoxHandler = std::function<void(const std::string& caption, const std::string& text)>;
void SetMessageBoxHandlerForTesting(MessageBoxHandler handler);

// Hands the message to the tests' handler when one is set (true: show no box).
bool HandMessageToTests(const std::string& caption, const std::string& text);
