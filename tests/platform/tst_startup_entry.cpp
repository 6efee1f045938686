/*
 * Tests two ways of starting a program at login, a Run value written through reg and an XDG
 * autostart file, along with the process runner and the Exec line parser. The registry tests never
 * start reg: a fake runner records each argument list and returns queued results, so they can
 * check both the commands and the reaction to exit codes. The autostart tests write real files in
 * temporary directories and read them back. The process tests start real programs found on the
 * PATH. Asynchronous calls go through awaitTask, which hands back their result or lets their
 * exception reach the test.
 */
#include "platform/desktop/startup_entry.h"

#include "await_task.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

using namespace tsy;
using namespace tsy::desktop;
using tsy::process::runProcess;
using tsy::testing::awaitTask;

namespace {

const QString runKey = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Stands in for running reg: records every call and answers from a script.
struct FakeRunner {
    struct Call {
        QString program;
        QStringList arguments;
    };
    // Shared, because the lambda made by runner() copies both pointers: a test can still queue
    // answers and read calls after an entry has taken the runner.
    std::shared_ptr<std::vector<Call>> calls = std::make_shared<std::vector<Call>>();
    std::shared_ptr<std::deque<ProcessResult>> answers = std::make_shared<std::deque<ProcessResult>>();

    ProcessRunner runner() const
    {
        return [calls = calls, answers = answers](QString program, QStringList arguments) -> QCoro::Task<ProcessResult> {
            calls->push_back({program, arguments});
            // With no answer queued, a default ProcessResult goes back. The first add in the
            // registry test relies on this counting as success.
            ProcessResult next;
            if (!answers->empty()) {
                next = answers->front();
                answers->pop_front();
            }
            co_return next;
        };
    }
};

// Gives the raw text after the first "Exec=" in whatever group it stands, with its escapes still
// in place, so tests can compare the exact bytes written. The result is a null string if the file
// cannot be opened or has no such line.
QString execValueOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    return {};
}

void writeFile(const QString &path, const QByteArray &content)
{
    // Creates the parent folders first, since opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestStartupEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the Run value, through reg
    void registryEntryRunsRegWithExactArgumentLists()
    {
        FakeRunner fake;
        const QString exe = QStringLiteral("C:\\Program Files\\Tessaryn\\tessaryn.exe");
        RegistryStartupEntry entry(exe, fake.runner(), QStringLiteral("reg"));
        awaitTask(entry.setStartupEntry(true));
        fake.answers->push_back({0, {}, {}});
        awaitTask(entry.setStartupEntry(false));
        fake.answers->push_back({0, QStringLiteral("    Tessaryn    REG_SZ    x"), {}});
        QVERIFY(awaitTask(entry.isStartupEntryPresent()));

        QCOMPARE(fake.calls->size(), std::size_t(3));
        for (const auto &call : *fake.calls)
            QCOMPARE(call.program, QStringLiteral("reg"));
        // The program path contains a space, so it is quoted inside the stored value, while the
        // whole command line stays one list element after /d. The /f switch keeps reg from asking
        // for confirmation, which nobody could answer here.
        QCOMPARE(fake.calls->at(0).arguments,
                 (QStringList{"add", runKey, "/v", "Tessaryn", "/t", "REG_SZ", "/d",
                              "\"C:\\Program Files\\Tessaryn\\tessaryn.exe\" --minimized", "/f"}));
        QCOMPARE(fake.calls->at(1).arguments, (QStringList{"delete", runKey, "/v", "Tessaryn", "/f"}));
        QCOMPARE(fake.calls->at(2).arguments, (QStringList{"query", runKey, "/v", "Tessaryn"}));
    }

    // Presence needs both an exit code of 0 and the exact name in the output. Each of the failing
    // rows breaks at least one of these conditions, and the name is compared case-sensitively.
    void registryQueryIsJudgedByExitCodeAndName_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("present");
        QTest::newRow("found") << 0 << "HKEY_CURRENT_USER\\...\\Run\n    Tessaryn    REG_SZ    \"x\" --minimized" << true;
        QTest::newRow("not found") << 1 << "" << false;
        QTest::newRow("exit 0 without the name") << 0 << "HKEY_CURRENT_USER\\...\\Run" << false;
        QTest::newRow("name in another case") << 0 << "    TESSARYN    REG_SZ    x" << false;
        QTest::newRow("name but failure") << 1 << "Tessaryn" << false;
    }
    void registryQueryIsJudgedByExitCodeAndName()
    {
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(bool, present);
        FakeRunner fake;
        fake.answers->push_back({exitCode, output, {}});
        RegistryStartupEntry entry(QStringLiteral("C:\\t.exe"), fake.runner());
        QCOMPARE(awaitTask(entry.isStartupEntryPresent()), present);
    }

    void refusedAddFailsWithRegsErrorText()
    {
        FakeRunner fake;
        fake.answers->push_back({1, {}, QStringLiteral("ERROR: Access is denied.\r\n")});
        RegistryStartupEntry entry(QStringLiteral("C:\\t.exe"), fake.runner(), QStringLiteral("reg"));
        try {
            awaitTask(entry.setStartupEntry(true));
            // Reached only if the add returned normally; without it the test would pass when no
            // exception is thrown.
            QFAIL("a refused add succeeded");
        } catch (const ProcessError &e) {
            QCOMPARE(e.program(), QStringLiteral("reg"));
            QCOMPARE(e.arguments(), startupEntryAddArgs(QStringLiteral("C:\\t.exe")));
            // The line ending that came with the error output is trimmed from the message.
            QCOMPARE(e.message(), QStringLiteral("ERROR: Access is denied."));
        }
    }

    // A refused delete is judged by what the registry holds afterwards: "not found"
    // is already off, whatever language reg speaks; a value still there is a failure.
    void refusedDeleteAsksAgain_data()
    {
        QTest::addColumn<int>("deleteExit");
        QTest::addColumn<int>("queryExit");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("calls");
        // A delete that exits with 0 settles the matter, so the query answer of -1 stays in the
        // queue and only one call is counted.
        QTest::newRow("deleted") << 0 << -1 << false << 1;
        QTest::newRow("value was not there") << 1 << 1 << false << 2;
        // The delete exits with 1, then the query exits with 0 and prints the name, so the value
        // is still there and the call throws.
        QTest::newRow("value still there") << 1 << 0 << true << 2;
    }
    void refusedDeleteAsksAgain()
    {
        QFETCH(int, deleteExit);
        QFETCH(int, queryExit);
        QFETCH(bool, fails);
        QFETCH(int, calls);
        FakeRunner fake;
        // The text is deliberately not English: the outcome must not depend on its wording. When
        // the call does fail, the exception carries this text from the delete, not anything from
        // the query that followed.
        fake.answers->push_back({deleteExit, {}, QStringLiteral("ERREUR : accès refusé")});
        fake.answers->push_back({queryExit, QStringLiteral("    Tessaryn    REG_SZ    x"), {}});
        RegistryStartupEntry entry(QStringLiteral("C:\\t.exe"), fake.runner());
        bool failed = false;
        try {
            awaitTask(entry.setStartupEntry(false));
        } catch (const ProcessError &e) {
            failed = true;
            QCOMPARE(e.message(), QStringLiteral("ERREUR : accès refusé"));
        }
        QCOMPARE(failed, fails);
        QCOMPARE(int(fake.calls->size()), calls);
    }

    // ---- running a program for real
    void runProcessGivesExitCodeAndBothOutputs()
    {
        const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
        QVERIFY(!sh.isEmpty());
        // Exit code 3 comes back as a normal result. runProcess leaves it to the caller to decide
        // whether a nonzero code is an error.
        const auto result = awaitTask(runProcess(sh, {"-c", "printf out; printf err >&2; exit 3"}));
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.standardOutput, QStringLiteral("out"));
        QCOMPARE(result.standardError, QStringLiteral("err"));
    }

    // Each element reaches the program as one argument: nothing is read by a shell.
    void runProcessPassesArgumentsUntouched()
    {
        const QString printf = QStandardPaths::findExecutable(QStringLiteral("printf"));
        QVERIFY(!printf.isEmpty());
        const QString hostile = QStringLiteral("a b; echo injected $(id) `id` \"q\"");
        // The bar in the format shows where the first argument ends, so a split at the spaces or
        // an expanded $(id) would change the output.
        const auto result = awaitTask(runProcess(printf, {"%s|%s", hostile, "second"}));
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.standardOutput, hostile + "|second");
    }

    void programThatCannotStartIsAProcessError()
    {
        QTemporaryDir dir;
        // A path inside a fresh temporary directory cannot exist, whatever is installed on the
        // machine.
        const QString missing = dir.filePath(QStringLiteral("no-such-program"));
        try {
            awaitTask(runProcess(missing, {"query"}));
            QFAIL("a missing program ran");
        } catch (const ProcessError &e) {
            QCOMPARE(e.program(), missing);
            QCOMPARE(e.arguments(), QStringList{"query"});
        }
    }

    void programThatDoesNotEndIsKilledAndFails()
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        QVERIFY(!sleep.isEmpty());
        // The program would run for 30 s but is given 200 ms, so only the time limit can end the
        // wait this early.
        QVERIFY_THROWS_EXCEPTION(ProcessError, awaitTask(runProcess(sleep, {"30"}, std::chrono::milliseconds(200))));
    }

    // ---- the XDG autostart file
    void autostartFolderFollowsXdgConfigHome_data()
    {
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("set") << "/cfg" << "/cfg/autostart";
        QTest::newRow("unset") << "" << "/home/ana/.config/autostart";
        QTest::newRow("relative is ignored") << "cfg" << "/home/ana/.config/autostart";
    }
    void autostartFolderFollowsXdgConfigHome()
    {
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        // Built by hand rather than taken from the system, so the result depends on these two
        // variables alone.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), QStringLiteral("/home/ana"));
        // An empty row value means the variable is left out altogether, not set to an empty
        // string.
        if (!configHome.isEmpty())
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
        QCOMPARE(autostartDirectory(env), expected);
    }

    void autostartFileAppearsAndDisappears()
    {
        QTemporaryDir dir;
        // Neither config nor autostart exists yet, so switching the entry on has to create both
        // levels.
        const QString folder = dir.filePath(QStringLiteral("config/autostart"));
        AutostartFileEntry entry(QStringLiteral("/usr/bin/tessaryn"), folder);
        QCOMPARE(entry.filePath(), folder + "/tessaryn.desktop");
        QVERIFY(!awaitTask(entry.isStartupEntryPresent()));

        awaitTask(entry.setStartupEntry(true));
        QVERIFY(QFile::exists(entry.filePath()));
        QCOMPARE(execValueOf(entry.filePath()), QStringLiteral("/usr/bin/tessaryn --minimized"));
        QVERIFY(awaitTask(entry.isStartupEntryPresent()));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"tessaryn.desktop"}); // no temporary left

        awaitTask(entry.setStartupEntry(false));
        QVERIFY(!QFile::exists(entry.filePath()));
        QVERIFY(!awaitTask(entry.isStartupEntryPresent()));
        awaitTask(entry.setStartupEntry(false)); // already off
    }

    // The Exec line quotes and escapes the path so that a launcher gives back exactly it.
    void programPathSurvivesTheExecLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expectedExec");
        // Two layers of escaping apply. Quoting the argument turns " into \", then the escaping of
        // string values doubles that backslash, which gives \\" in the file.
        QTest::newRow("space and double quote") << "/opt/My \"Apps\"/tessaryn"
                                                << R"("/opt/My \\"Apps\\"/tessaryn" --minimized)";
        // A backslash passes through both layers: one becomes two, then four. A dollar sign or
        // backtick gains one backslash, which is then doubled.
        QTest::newRow("backslash, dollar, backtick") << "/opt/a\\b$c`d/tessaryn"
                                                     << R"("/opt/a\\\\b\\$c\\`d/tessaryn" --minimized)";
        // A single % would start a field code, so it is doubled. Nothing else in this path needs
        // quotes, and it stays bare.
        QTest::newRow("percent") << "/opt/100%/tessaryn" << "/opt/100%%/tessaryn --minimized";
        // Expected are the two characters \n and \t, not a real line break, which would cut the
        // Exec line in two.
        QTest::newRow("newline and tab") << "/opt/a\nb\tc/tessaryn" << R"("/opt/a\nb\tc/tessaryn" --minimized)";
        QTest::newRow("semicolon and parentheses") << "/opt/x;y (2)/tessaryn" << R"("/opt/x;y (2)/tessaryn" --minimized)";
    }
    void programPathSurvivesTheExecLine()
    {
        QFETCH(QString, program);
        QFETCH(QString, expectedExec);
        QTemporaryDir dir;
        AutostartFileEntry entry(program, dir.path());
        awaitTask(entry.setStartupEntry(true));
        const QString exec = execValueOf(entry.filePath());
        QCOMPARE(exec, expectedExec);
        // Parsing the written value must return the original path and the flag as exactly two
        // arguments.
        QCOMPARE(desktopExecArguments(exec), std::optional<QStringList>({program, "--minimized"}));
        QVERIFY(awaitTask(entry.isStartupEntryPresent()));
    }

    void execValuesThatAreNotOursReadAsAbsent_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The Exec line matches here, but Hidden=true still makes the entry count as absent.
        QTest::newRow("hidden by the desktop") << QByteArray("[Desktop Entry]\nExec=/usr/bin/tessaryn --minimized\nHidden=true\n");
        QTest::newRow("another program") << QByteArray("[Desktop Entry]\nExec=/old/place/tessaryn --minimized\n");
        QTest::newRow("open quote") << QByteArray("[Desktop Entry]\nExec=\"/usr/bin/tessaryn --minimized\n");
        // The group [Desktop Entry] has no Exec of its own, and the one above it belongs to a
        // different group.
        QTest::newRow("Exec of another group") << QByteArray("[Desktop Action x]\nExec=/usr/bin/tessaryn\n[Desktop Entry]\n");
        QTest::newRow("empty") << QByteArray();
    }
    void execValuesThatAreNotOursReadAsAbsent()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        AutostartFileEntry entry(QStringLiteral("/usr/bin/tessaryn"), dir.path());
        writeFile(entry.filePath(), content);
        QVERIFY(!awaitTask(entry.isStartupEntryPresent()));
        awaitTask(entry.setStartupEntry(true)); // written again, as ours
        QVERIFY(awaitTask(entry.isStartupEntryPresent()));
    }

    void execArguments_data()
    {
        QTest::addColumn<QString>("value");
        // An empty optional means the value is malformed, which is different from a valid list
        // with an empty argument in it.
        QTest::addColumn<std::optional<QStringList>>("expected");
        using L = std::optional<QStringList>;
        QTest::newRow("field codes go") << "app %U --x" << L(QStringList{"app", "--x"});
        QTest::newRow("quoted empty argument") << R"(app "")" << L(QStringList{"app", ""});
        // \s is decoded to a space before the value is split, so a\sb yields two arguments.
        QTest::newRow("string escapes") << R"(a\sb c)" << L(QStringList{"a", "b", "c"});
        // The first decoding leaves "a\x" in quotes, and x is not a character that may follow a
        // backslash there.
        QTest::newRow("bad quoted escape") << R"("a\\x")" << L();
        QTest::newRow("trailing backslash") << "a\\" << L();
        QTest::newRow("unknown string escape") << R"(a\q)" << L();
    }
    void execArguments()
    {
        QFETCH(QString, value);
        QFETCH(std::optional<QStringList>, expected);
        QCOMPARE(desktopExecArguments(value), expected);
    }

    void unwritableFolderFails()
    {
        QTemporaryDir dir;
        // A plain file takes the folder's place, so the folder cannot be created even by a user
        // whom permissions would not stop.
        const QString blocker = dir.filePath(QStringLiteral("autostart"));
        writeFile(blocker, "a file where the folder should be");
        AutostartFileEntry entry(QStringLiteral("/usr/bin/tessaryn"), blocker);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(entry.setStartupEntry(true)));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStartupEntry)
#include "tst_startup_entry.moc"
