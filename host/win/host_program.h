// The Windows program's entry, without Qt: the console, COM, the command line as UTF-8, then
// the content that makes the window and runs the loop (Qt's application in the program, a
// plain Win32 window in the tests).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tsy::host::win {

// What the program runs once the console, COM and the arguments are ready.
class HostContent {
public:
    virtual ~HostContent() = default;
    // Makes the window and starts the application with `arguments`. False when it cannot;
    // `reason` then says why, for the log line.
    virtual bool start(const std::vector<std::string> &arguments, std::string &reason) = 0;
    // Runs until the application quits; the loop's exit code.
    virtual int run() = 0;
};

// The exit code of a start whose window or content cannot be made, and of a broken loop.
inline constexpr int kFailedStartExitCode = 1;
inline constexpr int kFailedLoopExitCode = 1;

// The entry (wWinMain's body): the parent's console when there is one, else a console of its
// own under a debugger; COM apartment-threaded; `content` started with commandLineArguments()
// and run. 1, with a log line, when the content cannot start; else the content's exit code.
int runHostProgram(HostContent &content);

// A new console with standard output and error pointed at it (nothing when none can be made).
void openDebugConsole();

// The command line split as Windows splits it, the program's path left out, each argument as
// UTF-8 in its place (one that cannot be converted is kept as an empty text).
std::vector<std::string> commandLineArguments();

// UTF-8 of a zero-terminated UTF-16 text; "" for none and for a text that is not valid UTF-16
// (an unpaired surrogate).
std::string wideToUtf8(const wchar_t *text);

// GetMessageW's shape, so that a test can make it fail.
using GetMessageFunction = BOOL(WINAPI *)(LPMSG, HWND, UINT, UINT);

// Translates and dispatches until WM_QUIT (its code is returned). GetMessageW's -1 (an invalid
// call: the loop would spin on it for ever) ends the loop with a log line and kFailedLoopExitCode.
int runMessageLoop(GetMessageFunction getMessage = &::GetMessageW);

// One line for whoever watches the program: standard error and the debugger's output.
void writeHostLog(const std::string &line);

} // namespace tsy::host::win
