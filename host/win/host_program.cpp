/*
 * Runs a Windows GUI program around a HostContent: runHostProgram sets up console output and COM,
 * starts the content with the UTF-8 command line, runs it and returns its code. The console comes
 * first, so a failed start can still report through writeHostLog. runMessageLoop is a separate
 * Win32 loop that a content can use for its run().
 */
#include "host_program.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace tsy::host::win {
namespace {

// After AttachConsole the C streams of a GUI program still point nowhere: the ones that are
// not connected (not redirected by the parent) are pointed at the console.
void connectUnconnectedStreams()
{
    FILE *sink = nullptr;
    // A stream with no file has a negative descriptor; testing that first keeps it from reaching
    // _get_osfhandle.
    if (_fileno(stdout) < 0 || _get_osfhandle(_fileno(stdout)) < 0)
        freopen_s(&sink, "CONOUT$", "w", stdout);
    if (_fileno(stderr) < 0 || _get_osfhandle(_fileno(stderr)) < 0)
        freopen_s(&sink, "CONOUT$", "w", stderr);
    std::ios::sync_with_stdio();
}

std::wstring utf8ToWide(const std::string &text)
{
    if (text.empty())
        return {};
    // The explicit length means that no terminator is counted or written, so the size fits the
    // string exactly.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
    return wide;
}

} // namespace

void writeHostLog(const std::string &line)
{
    std::fprintf(stderr, "tessaryn: %s\n", line.c_str());
    std::fflush(stderr);
    OutputDebugStringW((L"tessaryn: " + utf8ToWide(line) + L"\n").c_str());
}

std::string wideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // The size with the terminating zero; 0 for a text that cannot be converted.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    // For "é" the first call gives 3 (two bytes and the zero), so the string holds 2. The second
    // call passes wcslen instead of -1, so no terminator is written past that room.
    std::string utf8(size_t(size - 1), '\0');
    const int written = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, int(wcslen(text)), utf8.data(), size - 1,
                                            nullptr, nullptr);
    if (written == 0)
        return {};
    return utf8;
}

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    // A failed conversion still adds an empty entry, so later arguments keep their positions.
    for (int i = 1; i < count; ++i)
        arguments.push_back(wideToUtf8(split[i]));
    // The array and its strings are one block, freed once after the copies are made.
    LocalFree(split);
    return arguments;
}

void openDebugConsole()
{
    if (!AllocConsole())
        return;
    FILE *sink = nullptr;
    if (freopen_s(&sink, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&sink, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

int runMessageLoop(GetMessageFunction getMessage)
{
    MSG message{};
    for (;;) {
        // BOOL has three outcomes here, so -1 must not be taken for "true". The null window takes
        // messages for the whole thread.
        const BOOL got = getMessage(&message, nullptr, 0, 0);
        if (got == 0)
            return int(message.wParam);
        if (got == -1) {
            writeHostLog("the message loop failed (GetMessageW error " + std::to_string(GetLastError()) + "): ending it");
            return kFailedLoopExitCode;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

int runHostProgram(HostContent &content)
{
    if (AttachConsole(ATTACH_PARENT_PROCESS))
        connectUnconnectedStreams();
    else if (IsDebuggerPresent())
        openDebugConsole();
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    std::string reason;
    if (!content.start(commandLineArguments(), reason)) {
        writeHostLog("the window cannot be made: " + (reason.empty() ? std::string("the content did not start") : reason)
                     + "; exiting with code " + std::to_string(kFailedStartExitCode));
        // S_FALSE (COM already initialized on this thread) also counts as success and needs its
        // own CoUninitialize; a failed call must not be balanced.
        if (SUCCEEDED(com))
            CoUninitialize();
        return kFailedStartExitCode;
    }
    const int code = content.run();
    if (SUCCEEDED(com))
        CoUninitialize();
    return code;
}

} // namespace tsy::host::win
