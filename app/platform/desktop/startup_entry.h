// Starting the program when the user signs in to the computer. One seam,
// StartupEntry, with the desktop's own form behind it: on Windows a value of the
// current user's Run key, read and written by running `reg`; on Linux an XDG
// autostart file. Either way the program is started with "--minimized", so it
// comes up in the notification area.
//
//   auto entry = container.read(desktop::startupEntryFactoryProvider)();
//   bool on = co_await entry->isStartupEntryPresent();
//   co_await entry->setStartupEntry(true);          // throws on failure
//
// Programs are always started directly with an argument list, never through a shell.
#pragma once

#include "platform/cells/cells.h"
#include "platform/process/process.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tsy::desktop {

using process::ProcessError;
using process::ProcessResult;
using process::ProcessRunner;

class StartupEntry {
public:
    virtual ~StartupEntry() = default;
    // Whether the desktop will start this program at sign-in. Throws when it cannot tell.
    virtual QCoro::Task<bool> isStartupEntryPresent() = 0;
    // Adds or removes the entry; throws when the entry is not as asked afterwards. Removing
    // an entry that is not there succeeds.
    virtual QCoro::Task<> setStartupEntry(bool enabled) = 0;
};

// ---- Windows: the value "Tessaryn" of HKCU\Software\Microsoft\Windows\CurrentVersion\Run

// "\"<path>\" --minimized": what the Run value holds.
QString startupEntryCommand(const QString &executablePath);
QStringList startupEntryQueryArgs();
QStringList startupEntryAddArgs(const QString &executablePath);
QStringList startupEntryDeleteArgs();
// reg.exe of the system folder, so that a `reg` earlier on PATH is never the one run.
QString systemRegProgram();

class RegistryStartupEntry : public StartupEntry {
public:
    RegistryStartupEntry(QString executablePath, ProcessRunner runner, QString regProgram = systemRegProgram());
    // Present when reg's query ends with 0 and names the value.
    QCoro::Task<bool> isStartupEntryPresent() override;
    // A refused add throws ProcessError with reg's error text. A refused delete is
    // judged by a new query: a value that is not there counts as removed.
    QCoro::Task<> setStartupEntry(bool enabled) override;

private:
    QString executablePath_;
    ProcessRunner runner_;
    QString reg_;
};

// ---- Linux: the XDG autostart file "tessaryn.desktop"

// $XDG_CONFIG_HOME/autostart when that is an absolute path, else ~/.config/autostart.
QString autostartDirectory(const QProcessEnvironment &environment);

// The value of an Exec key for these arguments: each one quoted where the Desktop Entry
// rules ask, "%" doubled, then escaped as a string value (backslash, newline, tab, return).
QString desktopExecValue(const QStringList &arguments);
// The arguments of an Exec value, undoing desktopExecValue; field codes (%f, %U, …)
// are dropped. Nothing when the value is malformed (an open quote, a bad escape).
std::optional<QStringList> desktopExecArguments(const QString &value);

class AutostartFileEntry : public StartupEntry {
public:
    AutostartFileEntry(QString executablePath, QString directory);
    QString filePath() const;
    // Present when the file exists, is not marked hidden, and starts this program.
    QCoro::Task<bool> isStartupEntryPresent() override;
    // Writes the file atomically (creating the folder), or removes it.
    QCoro::Task<> setStartupEntry(bool enabled) override;

private:
    QString executablePath_;
    QString directory_;
};

// This platform's entry for the running program (the registry on Windows, the
// autostart file elsewhere). A seam: tests give an entry of their own.
using StartupEntryFactory = std::function<std::shared_ptr<StartupEntry>()>;
extern const cells::Provider<StartupEntryFactory> startupEntryFactoryProvider;

} // namespace tsy::desktop
