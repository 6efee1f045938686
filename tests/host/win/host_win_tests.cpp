// The Windows layer under wine, as whole processes: the driver starts itself with a stub
// content (chosen by TSY_STUB_CONTENT) and reads what the stub got and how it ended; the title
// bar's theme is read from the registry that reg.exe changes, through a recording setter.
#include "host_program.h"
#include "system_theme.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tsy::host::win;

namespace {

// Drives the host layer from one executable that plays two parts, chosen in wmain. As driver it
// starts itself through runStubChild and gets the exit code and captured output back as an Ended;
// as child it hands one stub content to runHostProgram. The theme rows need no child of their own
// kind: they call the theme functions in the driver, and recordAttribute collects the calls in
// attributeCalls, which has to be cleared before each row. Every row ends in check(), which counts
// into this variable, and the count decides the driver's exit code.
int failures = 0;

// A failed row is only counted, so the rows after it still run. The detail is printed for failures
// alone.
void check(bool ok, const std::string &row, const std::string &detail = {})
{
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", row.c_str(), ok || detail.empty() ? "" : ": ", ok ? "" : detail.c_str());
    // Output to a pipe or file is buffered, and a crash in a later row would lose the lines not
    // yet flushed.
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

std::wstring environment(const wchar_t *name)
{
    wchar_t value[4096];
    const DWORD n = GetEnvironmentVariableW(name, value, 4096);
    // The call returns 0 for an unset variable and the needed size for one that does not fit. Both
    // come back as an empty string, so the longest value that can be read has 4095 characters.
    return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
}

std::string readFile(const std::wstring &path)
{
    // Text mode would turn CR LF into LF and stop at a 0x1A byte, which would upset the byte
    // counts that readArguments relies on. A missing file gives an empty string.
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string shown(const std::vector<std::string> &list)
{
    std::string text = "[";
    for (const auto &item : list) {
        text += text.size() > 1 ? ", \"" : "\"";
        // The unsigned type keeps bytes above 0x7F positive, so they take the hexadecimal branch:
        // the two bytes of U+00E9 print as \xC3\xA9.
        for (unsigned char c : item) {
            char hex[8];
            std::snprintf(hex, sizeof hex, c < 0x20 || c > 0x7e ? "\\x%02X" : "%c", c);
            text += hex;
        }
        text += "\"";
    }
    return text + "]";
}

// The stub contents ------------------------------------------------------------------------

// Writes the arguments it got to TSY_STUB_OUT: a count, then each as its length and bytes.
class ArgumentsContent : public HostContent {
public:
    bool start(const std::vector<std::string> &arguments, std::string &) override
    {
        std::ofstream out(environment(L"TSY_STUB_OUT").c_str(), std::ios::binary);
        out << arguments.size() << '\n';
        for (const auto &argument : arguments)
            out << argument.size() << ':' << argument << '\n';
        return true;
    }
    int run() override { return 0; }
};

// DestroyWindow sends WM_DESTROY back into this procedure, and there PostQuitMessage queues the
// WM_QUIT with code 0 that ends a message loop. DefWindowProcW alone would destroy the window but
// never post the quit.
LRESULT CALLBACK stubWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window stays hidden because WS_VISIBLE is not among its styles. Each caller needs its own
// class name: registering a name twice in one process fails, and the window would then get the
// earlier procedure. Returns null when the window cannot be made.
HWND makeStubWindow(WNDPROC procedure, const wchar_t *className)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, className, L"Tessaryn", WS_OVERLAPPEDWINDOW, 10, 10, 320, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// A hidden window closed by the first message it gets: the plain loop ends when it is destroyed.
class WindowContent : public HostContent {
public:
    bool start(const std::vector<std::string> &, std::string &reason) override
    {
        const HWND window = makeStubWindow(stubWindowProcedure, L"TsyStubWindow");
        if (!window) {
            reason = "no stub window";
            return false;
        }
        // Posted rather than sent, so the message waits in the thread's queue until run() fetches
        // it and the close really passes through the loop.
        PostMessageW(window, WM_CLOSE, 0, 0);
        return true;
    }
    int run() override { return runMessageLoop(); }
};

// Its reason text is searched for by exitCodes inside the logged line, so the two must change
// together.
class FailingContent : public HostContent {
public:
    bool start(const std::vector<std::string> &, std::string &reason) override
    {
        reason = "the stub refused its window";
        return false;
    }
    int run() override { return 0; }
};

// GetMessageW failing at its third call: the loop must end there, not spin.
int getMessageCalls = 0;
// Calls one and two deliver a harmless WM_NULL, and call three returns -1. As -1 is not zero, a
// loop that only tests for truth would carry on with it.
BOOL WINAPI failingGetMessage(LPMSG message, HWND, UINT, UINT)
{
    *message = MSG{};
    message->message = WM_NULL;
    return ++getMessageCalls < 3 ? TRUE : -1;
}

class BrokenLoopContent : public HostContent {
public:
    bool start(const std::vector<std::string> &, std::string &) override { return true; }
    int run() override
    {
        const int code = runMessageLoop(&failingGetMessage);
        // 99 marks a loop that stopped too early or went on after the failure; exitCodes expects
        // 1, so the row fails in both cases.
        return getMessageCalls == 3 ? code : 99;
    }
};

// The contents live on this stack frame and so outlast runHostProgram. A kind that matches no
// name, "broken-loop" among them, selects the last one.
int runStub(const std::wstring &kind)
{
    ArgumentsContent arguments;
    WindowContent window;
    FailingContent failing;
    BrokenLoopContent brokenLoop;
    HostContent *content = kind == L"arguments" ? static_cast<HostContent *>(&arguments)
                           : kind == L"window"  ? static_cast<HostContent *>(&window)
                           : kind == L"fail"    ? static_cast<HostContent *>(&failing)
                                                : static_cast<HostContent *>(&brokenLoop);
    return runHostProgram(*content);
}

// Child processes --------------------------------------------------------------------------

std::wstring selfPath()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

std::wstring temporaryPath(const wchar_t *name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // GetTempPathW returns the folder with its trailing backslash, so the name can follow
    // directly.
    return std::wstring(folder) + name;
}

struct Ended {
    // Stays at this value when the child could not be started or ran out of time, and no row
    // accepts it as a result.
    DWORD code = 0xFFFF;
    std::string errors; // what the child wrote to standard output and error
};

// Runs `commandLine` (the program's path first), its output and errors into a file.
Ended runChild(const std::wstring &application, std::wstring commandLine, DWORD timeoutMs = 20000)
{
    Ended ended;
    const std::wstring errorsPath = temporaryPath(L"tsy_stub_errors.txt");
    // The handle must be inheritable, and CreateProcessW must be told to pass handles on, or the
    // child could not write to the file.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE errors = CreateFileW(errorsPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = errors;
    startup.hStdError = errors;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, which is why it is a by-value string passed
    // through data(). With no application path, Windows searches for the program named first in
    // the command line.
    const BOOL started = CreateProcessW(application.empty() ? nullptr : application.c_str(), commandLine.data(), nullptr,
                                        nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child has its own inherited copy, so closing this one does not cut its output, and doing
    // it here covers a failed start too.
    CloseHandle(errors);
    if (!started)
        return ended;
    // The exit code is read only after the wait succeeded, since a process still running would
    // report STILL_ACTIVE. A child over its time is ended, and the code in Ended keeps its initial
    // value.
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &ended.code);
    else
        TerminateProcess(process.hProcess, 0xFFFE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ended.errors = readFile(errorsPath);
    return ended;
}

Ended runStubChild(const wchar_t *kind, const std::wstring &argumentsTail)
{
    // The child is started with the driver's environment, so the kind is set here and removed
    // straight after the run, before any other process is started.
    SetEnvironmentVariableW(L"TSY_STUB_CONTENT", kind);
    const std::wstring self = selfPath();
    // The quotes keep a path with spaces as one argument. The tail brings its own leading space.
    Ended ended = runChild(self, L"\"" + self + L"\"" + argumentsTail);
    SetEnvironmentVariableW(L"TSY_STUB_CONTENT", nullptr);
    return ended;
}

std::vector<std::string> readArguments(const std::wstring &path)
{
    std::istringstream in(readFile(path));
    size_t count = 0;
    std::vector<std::string> list;
    // A child that wrote nothing must not look like one that got no arguments: an empty list would
    // match the row "arguments: none".
    if (!(in >> count))
        return {"(nothing written)"};
    in.get();
    for (size_t i = 0; i < count; ++i) {
        size_t length = 0;
        char colon = 0;
        in >> length;
        in.get(colon);
        std::string item(length, '\0');
        // Reads exactly the announced number of bytes, whatever they are; the single get() calls
        // around it take the colon and the line break.
        in.read(item.data(), std::streamsize(length));
        in.get();
        list.push_back(item);
    }
    return list;
}

// The rows -----------------------------------------------------------------------------------

void argumentsArriveAsUtf8InTheirPlaces()
{
    const std::wstring out = temporaryPath(L"tsy_stub_arguments.txt");
    SetEnvironmentVariableW(L"TSY_STUB_OUT", out.c_str());
    // A high surrogate without its low half is not valid UTF-16. Standing between spaces, it is an
    // argument of its own, between a and b.
    const wchar_t loneSurrogate[] = {L' ', L'a', L' ', wchar_t(0xD800), L' ', L'b', 0};
    const struct {
        const char *row;
        std::wstring tail;
        std::vector<std::string> expected;
    } rows[] = {
        {"arguments: none", L"", {}},
        {"arguments: --minimized", L" --minimized", {"--minimized"}},
        {"arguments: non-ASCII as UTF-8", L" \u00e9 \u65e5\u672c", {"\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC"}},
        {"arguments: an empty one keeps its place", L" \"\" x", {"", "x"}},
        {"arguments: one that cannot be converted is empty in its place", loneSurrogate, {"a", "", "b"}},
    };
    for (const auto &row : rows) {
        // Without this, a child that writes nothing would be judged by the file of the row before.
        DeleteFileW(out.c_str());
        const Ended ended = runStubChild(L"arguments", row.tail);
        const auto got = readArguments(out);
        check(ended.code == 0 && got == row.expected, row.row,
              "got " + shown(got) + ", exit " + std::to_string(ended.code) + ", expected " + shown(row.expected));
    }
    SetEnvironmentVariableW(L"TSY_STUB_OUT", nullptr);
}

void exitCodes()
{
    const Ended window = runStubChild(L"window", L"");
    check(window.code == 0, "exit: 0 once the stub window is destroyed", "exit " + std::to_string(window.code));
    const Ended failed = runStubChild(L"fail", L"");
    check(failed.code == 1
              && failed.errors.find("the window cannot be made: the stub refused its window; exiting with code 1")
                     != std::string::npos,
          "exit: 1 with its log line when the content cannot start",
          "exit " + std::to_string(failed.code) + ", standard error: " + failed.errors);
    const Ended broken = runStubChild(L"broken-loop", L"");
    // The text is matched up to the word "error" only, so the number after it is not fixed by the
    // test.
    check(broken.code == 1 && broken.errors.find("the message loop failed (GetMessageW error") != std::string::npos,
          "exit: GetMessageW's -1 ends the loop at once, with its log line",
          "exit " + std::to_string(broken.code) + ", standard error: " + broken.errors);
}

// Null, empty and unconvertible text are all expected as an empty string. The emoji takes two
// UTF-16 units but must come out as one sequence of four bytes, F0 9F 98 80, not as two converted
// halves.
void wideTexts()
{
    const wchar_t loneSurrogate[] = {wchar_t(0xD800), 0};
    const struct {
        const char *row;
        const wchar_t *text;
        std::string expected;
    } rows[] = {
        {"wideToUtf8: none", nullptr, ""},
        {"wideToUtf8: empty", L"", ""},
        {"wideToUtf8: an unpaired surrogate", loneSurrogate, ""},
        {"wideToUtf8: ASCII, Latin, CJK and an emoji", L"a\u00e9\u65e5\u672c\U0001F600",
         "a\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80"},
    };
    for (const auto &row : rows) {
        const std::string got = wideToUtf8(row.text);
        check(got == row.expected, row.row, "got " + shown({got}));
    }
}

// The title bar's theme ---------------------------------------------------------------------

struct AttributeCall {
    DWORD attribute;
    BOOL value;
    DWORD size;
    // Compares member by member, so whole vectors can be compared: number, order and contents of
    // the calls.
    bool operator==(const AttributeCall &) const = default;
};
std::vector<AttributeCall> attributeCalls;
// While set, recordAttribute rejects kDarkModeAttribute, which brings out the second attempt with
// attribute 19.
bool refuseAttribute20 = false;

HRESULT recordAttribute(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    // The value is read only when the size is that of a BOOL; otherwise -1 is recorded, which
    // equals neither TRUE nor FALSE and so fails the row.
    attributeCalls.push_back({attribute, size == sizeof(BOOL) ? *static_cast<const BOOL *>(value) : -1, size});
    return refuseAttribute20 && attribute == kDarkModeAttribute ? E_INVALIDARG : S_OK;
}

std::string shown(const std::vector<AttributeCall> &calls)
{
    std::string text = "[";
    for (const auto &c : calls)
        text += "(" + std::to_string(c.attribute) + ", " + std::to_string(c.value) + ", " + std::to_string(c.size) + ")";
    return text + "]";
}

// AppsUseLightTheme set or removed as a person's script would, with reg.exe.
bool setLightApps(const wchar_t *value)
{
    const std::wstring key = L"\"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize\"";
    // The /f switch suppresses the confirmation question, at which reg.exe would wait for an
    // answer.
    const std::wstring command = value ? L"reg.exe add " + key + L" /v AppsUseLightTheme /t REG_DWORD /d " + value + L" /f"
                                       : L"reg.exe delete " + key + L" /v AppsUseLightTheme /f";
    const Ended ended = runChild(L"", command);
    return ended.code == 0 || !value; // deleting what is not there is fine
}

// Messages sent while the window is being created pass through here as well and may be recorded,
// one more reason to clear the list before each row.
LRESULT CALLBACK themedWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (reapplyThemeOnChange(window, message, lParam, &recordAttribute))
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The window only serves as a target; the calls are made directly and recorded. With the value
// absent, the expected list is empty: neither dark nor light may be set.
void titleBarFollowsTheAppsTheme()
{
    const HWND window = makeStubWindow(DefWindowProcW, L"TsyThemeProbe");
    const struct {
        const char *row;
        const wchar_t *lightApps;
        bool refuse20;
        std::vector<AttributeCall> expected;
    } rows[] = {
        {"theme: AppsUseLightTheme 0 sets dark", L"0", false, {{20, TRUE, 4}}},
        {"theme: AppsUseLightTheme 1 sets light", L"1", false, {{20, FALSE, 4}}},
        {"theme: no AppsUseLightTheme sets nothing", nullptr, false, {}},
        {"theme: attribute 20 refused falls back to 19", L"0", true, {{20, TRUE, 4}, {19, TRUE, 4}}},
    };
    for (const auto &row : rows) {
        // If the registry did not change, the row would be measured against the previous row's
        // setting, so it fails and is skipped.
        if (!setLightApps(row.lightApps)) {
            check(false, row.row, "reg.exe could not set the value");
            continue;
        }
        attributeCalls.clear();
        refuseAttribute20 = row.refuse20;
        applySystemTheme(window, &recordAttribute);
        check(attributeCalls == row.expected, row.row, "got " + shown(attributeCalls) + ", expected " + shown(row.expected));
    }
    // Left on, it would double the calls in themeMessagesApplyItAgain, where one application of
    // the theme must count as one call.
    refuseAttribute20 = false;
    DestroyWindow(window);
}

void themeMessagesApplyItAgain()
{
    // With no value in the registry nothing is set, as the rows above demand, and the rows
    // expecting one call could not pass.
    setLightApps(L"0");
    const HWND window = makeStubWindow(themedWindowProcedure, L"TsyThemedWindow");
    const struct {
        const char *row;
        UINT message;
        const wchar_t *area;
        size_t calls;
    } rows[] = {
        {"theme again: WM_DWMCOLORIZATIONCOLORCHANGED", WM_DWMCOLORIZATIONCOLORCHANGED, nullptr, 1},
        {"theme again: WM_SETTINGCHANGE ImmersiveColorSet", WM_SETTINGCHANGE, L"ImmersiveColorSet", 1},
        {"theme again: not WM_SETTINGCHANGE of another area", WM_SETTINGCHANGE, L"intl", 0},
        {"theme again: not WM_SETTINGCHANGE without an area", WM_SETTINGCHANGE, nullptr, 0},
        {"theme again: not another message", WM_SIZE, nullptr, 0},
    };
    for (const auto &row : rows) {
        attributeCalls.clear();
        // Sending to a window of the same thread runs its procedure before the call returns, so
        // the calls can be counted at once. The area name travels as a pointer in lParam.
        SendMessageW(window, row.message, 0, reinterpret_cast<LPARAM>(row.area));
        check(attributeCalls.size() == row.calls, row.row, "got " + shown(attributeCalls));
    }
    DestroyWindow(window);
    setLightApps(nullptr);
}

} // namespace

int wmain()
{
    const std::wstring stub = environment(L"TSY_STUB_CONTENT");
    // This has to come before the rows: a child that went on to them would start children of its
    // own.
    if (!stub.empty())
        return runStub(stub);
    argumentsArriveAsUtf8InTheirPlaces();
    exitCodes();
    wideTexts();
    titleBarFollowsTheAppsTheme();
    themeMessagesApplyItAgain();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
