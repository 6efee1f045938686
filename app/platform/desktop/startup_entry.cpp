/*
 * Turns starting the program at login on or off and reports the current state, by one of two
 * means: a value under the user's Run key, managed by running reg, or a desktop file in the
 * autostart folder. The factory at the end picks one at compile time. For the desktop file,
 * writing quotes each argument and then escapes the whole Exec value; reading undoes these steps
 * in reverse, so that the stored path can be compared with the running program's.
 */
#include "platform/desktop/startup_entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tsy::desktop {

namespace {

const QString runKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
// Query, add and delete all use this name; after a change to it, an entry made earlier would be
// neither found nor removed.
const QString valueName = QStringLiteral("Tessaryn");
const QString minimized = QStringLiteral("--minimized");
const QString autostartFileName = QStringLiteral("tessaryn.desktop");

// The characters after which an Exec argument must be quoted.
bool needsQuotes(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // Written bare, an empty argument would leave nothing between two spaces and vanish when the
    // line is split again.
    if (argument.isEmpty())
        return true;
    for (const QChar c : argument)
        if (reserved.contains(c))
            return true;
    return false;
}

// Doubles percent signs, then quotes if needed: /opt/a b/50% becomes "/opt/a b/50%%". The doubling
// applies to unquoted arguments too, since a percent sign alone does not call for quotes.
QString quoteExecArgument(QString argument)
{
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (!needsQuotes(argument))
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Just these four take a backslash inside quotes; desktopExecArguments rejects a backslash
        // before any other character.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

// The string-value escapes of a desktop file, applied after the quoting.
QString escapeStringValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        // A backslash in an argument is doubled by the quoting and doubled again here, so one in a
        // path ends up as four in the file.
        case '\\': escaped += QStringLiteral("\\\\"); break;
        case '\n': escaped += QStringLiteral("\\n"); break;
        case '\t': escaped += QStringLiteral("\\t"); break;
        case '\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Reverses escapeStringValue and also accepts \s for a space, which that function never writes. An
// unknown escape or a lone backslash at the end gives nullopt rather than a guess.
std::optional<QString> unescapeStringValue(const QString &value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\')) {
            plain += c;
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's': plain += QLatin1Char(' '); break;
        case 'n': plain += QLatin1Char('\n'); break;
        case 't': plain += QLatin1Char('\t'); break;
        case 'r': plain += QLatin1Char('\r'); break;
        case '\\': plain += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return plain;
}

// One argument's field codes: "%%" is a percent sign; an argument that is a field
// code alone ("%U") stands for what the launcher would put there, and goes.
std::optional<QString> expandPercents(const QString &argument, bool quoted)
{
    // Quoting matters here: a bare %U is dropped, while "%U" in quotes is kept as text. A bare %%
    // is excluded, since it stands for one percent sign.
    if (!quoted && argument.size() == 2 && argument[0] == QLatin1Char('%') && argument[1] != QLatin1Char('%'))
        return std::nullopt;
    QString out;
    for (qsizetype i = 0; i < argument.size(); ++i) {
        out += argument[i];
        // Skips the second sign of a pair, so 50%% gives 50% and %%%% gives %%. A single percent
        // sign inside a longer argument stays as it is.
        if (argument[i] == QLatin1Char('%') && i + 1 < argument.size() && argument[i + 1] == QLatin1Char('%'))
            ++i;
    }
    return out;
}

// The keys of the "[Desktop Entry]" group, each value still escaped.
QHash<QString, QString> desktopEntryKeys(const QByteArray &content)
{
    QHash<QString, QString> keys;
    bool inEntry = false;
    for (const QByteArray &rawLine : content.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header switches collecting off, so an Exec in a later group is not
            // mistaken for the entry's own.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // An equals sign in first place would mean an empty key, so such a line is skipped.
        // Further equals signs stay in the value.
        if (inEntry && equals > 0) {
            const QString key = line.left(equals).trimmed();
            // The first of duplicate keys wins.
            if (!keys.contains(key))
                keys.insert(key, line.mid(equals + 1).trimmed());
        }
    }
    return keys;
}

} // namespace

// ---------------------------------------------------------------------------

QString startupEntryCommand(const QString &executablePath)
{
    // The quotes keep a path with spaces in one piece, as in "C:\My Apps\x.exe" --minimized.
    return QLatin1Char('"') + executablePath + QStringLiteral("\" ") + minimized;
}

QStringList startupEntryQueryArgs() { return {QStringLiteral("query"), runKey, QStringLiteral("/v"), valueName}; }

QStringList startupEntryAddArgs(const QString &executablePath)
{
    // With /f, reg overwrites an existing value without asking; otherwise it would wait for an
    // answer on its input.
    return {QStringLiteral("add"), runKey,          QStringLiteral("/v"), valueName, QStringLiteral("/t"),
            QStringLiteral("REG_SZ"), QStringLiteral("/d"), startupEntryCommand(executablePath), QStringLiteral("/f")};
}

QStringList startupEntryDeleteArgs()
{
    return {QStringLiteral("delete"), runKey, QStringLiteral("/v"), valueName, QStringLiteral("/f")};
}

QString systemRegProgram()
{
#ifdef Q_OS_WIN
    // Names reg.exe by its full path, so the search path has no say in which program runs.
    const QString root = qEnvironmentVariable("SystemRoot", QStringLiteral("C:\\Windows"));
    return QDir::toNativeSeparators(QDir(root).filePath(QStringLiteral("System32/reg.exe")));
#else
    return QStringLiteral("reg");
#endif
}

RegistryStartupEntry::RegistryStartupEntry(QString executablePath, ProcessRunner runner, QString regProgram)
    : executablePath_(std::move(executablePath)), runner_(std::move(runner)), reg_(std::move(regProgram))
{
}

QCoro::Task<bool> RegistryStartupEntry::isStartupEntryPresent()
{
    const ProcessResult result = co_await runner_(reg_, startupEntryQueryArgs());
    // Presence means that the value exists under its name; the command stored in it is not
    // compared with executablePath_.
    co_return result.exitCode == 0 && result.standardOutput.contains(valueName, Qt::CaseSensitive);
}

QCoro::Task<> RegistryStartupEntry::setStartupEntry(bool enabled)
{
    if (enabled) {
        // Kept in a local because the error reports the same arguments that were run.
        const QStringList arguments = startupEntryAddArgs(executablePath_);
        const ProcessResult added = co_await runner_(reg_, arguments);
        if (added.exitCode != 0)
            throw ProcessError(reg_, arguments, added.standardError.trimmed());
        co_return;
    }
    const QStringList arguments = startupEntryDeleteArgs();
    const ProcessResult deleted = co_await runner_(reg_, arguments);
    if (deleted.exitCode == 0)
        co_return;
    // reg says "not found" in the system's language: ask again rather than read its text.
    const bool stillThere = co_await isStartupEntryPresent();
    // An absent value is already the wanted state, so turning the entry off twice succeeds. The
    // error carries the text of the failed delete, not of the query.
    if (stillThere)
        throw ProcessError(reg_, arguments, deleted.standardError.trimmed());
}

// ---------------------------------------------------------------------------

QString autostartDirectory(const QProcessEnvironment &environment)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored like an empty one. With HOME=/home/u the result is
    // then /home/u/.config/autostart.
    if (config.isEmpty() || QDir::isRelativePath(config)) {
        const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
        config = QDir(home).filePath(QStringLiteral(".config"));
    }
    return QDir(config).filePath(QStringLiteral("autostart"));
}

// Quoting has to come before escaping, as desktopExecArguments unescapes first and splits
// afterwards. The arguments /opt/my app/x and --minimized give "/opt/my app/x" --minimized.
QString desktopExecValue(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quoteExecArgument(argument);
    return escapeStringValue(quoted.join(QLatin1Char(' ')));
}

// Splits an Exec value into plain arguments in one pass over the unescaped line. Malformed text
// gives nullopt, whereas an empty value gives an empty list.
std::optional<QStringList> desktopExecArguments(const QString &value)
{
    const std::optional<QString> line = unescapeStringValue(value);
    if (!line)
        return std::nullopt;
    QStringList arguments;
    QString current;
    // Tells an empty quoted argument, which counts, from a run of blanks, which does not; current
    // is empty in both cases.
    bool inArgument = false;
    // Stays set after the closing quote until the argument ends, because expandPercents needs to
    // know whether quotes were used at all.
    bool quoted = false;
    bool inQuotes = false;
    const auto finish = [&] {
        if (inArgument)
            if (auto expanded = expandPercents(current, quoted))
                arguments << *expanded;
        current.clear();
        inArgument = quoted = false;
    };
    for (qsizetype i = 0; i < line->size(); ++i) {
        const QChar c = line->at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\')) {
                if (++i == line->size())
                    return std::nullopt;
                const QChar next = line->at(i);
                if (next != QLatin1Char('"') && next != QLatin1Char('`') && next != QLatin1Char('$')
                    && next != QLatin1Char('\\'))
                    return std::nullopt;
                current += next;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finish();
        } else if (c == QLatin1Char('"')) {
            // A quote may open in the middle of an argument and does not start a new one: a"b c"d
            // is read as ab cd.
            inQuotes = inArgument = quoted = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inQuotes)
        return std::nullopt;
    // The last argument has no blank after it to end it.
    finish();
    return arguments;
}

AutostartFileEntry::AutostartFileEntry(QString executablePath, QString directory)
    : executablePath_(std::move(executablePath)), directory_(std::move(directory))
{
}

QString AutostartFileEntry::filePath() const { return QDir(directory_).filePath(autostartFileName); }

// Does its file work directly, without awaiting anything. A missing file means off, but one that
// exists and cannot be opened throws, since its state is unknown.
QCoro::Task<bool> AutostartFileEntry::isStartupEntryPresent()
{
    QFile file(filePath());
    if (!file.exists())
        co_return false;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the autostart file cannot be read: " + file.errorString().toStdString());
    const auto keys = desktopEntryKeys(file.readAll());
    // A desktop's own "do not start this" switch writes Hidden=true beside our keys.
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        co_return false;
    const auto arguments = desktopExecArguments(keys.value(QStringLiteral("Exec")));
    // A malformed or missing Exec, or one that starts another path, counts as not present. The
    // paths are compared as exact text.
    co_return arguments && !arguments->isEmpty() && arguments->first() == executablePath_;
}

QCoro::Task<> AutostartFileEntry::setStartupEntry(bool enabled)
{
    const QString path = filePath();
    if (!enabled) {
        // Turning off an entry that has no file succeeds without doing anything.
        if (QFile::exists(path) && !QFile::remove(path))
            throw std::runtime_error("the autostart file cannot be removed: " + path.toStdString());
        co_return;
    }
    if (!QDir().mkpath(directory_))
        throw std::runtime_error("the autostart folder cannot be made: " + directory_.toStdString());
    // QSaveFile writes to a temporary file and replaces the real one on commit, so a failure on
    // the way leaves an earlier entry intact. Writing the whole file anew also drops a Hidden=true
    // set by the desktop.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("the autostart file cannot be written: " + file.errorString().toStdString());
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=Tessaryn\n"
                                           "Exec=%1\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(desktopExecValue({executablePath_, minimized}));
    file.write(content.toUtf8());
    // Reports a failed write as well, which is why the result of write is not checked above.
    if (!file.commit())
        throw std::runtime_error("the autostart file cannot be written: " + file.errorString().toStdString());
    co_return;
}

// The path is looked up when the factory is called, not when this global is built, because
// applicationFilePath needs the application object to exist. Each call makes a new entry.
const cells::Provider<StartupEntryFactory> startupEntryFactoryProvider{
    "startupEntryFactory", [](cells::Ref) -> StartupEntryFactory {
        return [] () -> std::shared_ptr<StartupEntry> {
            const QString program = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
            return std::make_shared<RegistryStartupEntry>(
                program, [](QString p, QStringList a) { return process::runProcess(std::move(p), std::move(a)); });
#else
            return std::make_shared<AutostartFileEntry>(program,
                                                        autostartDirectory(QProcessEnvironment::systemEnvironment()));
#endif
        };
    }};

} // namespace tsy::desktop
