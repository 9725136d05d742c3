#pragma once
// The one box a program shows when it cannot start at all (its program folder
// cannot be made), before any window exists. Qt-free on purpose.
#include <string>

// Shows text in an error box, with an application of its own when none runs yet.
void showStartFailureBox(int argc, char** argv, const std::string& title, const std::string& text);
