// Finding the engine program: an override, the packaged engine beside the
// application, or the development layout of a source checkout.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace tsy::engine {

struct EngineCommand {
    QString executable;
    QStringList arguments;
    std::optional<QString> workingDirectory; // absent: the child keeps the UI's current folder

    // The executable and the arguments joined by single blanks.
    QString toString() const;
    bool operator==(const EngineCommand &) const = default;
};

// Raised by locateEngine when the engine cannot be located. what() is the text form.
class EngineNotFoundError : public std::runtime_error {
public:
    explicit EngineNotFoundError(QStringList tried);
    // Every path looked at, in the order tried.
    const QStringList &tried() const { return tried_; }
    // "Engine not found. Searched: <path>, <path>, …"
    QString message() const { return QString::fromStdString(what()); }

private:
    QStringList tried_;
};

// Raised by locateEngine when TSY_ENGINE_CMD is not a JSON array with a text first.
class InvalidEngineCommandError : public std::runtime_error {
public:
    explicit InvalidEngineCommandError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Locates the engine. Empty arguments mean: the process environment, the full
// path of the running program, the process's current folder.
//   1. TSY_ENGINE_CMD (trimmed, not empty): a JSON array of texts, executable first.
//   2. <program folder>/engine/tessaryn-engine (.exe on Windows), run in that folder.
//   3. From the program folder and then the current folder, each up to 10 folders
//      towards the root: engine/main.py with engine/.venv/bin/python
//      (.venv\Scripts\python.exe on Windows).
// Throws EngineNotFoundError or InvalidEngineCommandError.
EngineCommand locateEngine(const std::optional<QProcessEnvironment> &environment = {},
                           const QString &executablePath = {}, const QString &currentDirectory = {});

} // namespace tsy::engine
