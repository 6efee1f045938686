// A start whose window cannot be made. Without a usable platform plug-in (no display, a
// plug-in missing or broken) QApplication's constructor ends the process through Qt's fatal
// message, before the application has set up its log. While the guard is armed, that
// message goes to ui.log and standard error, and the program ends with exit code 1 instead
// of aborting.
#pragma once

namespace tsy::host {

// Arms the guard; call it before the QApplication is made.
void guardWindowStart();
// Puts back the message handler that was there before guardWindowStart.
void endWindowStartGuard();

// The exit code of a start whose window cannot be made.
inline constexpr int kFailedStartExitCode = 1;

} // namespace tsy::host
