/*
 * Works out which program, arguments and working folder start the engine, without starting it. A
 * TSY_ENGINE_CMD that is not blank decides alone: it is parsed and either returned or reported as
 * an error, and no folder is searched after it. Otherwise the packaged program is tested first,
 * then two upward walks look for a checkout, and the paths that failed are collected for the
 * exception. Folders are cleaned and put into native form before they are compared as plain
 * strings.
 */
#include "engine_connection/engine_locator.h"

#include "engine_connection/data_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <boost/json.hpp>

namespace tsy::engine {

namespace {

#ifdef Q_OS_WIN
const QString kPackagedName = QStringLiteral("tessaryn-engine.exe");
const QStringList kVenvPython = {QStringLiteral(".venv"), QStringLiteral("Scripts"), QStringLiteral("python.exe")};
#else
const QString kPackagedName = QStringLiteral("tessaryn-engine");
const QStringList kVenvPython = {QStringLiteral(".venv"), QStringLiteral("bin"), QStringLiteral("python")};
#endif
// Counts the start folder itself, so a walk climbs at most nine levels above it.
constexpr int kMaxFoldersPerWalk = 10;

QString nativePath(const QString &path) { return QDir::toNativeSeparators(QDir::cleanPath(path)); }

bool isFile(const QString &path) { return QFileInfo(path).isFile(); }

// The folder above `folder`; the root is its own parent.
QString parentOf(const QString &folder) { return nativePath(QFileInfo(folder).absolutePath()); }

// One bad element rejects the whole value, so a half-read command is never returned. For example
// ["python","main.py"] gives the executable "python" and one argument, while ["python",3] throws
// and names element 1. The working directory stays absent on this path.
EngineCommand parseOverride(const QString &value)
{
    boost::system::error_code error;
    const QByteArray utf8 = value.toUtf8();
    // With an error code passed in, malformed JSON is reported through it instead of by a Boost
    // exception. The view points into utf8, which therefore has to stay alive during the call.
    const boost::json::value parsed = boost::json::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())), error);
    if (error)
        throw InvalidEngineCommandError(QStringLiteral("TSY_ENGINE_CMD is not valid JSON: ")
                                        + QString::fromStdString(error.message()));
    const auto *array = parsed.if_array();
    if (!array)
        throw InvalidEngineCommandError(QStringLiteral("TSY_ENGINE_CMD is not a JSON array"));
    // The empty test has to come first, because front() on an empty array is undefined.
    if (array->empty() || !array->front().is_string())
        throw InvalidEngineCommandError(QStringLiteral("TSY_ENGINE_CMD does not start with a text"));
    EngineCommand command;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto *text = (*array)[i].if_string();
        if (!text)
            throw InvalidEngineCommandError(QStringLiteral("TSY_ENGINE_CMD element %1 is not a text").arg(i));
        const QString part = QString::fromUtf8(text->data(), qsizetype(text->size()));
        if (i == 0)
            command.executable = part;
        else
            command.arguments << part;
    }
    return command;
}

} // namespace

QString EngineCommand::toString() const
{
    QStringList parts{executable};
    parts += arguments;
    return parts.join(QLatin1Char(' '));
}

EngineNotFoundError::EngineNotFoundError(QStringList tried)
    : std::runtime_error((QStringLiteral("Engine not found. Searched: ") + tried.join(QStringLiteral(", "))).toStdString()),
      tried_(std::move(tried))
{
}

EngineCommand locateEngine(const std::optional<QProcessEnvironment> &environment, const QString &executablePath,
                           const QString &currentDirectory)
{
    const QProcessEnvironment env = environment ? *environment : QProcessEnvironment::systemEnvironment();
    const QString program = executablePath.isEmpty() ? QCoreApplication::applicationFilePath() : executablePath;
    const QString current = nativePath(currentDirectory.isEmpty() ? QDir::currentPath() : currentDirectory);

    const QString override = env.value(QStringLiteral("TSY_ENGINE_CMD")).trimmed();
    if (!override.isEmpty())
        return parseOverride(override);

    QStringList tried;
    const QString programDir = nativePath(QFileInfo(program).absolutePath());
    const QString packagedDir = joinPath(programDir, QStringLiteral("engine"));
    const QString packaged = joinPath(packagedDir, kPackagedName);
    tried << packaged;
    if (isFile(packaged))
        return EngineCommand{packaged, {}, packagedDir};

    QStringList starts{programDir};
    // When both folders are the same, a second walk would only repeat the tests and list each path
    // twice.
    if (current != programDir)
        starts << current;
    for (const QString &start : starts) {
        QString folder = start;
        for (int looked = 0; looked < kMaxFoldersPerWalk; ++looked) {
            const QString engineDir = joinPath(folder, QStringLiteral("engine"));
            const QString mainPy = joinPath(engineDir, QStringLiteral("main.py"));
            QString python = engineDir;
            for (const QString &part : kVenvPython)
                python = joinPath(python, part);
            // Both files must exist: a checkout without its virtual environment is passed over and
            // the climb goes on.
            if (isFile(mainPy) && isFile(python))
                return EngineCommand{python, {mainPy}, engineDir};
            tried << mainPy;
            const QString parent = parentOf(folder);
            if (parent == folder)
                break; // the root ends the walk
            folder = parent;
        }
    }
    throw EngineNotFoundError(tried);
}

} // namespace tsy::engine
