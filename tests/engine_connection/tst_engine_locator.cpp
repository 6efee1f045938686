/*
 * Checks where locateEngine finds the engine and what it reports when there is none, using
 * throwaway folder trees of empty files. The order under test is the override variable, then the
 * packaged program beside the application, then a main.py with its Python, searched upwards from
 * the program folder and after that from the current folder. Each data function feeds the test of
 * the same name, and the environment is handed over as an object built by the test. The last test
 * covers the data and log folders, which are worked out from such an environment alone.
 */
#include "engine_connection/data_folders.h"
#include "engine_connection/engine_locator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tsy::engine;

class TestEngineLocator : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;

    // Names a place under a folder shared by the whole class. Nothing is created there, so it
    // suits tests that need paths but no files.
    QString path(const QString &relative) const { return QDir::cleanPath(tmp_.path() + QLatin1Char('/') + relative); }

    // "<folder>/engine/main.py" for the folder and its parents, at most `limit` of them.
    static QStringList mainPyUpwards(QString folder, int limit)
    {
        QStringList out;
        // From /t/a with a limit of 10 this gives /t/a, /t and / with "/engine/main.py" added, and
        // stops there.
        for (int i = 0; i < limit; ++i) {
            out << QDir::cleanPath(folder + QStringLiteral("/engine/main.py"));
            QDir dir(folder);
            // cdUp fails at the root and also when the parent does not exist, so callers must
            // create the folders first.
            if (!dir.cdUp())
                break;
            folder = dir.path();
        }
        return out;
    }

private slots:
    // A leading "@" marks a path inside the temporary tree, whose location is known only when the
    // test runs. Text without it is compared as it stands.
    void locate_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("workingDirectory"); // "-" for none

        // The override wins although a packaged engine exists. Its program name is passed on
        // unresolved and no working directory is set.
        QTest::newRow("override array") << R"(["engine.exe", "--dev"])" << QStringList{"App/engine/tessaryn-engine"}
                                        << "App/tessaryn" << "App" << "engine.exe" << QStringList{"--dev"} << "-";
        // An override of nothing but spaces counts as unset, while other malformed values are
        // errors, as invalidOverrideIsAnError shows.
        QTest::newRow("blank override is ignored") << "   " << QStringList{"App/engine/tessaryn-engine"} << "App/tessaryn"
                                                   << "App" << "@App/engine/tessaryn-engine" << QStringList{} << "@App/engine";
        // Both layouts are complete in the same folder, so this row fixes the packaged engine as
        // the first choice.
        QTest::newRow("packaged engine") << "" << QStringList{"App/engine/tessaryn-engine", "App/engine/main.py", "App/engine/.venv/bin/python"}
                                         << "App/tessaryn" << "App" << "@App/engine/tessaryn-engine" << QStringList{} << "@App/engine";
        // The walk starts in src/build/bin and finds the engine two levels up, in src.
        QTest::newRow("development layout in a parent")
            << "" << QStringList{"src/engine/main.py", "src/engine/.venv/bin/python"} << "src/build/bin/tessaryn" << "src/build/bin"
            << "@src/engine/.venv/bin/python" << QStringList{"@src/engine/main.py"} << "@src/engine";
        // The nearer main.py in src/build has no Python beside it, so the walk must go on to src
        // instead of stopping or failing.
        QTest::newRow("main.py without its python does not match")
            << "" << QStringList{"src/build/engine/main.py", "src/engine/main.py", "src/engine/.venv/bin/python"}
            << "src/build/tessaryn" << "src/build" << "@src/engine/.venv/bin/python" << QStringList{"@src/engine/main.py"}
            << "@src/engine";
        // The walk from the program folder finds nothing, so the one from work/sub takes over and
        // matches in its parent.
        QTest::newRow("found from the current folder")
            << "" << QStringList{"work/engine/main.py", "work/engine/.venv/bin/python"} << "App/tessaryn" << "work/sub"
            << "@work/engine/.venv/bin/python" << QStringList{"@work/engine/main.py"} << "@work/engine";
    }

    void locate()
    {
        QFETCH(QString, override);
        QFETCH(QStringList, files);
        QFETCH(QString, program);
        QFETCH(QString, current);
        QFETCH(QString, executable);
        QFETCH(QStringList, arguments);
        QFETCH(QString, workingDirectory);

        QTemporaryDir tree;
        auto at = [&](const QString &relative) { return QDir::cleanPath(tree.path() + QLatin1Char('/') + relative); };
        auto resolve = [&](const QString &s) { return s.startsWith(QLatin1Char('@')) ? at(s.mid(1)) : s; };
        for (const QString &f : files) {
            QVERIFY(QDir().mkpath(QFileInfo(at(f)).path()));
            // The files are empty and not executable, so being there has to be enough for a match.
            QFile file(at(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The current folder may hold no file of its own, as with work/sub, so it is created
        // separately. The program file is not created; just its path is used.
        QVERIFY(QDir().mkpath(at(current)));
        QProcessEnvironment env;
        // An empty column leaves the variable out altogether, rather than setting it to an empty
        // value.
        if (!override.isEmpty())
            env.insert(QStringLiteral("TSY_ENGINE_CMD"), override);

        const EngineCommand command = locateEngine(env, at(program), at(current));
        QCOMPARE(command.executable, resolve(executable));
        QStringList expectedArguments;
        for (const QString &a : arguments)
            expectedArguments << resolve(a);
        QCOMPARE(command.arguments, expectedArguments);
        if (workingDirectory == QLatin1String("-"))
            QVERIFY(!command.workingDirectory.has_value());
        else
            QCOMPARE(command.workingDirectory.value_or(QString()), resolve(workingDirectory));
    }

    void notFoundListsEveryPathTried_data()
    {
        QTest::addColumn<QString>("programDir");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("files");

        QTest::newRow("current folder is the program folder") << "App" << "App" << QStringList{};
        QTest::newRow("main.py alone is tried, not taken") << "App" << "App" << QStringList{"App/engine/main.py"};
        QTest::newRow("current folder elsewhere") << "App" << "work" << QStringList{};
        // The start is twelve folders deep. Ten steps cover l up to c, so b, a and the tree itself
        // must not be listed.
        QTest::newRow("ten folders per walk") << "a/b/c/d/e/f/g/h/i/j/k/l" << "a/b/c/d/e/f/g/h/i/j/k/l" << QStringList{};
    }

    void notFoundListsEveryPathTried()
    {
        QFETCH(QString, programDir);
        QFETCH(QString, current);
        QFETCH(QStringList, files);
        QTemporaryDir tree;
        auto at = [&](const QString &relative) { return QDir::cleanPath(tree.path() + QLatin1Char('/') + relative); };
        // Both start folders must exist, or mainPyUpwards would stop early and expect too few
        // paths.
        QVERIFY(QDir().mkpath(at(programDir)));
        QVERIFY(QDir().mkpath(at(current)));
        for (const QString &f : files) {
            QVERIFY(QDir().mkpath(QFileInfo(at(f)).path()));
            QFile file(at(f));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        // The order is part of the check: the packaged path, the walk from the program folder,
        // then the walk from the current folder.
        QStringList expected{at(programDir + QStringLiteral("/engine/tessaryn-engine"))};
        expected += mainPyUpwards(at(programDir), 10);
        // The same folder is not walked twice. Two different folders are both walked in full, so
        // parents they share, such as the tree root, are listed twice.
        if (at(current) != at(programDir))
            expected += mainPyUpwards(at(current), 10);

        // Caught by hand because the contents of the error are compared, not just its type.
        try {
            locateEngine(QProcessEnvironment(), at(programDir + QStringLiteral("/tessaryn")), at(current));
            QFAIL("an engine was found in an empty tree");
        } catch (const EngineNotFoundError &error) {
            QCOMPARE(error.tried(), expected);
            QCOMPARE(error.message(), QStringLiteral("Engine not found. Searched: ") + expected.join(QStringLiteral(", ")));
        }
    }

    // A set but unusable override must be reported, not passed over in favour of a search. A plain
    // command line is one such value: it has to be a JSON array of texts with at least one
    // element.
    void invalidOverrideIsAnError_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("not JSON") << "engine --dev";
        QTest::newRow("an object") << R"({"cmd": "engine"})";
        QTest::newRow("a number first") << R"([1, "engine"])";
        QTest::newRow("empty array") << "[]";
        // Every element is checked, not just the program name at the front.
        QTest::newRow("a later element that is no text") << R"(["engine", 2])";
    }

    void invalidOverrideIsAnError()
    {
        QFETCH(QString, value);
        QProcessEnvironment env;
        env.insert(QStringLiteral("TSY_ENGINE_CMD"), value);
        QVERIFY_THROWS_EXCEPTION(InvalidEngineCommandError, locateEngine(env, path("App/tessaryn"), path("App")));
    }

    void dataFolders_data()
    {
        QTest::addColumn<QStringList>("variables"); // NAME=value
        QTest::addColumn<QString>("expected");
        // TSY_DATA_DIR is taken literally: the trailing space stays and no folder name is added.
        // The other two sources get "/Tessaryn" appended.
        QTest::newRow("TSY_DATA_DIR as is") << QStringList{"TSY_DATA_DIR=/data/tsy ", "XDG_DATA_HOME=/xdg"} << "/data/tsy ";
        QTest::newRow("empty TSY_DATA_DIR falls through") << QStringList{"TSY_DATA_DIR=", "XDG_DATA_HOME=/xdg"} << "/xdg/Tessaryn";
        QTest::newRow("home fallback") << QStringList{"HOME=/home/ada"} << "/home/ada/.local/share/Tessaryn";
    }

    void dataFolders()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        // Splits at the first "=", so a value may contain more of them. "TSY_DATA_DIR=" becomes a
        // variable that is set but empty, which is the case the second row needs.
        for (const QString &v : variables)
            env.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        QCOMPARE(dataDirectory(env), expected);
        QCOMPARE(engineLogsDirectory(env), expected + QStringLiteral("/logs"));
    }
};

QTEST_GUILESS_MAIN(TestEngineLocator)
#include "tst_engine_locator.moc"
