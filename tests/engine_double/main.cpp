// The engine double as a program: speaks the engine's start protocol and
// serves the API through EngineDouble. Its options play every fault the
// supervisor must survive; see README.md.
#include "ai_store.h"
#include "auth_store.h"
#include "connectivity_store.h"
#include "engine_double.h"
#include "event_store.h"
#include "search_store.h"
#include "store_files.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QLocale>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QTimer>

#include <boost/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>

#include <unistd.h>

using namespace tsy::enginedouble;

namespace {

// Flushes after the line because standard output is fully buffered when it is a pipe; without the
// flush a PORT or STAGE line would sit in the buffer while the reader waits for it.
void printLine(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// `bytes` of output in one go, in lines of 100 bytes or as one line without a newline.
void flood(qint64 bytes, bool newlines)
{
    // One block of 64 KiB is filled once and written again and again, so a very large flood needs
    // no more memory than a small one. With newlines, the first is at index 100 and the next at
    // 201, which leaves 100 x's between them.
    std::string block(std::size_t(64 * 1024), 'x');
    if (newlines)
        for (std::size_t i = 100; i < block.size(); i += 101)
            block[i] = '\n';
    // The last round writes just what is left: 150000 bytes go out as 65536, 65536 and 18928. A
    // count of zero or less writes nothing. The writes run on the event loop's thread, so a reader
    // that does not drain the pipe holds up the HTTP answers as well.
    for (qint64 left = bytes; left > 0;) {
        const std::size_t n = std::size_t(std::min<qint64>(left, qint64(block.size())));
        std::fwrite(block.data(), 1, n, stdout);
        left -= qint64(n);
    }
    std::fflush(stdout);
}

// Accepts the URL-safe alphabet without padding, so a text ending in "=" is refused. An empty text
// is refused too, as the loop alone would let it pass.
bool isBase64Url(const QByteArray &text)
{
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return !text.isEmpty();
}

// What the launch looked like from here, without the secrets themselves.
void writeLaunchReport(const QString &path, const QList<QByteArray> &lines)
{
    // The two arrays run parallel to `lines`, one entry for each line received. The lengths are in
    // bytes and leave out the newline, which the reader thread has already taken off.
    boost::json::array lengths;
    boost::json::array alphabet;
    for (const QByteArray &line : lines) {
        lengths.push_back(line.size());
        alphabet.push_back(isBase64Url(line));
    }
    bool leaked = false;
    const QStringList arguments = QCoreApplication::arguments();
    const QStringList environment = QProcessEnvironment::systemEnvironment().toStringList();
    for (const QByteArray &line : lines) {
        const QString secret = QString::fromUtf8(line);
        // Every string contains the empty string, so an empty line would be reported as a leak if
        // it were not skipped.
        if (secret.isEmpty())
            continue;
        for (const QString &a : arguments)
            leaked = leaked || a.contains(secret);
        for (const QString &e : environment)
            leaked = leaked || e.contains(secret);
    }
    // The program's own name is left out of the listed arguments, though the search for the
    // secrets above covers it too.
    boost::json::array args;
    for (const QString &a : arguments.mid(1))
        args.push_back(boost::json::string(a.toStdString()));
    const auto env = QProcessEnvironment::systemEnvironment();
    // "distinct" needs exactly two lines, so a launch that sent one or three reports false even
    // when they differ. "eof" can be a constant because onEnd, which runs after the reading has
    // ended, is the only caller.
    boost::json::object report{
        {"lineLengths", std::move(lengths)},
        {"base64url", std::move(alphabet)},
        {"distinct", lines.size() == 2 && lines.at(0) != lines.at(1)},
        {"eof", true},
        {"arguments", std::move(args)},
        {"PYTHONUNBUFFERED", env.value(QStringLiteral("PYTHONUNBUFFERED")).toStdString()},
        {"PYTHONIOENCODING", env.value(QStringLiteral("PYTHONIOENCODING")).toStdString()},
        {"secretsInArgumentsOrEnvironment", leaked},
    };
    QFile file(path);
    // A file that cannot be opened gives no report and no message; the run goes on as usual.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QByteArray::fromStdString(boost::json::serialize(report)));
}

} // namespace

// Control passes through four stages: the options are parsed, faults that need no engine are armed
// or end the program, a thread feeds standard input to the event loop, and the second line
// received builds the engine and makes it listen. The lambdas capture the parser, the options and
// `lines` by reference, which works because these live in this frame for as long as app.exec()
// runs.
int main(int argc, char *argv[])
{
    // A GUI application for the PDF exports, on a platform that needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor loads the platform plugin, so the variable has to be set before it; later it
    // would have no effect.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in for the Tessaryn engine"));
    parser.addHelpOption();
    const QCommandLineOption parentPid(QStringLiteral("parent-pid"), QStringLiteral("Exit when this process is gone."), QStringLiteral("pid"));
    const QCommandLineOption exitCode(QStringLiteral("exit-code"), QStringLiteral("Exit with this code (at start, or after --exit-after)."), QStringLiteral("code"));
    const QCommandLineOption exitAfter(QStringLiteral("exit-after"), QStringLiteral("Milliseconds before --exit-code applies."), QStringLiteral("ms"));
    const QCommandLineOption alreadyRunning(QStringLiteral("already-running"), QStringLiteral("Exit with code 3 at start."));
    const QCommandLineOption noPort(QStringLiteral("no-port"), QStringLiteral("Never print the PORT line."));
    const QCommandLineOption portDelay(QStringLiteral("port-delay"), QStringLiteral("Milliseconds before the PORT line."), QStringLiteral("ms"));
    const QCommandLineOption portLine(QStringLiteral("port-line"), QStringLiteral("Print this line before the real PORT line."), QStringLiteral("line"));
    const QCommandLineOption portLineAfter(QStringLiteral("port-line-after"), QStringLiteral("Print this line just after the real PORT line."), QStringLiteral("line"));
    const QCommandLineOption portLineInstead(QStringLiteral("port-line-instead"), QStringLiteral("Print this line instead of the real PORT line."), QStringLiteral("line"));
    const QCommandLineOption noHealth(QStringLiteral("no-health"), QStringLiteral("Never answer /health."));
    const QCommandLineOption healthStatus(QStringLiteral("health-status"), QStringLiteral("The \"status\" of /health."), QStringLiteral("text"));
    const QCommandLineOption healthBody(QStringLiteral("health-body"), QStringLiteral("Answer /health with this body."), QStringLiteral("json"));
    const QCommandLineOption instanceId(QStringLiteral("instance-id"), QStringLiteral("Answer this instance_id instead of the nonce."), QStringLiteral("text"));
    const QCommandLineOption engineVersion(QStringLiteral("engine-version"), QStringLiteral("Answer this engine_version."), QStringLiteral("text"));
    const QCommandLineOption stageInterval(QStringLiteral("stage-interval"), QStringLiteral("Print a STAGE line every so many milliseconds."), QStringLiteral("ms"));
    const QCommandLineOption stageName(QStringLiteral("stage"), QStringLiteral("The stage name of those lines."), QStringLiteral("name"), QStringLiteral("warming"));
    const QCommandLineOption healthChunked(QStringLiteral("health-chunked"), QStringLiteral("Answer /health with Transfer-Encoding: chunked."));
    const QCommandLineOption ignoreShutdown(QStringLiteral("ignore-shutdown"), QStringLiteral("Answer the shutdown call but keep running."));
    const QCommandLineOption ignoreTerm(QStringLiteral("ignore-term"), QStringLiteral("Ignore the normal termination signal."));
    const QCommandLineOption profiles(QStringLiteral("profiles"), QStringLiteral("Seed this many profiles (user<n>@example.org, password password-<n>)."), QStringLiteral("count"));
    const QCommandLineOption profileLocale(QStringLiteral("profile-locale"), QStringLiteral("The language of the seeded profiles (\"en\" or \"fr\"; default: the system's, as the interface reads it)."), QStringLiteral("code"));
    const QCommandLineOption displayNameBytes(QStringLiteral("display-name-bytes"), QStringLiteral("Seed one more profile whose display name is this many bytes long."), QStringLiteral("bytes"));
    const QCommandLineOption floodBytes(QStringLiteral("flood-bytes"), QStringLiteral("After the PORT line, print this many bytes of output."), QStringLiteral("bytes"));
    const QCommandLineOption floodNewlines(QStringLiteral("flood-newlines"), QStringLiteral("Cut the flood into lines of 100 bytes (else it is one line)."));
    const QCommandLineOption malformedStatus(QStringLiteral("malformed-status"), QStringLiteral("Answer GET /auth/status with a JSON list."));
    const QCommandLineOption statusNeverAnswers(QStringLiteral("status-never-answers"), QStringLiteral("Never answer GET /auth/status."));
    const QCommandLineOption malformedProfiles(QStringLiteral("malformed-profiles"), QStringLiteral("Answer GET /auth/profiles with \"items\" that are not a list."));
    const QCommandLineOption malformedEvents(QStringLiteral("malformed-events"), QStringLiteral("Send a malformed event message every so many milliseconds."), QStringLiteral("ms"));
    const QCommandLineOption freezeAfter(QStringLiteral("freeze-after"), QStringLiteral("Stop itself (SIGSTOP) this many milliseconds after the PORT line."), QStringLiteral("ms"));
    const QCommandLineOption ignoreParent(QStringLiteral("ignore-parent"), QStringLiteral("Do not exit when the --parent-pid process is gone."));
    const QCommandLineOption requestLog(QStringLiteral("request-log"), QStringLiteral("Append each request as a JSON line to this file."), QStringLiteral("file"));
    const QCommandLineOption searchStep(QStringLiteral("search-step-ms"), QStringLiteral("Milliseconds between the steps of a search run (0: only the step control)."), QStringLiteral("ms"), QStringLiteral("700"));
    const QCommandLineOption launchReport(QStringLiteral("launch-report"), QStringLiteral("Write what the launch looked like to this file."), QStringLiteral("file"));
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Keep the profiles, settings, saved items and drafts in this folder across restarts."), QStringLiteral("folder"));
    const QCommandLineOption controlToken(QStringLiteral("control-token"), QStringLiteral("Accept this token on /__control too (not on /api/v1)."), QStringLiteral("text"));
    const QCommandLineOption portFile(QStringLiteral("port-file"), QStringLiteral("Write the port to this file once listening."), QStringLiteral("file"));
    const QCommandLineOption offline(QStringLiteral("offline"), QStringLiteral("Start offline: calls that need the network answer connection_required."));
    const QCommandLineOption aiConsent(QStringLiteral("ai-consent-required"), QStringLiteral("Interpreting a search with AI asks for consent first."));
    parser.addOptions({dataDir, controlToken, portFile, offline, aiConsent});
    parser.addOptions({parentPid, exitCode, exitAfter, alreadyRunning, noPort, portDelay, portLine, portLineAfter, portLineInstead, noHealth, healthStatus,
                       healthBody, healthChunked, instanceId, engineVersion, stageInterval, stageName, ignoreShutdown, ignoreTerm,
                       requestLog, searchStep, launchReport, profiles, profileLocale, displayNameBytes, floodBytes, floodNewlines, malformedStatus,
                       statusNeverAnswers, malformedProfiles, malformedEvents, freezeAfter, ignoreParent});
    // Ends the program by itself on --help or an unknown option, so an option missing from the
    // lists above stops the launch here.
    parser.process(app);

    // The exits at start come before standard input is read or a line is printed, so the launcher
    // sees nothing but the exit code.
    if (parser.isSet(alreadyRunning))
        return 3;
    if (parser.isSet(exitCode) && !parser.isSet(exitAfter))
        return parser.value(exitCode).toInt();
    // With --exit-code 7 --exit-after 500 the program starts normally and ends with 7 about half a
    // second later, whatever it is doing in the event loop. --exit-after without --exit-code does
    // nothing.
    if (parser.isSet(exitCode))
        QTimer::singleShot(parser.value(exitAfter).toInt(), &app, [&] { QCoreApplication::exit(parser.value(exitCode).toInt()); });
    // Only SIGTERM is ignored. SIGKILL cannot be, so a supervisor can still end the process that
    // way.
    if (parser.isSet(ignoreTerm))
        std::signal(SIGTERM, SIG_IGN);

    // Polls for the parent five times a second. Signal 0 delivers nothing and only tests whether
    // the process exists. The check for ESRCH matters: a failure with EPERM means that the process
    // is there but may not be signalled, which is no reason to exit.
    if (parser.isSet(parentPid) && !parser.isSet(ignoreParent)) {
        const pid_t parent = pid_t(parser.value(parentPid).toLongLong());
        auto *watch = new QTimer(&app);
        QObject::connect(watch, &QTimer::timeout, &app, [parent] {
            if (::kill(parent, 0) != 0 && errno == ESRCH)
                QCoreApplication::exit(0);
        });
        watch->start(200);
    }
    // These lines do not wait for the engine: they start one interval after the launch, even if
    // the token never arrives, and go on after the PORT line.
    if (parser.isSet(stageInterval)) {
        auto *stages = new QTimer(&app);
        int count = 0;
        // `count` is captured by value in a mutable lambda, since the local ends with this block
        // while the timer goes on. The copy in the lambda does the counting: "STAGE:warming step
        // 1", then "step 2".
        QObject::connect(stages, &QTimer::timeout, &app, [&, count]() mutable {
            printLine(QStringLiteral("STAGE:%1 step %2").arg(parser.value(stageName)).arg(++count));
        });
        stages->start(parser.value(stageInterval).toInt());
    }

    // Stays null until the second line has come. The application object is its parent and deletes
    // it.
    EngineDouble *engine = nullptr;
    QList<QByteArray> lines;
    // The first line is the token and the second the nonce. It runs on the event loop's thread, so
    // `lines` needs no lock.
    auto onLine = [&](const QByteArray &line) {
        lines << line;
        // The engine is built when the count is exactly 2, hence once. Further lines are only
        // kept, for the launch report.
        if (lines.size() != 2)
            return;
        engine = new EngineDouble(QString::fromUtf8(lines.at(0)), &app);
        HealthBehaviour &health = engine->data<HealthBehaviour>();
        health.nonce = QString::fromUtf8(lines.at(1));
        health.neverAnswer = parser.isSet(noHealth);
        health.ignoreShutdown = parser.isSet(ignoreShutdown);
        health.chunked = parser.isSet(healthChunked);
        // The options with a text are copied only when given, so the defaults of HealthBehaviour
        // stand otherwise. An option given with an empty text still counts as given.
        if (parser.isSet(healthStatus))
            health.status = parser.value(healthStatus);
        if (parser.isSet(healthBody))
            health.rawBody = parser.value(healthBody).toUtf8();
        if (parser.isSet(instanceId))
            health.instanceId = parser.value(instanceId);
        if (parser.isSet(engineVersion))
            health.version = parser.value(engineVersion);
        // Set before listen(), so that the first request is logged too.
        if (parser.isSet(requestLog))
            engine->setRequestLog(parser.value(requestLog));
        if (parser.isSet(controlToken))
            engine->setControlToken(parser.value(controlToken));
        // The stores have to be loaded before the seeding below, which looks at the profiles
        // already there. On failure the function returns without listening, so no PORT line is
        // printed before the program ends with 1.
        if (parser.isSet(dataDir)) {
            QString error;
            if (!keepStoresIn(*engine, parser.value(dataDir), &error)) {
                std::fprintf(stderr, "engine double: %s\n", qPrintable(error));
                QCoreApplication::exit(1);
                return;
            }
        }
        if (parser.isSet(offline))
            engine->data<ConnectivityDouble>().answer = ConnectivityDouble::offlineAnswer();
        if (parser.isSet(aiConsent))
            engine->data<SearchDouble>().setAiConsentRequired(true);
        engine->data<AiStore>().seedDemoUsage();
        AuthDouble &auth = engine->data<AuthDouble>();
        // Seeded profiles a kept folder already holds are not made twice.
        const auto known = [&auth](const QString &email) {
            return std::any_of(auth.profiles().begin(), auth.profiles().end(), [&](const AuthDouble::Profile &p) { return p.email == email; });
        };
        // A sign-in takes the account's language, so a seeded profile carries the language a
        // profile registered here would: the interface's default, the system's ("en" for an
        // English system, French for any other).
        const QString seededLocale = parser.isSet(profileLocale)
                                         ? parser.value(profileLocale)
                                         : (QLocale::system().language() == QLocale::English ? QStringLiteral("en") : QStringLiteral("fr"));
        // The language is set in a second step, on the profile that addProfile has just returned.
        const auto seed = [&](const QString &email, const QString &name, const QString &password) {
            auth.setLocaleOf(auth.addProfile(email, name, password), seededLocale);
        };
        for (int i = 1; i <= parser.value(profiles).toInt(); ++i)
            if (!known(QStringLiteral("user%1@example.org").arg(i)))
                seed(QStringLiteral("user%1@example.org").arg(i), QStringLiteral("Profile %1").arg(i), QStringLiteral("password-%1").arg(i));
        // The letter n takes one byte in UTF-8, so the number of characters equals the number of
        // bytes asked for.
        if (parser.isSet(displayNameBytes) && !known(QStringLiteral("long@example.org")))
            seed(QStringLiteral("long@example.org"), QString(parser.value(displayNameBytes).toInt(), QLatin1Char('n')),
                 QStringLiteral("long-password-1"));
        // The calls below take a number, and the largest int makes the fault last for any
        // realistic run.
        constexpr int always = std::numeric_limits<int>::max();
        if (parser.isSet(malformedStatus))
            auth.garbleNextStatus(always);
        if (parser.isSet(statusNeverAnswers))
            auth.holdNextStatus(always);
        if (parser.isSet(malformedProfiles))
            auth.breakNextProfiles(always);
        // Each tick sends two different faults: a text that is not valid JSON, then a valid object
        // without a "type". A client has to get past both its parser and its own checks.
        if (parser.isSet(malformedEvents)) {
            auto *garble = new QTimer(&app);
            QObject::connect(garble, &QTimer::timeout, engine, [engine] {
                eventHub(*engine).sendRaw(QStringLiteral("{\"type\": 7, \"data\": [}"));
                eventHub(*engine).sendRaw(QStringLiteral("{\"data\": {}}"));
            });
            garble->start(parser.value(malformedEvents).toInt());
        }
        // The option has a default of 700, so this is set on every run, not only when the option
        // is given.
        engine->data<SearchDouble>().setAutoStepMs(parser.value(searchStep).toInt());
        QObject::connect(engine, &EngineDouble::shutdownRequested, &app, [&app] {
            QTimer::singleShot(50, &app, [] { QCoreApplication::exit(0); }); // let the answer go out first
        });
        // Listening comes after all the set-up, so no request can meet a store that is half seeded
        // or a fault not yet armed.
        if (!engine->listen()) {
            std::fputs("engine double: cannot listen\n", stderr);
            QCoreApplication::exit(1);
            return;
        }
        const quint16 port = engine->port();
        // QSaveFile writes to a temporary file and renames it on commit, so a process that polls
        // for the file never reads half a number. It is written before the checks below, so the
        // port can be found even with --no-port or a long --port-delay.
        if (parser.isSet(portFile)) {
            QSaveFile file(parser.value(portFile));
            if (file.open(QIODevice::WriteOnly)) {
                file.write(QByteArray::number(port) + '\n');
                file.commit();
            }
        }
        // The engine is listening and answers by now; it is just not announced. The flood and the
        // freeze are skipped along with the PORT line.
        if (parser.isSet(noPort))
            return;
        // `port` is captured by value because it is a local of onLine, which has returned when the
        // timer fires. Without --port-delay the delay reads as 0 and this runs on the next turn of
        // the event loop.
        QTimer::singleShot(parser.value(portDelay).toInt(), &app, [&, port] {
            if (parser.isSet(portLine))
                printLine(parser.value(portLine));
            // Returning here also drops the line after, the flood and the freeze, which all follow
            // a real PORT line. A line from --port-line has already gone out and stays.
            if (parser.isSet(portLineInstead)) {
                printLine(parser.value(portLineInstead));
                return;
            }
            printLine(QStringLiteral("PORT:%1").arg(port));
            if (parser.isSet(portLineAfter))
                printLine(parser.value(portLineAfter));
            // Follows the PORT line in the same callback, so a reader may get both in one chunk
            // and has to split them itself.
            if (parser.isSet(floodBytes))
                flood(parser.value(floodBytes).toLongLong(), parser.isSet(floodNewlines));
            // The time counts from the end of the flood, if there is one. SIGSTOP cannot be
            // caught: the process stays alive with its port open but answers nothing until it is
            // continued or killed.
            if (parser.isSet(freezeAfter))
                QTimer::singleShot(parser.value(freezeAfter).toInt(), &app, [] { ::raise(SIGSTOP); });
        });
    };
    // Runs after the last onLine, so `lines` is complete here. The report is written even for a
    // launch with too few lines, before the exit with 2. With two lines or more, the end of the
    // input does not stop the engine.
    auto onEnd = [&] {
        if (parser.isSet(launchReport))
            writeLaunchReport(parser.value(launchReport), lines);
        if (lines.size() < 2) {
            std::fputs("engine double: expected the token and the nonce on standard input\n", stderr);
            QCoreApplication::exit(2);
        }
    };

    // Standard input is read on a thread of its own; each line is handed to the event loop.
    std::thread([&app, onLine, onEnd] {
        // Holds the start of a line across reads, as a read may end anywhere: "abc\nde" followed
        // by "f\n" gives the lines "abc" and "def".
        std::string pending;
        char buffer[256];
        for (;;) {
            // Blocks until input comes, which is why it cannot run on the event loop's thread.
            // Zero means the end of the input and a negative number an error; both end the loop
            // and lead to onEnd.
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    QByteArray line = QByteArray::fromStdString(pending);
                    // The queued call runs on the thread of `app`, in the order of posting. Lines
                    // posted before app.exec() starts wait for it. An empty line is handed over
                    // too and counts as one of the two.
                    QMetaObject::invokeMethod(&app, [onLine, line] { onLine(line); }, Qt::QueuedConnection);
                    pending.clear();
                } else {
                    pending += buffer[i];
                }
            }
        }
        // A last line without a newline counts as well, so a launcher may close the pipe right
        // after the nonce.
        if (!pending.empty()) {
            QByteArray line = QByteArray::fromStdString(pending);
            QMetaObject::invokeMethod(&app, [onLine, line] { onLine(line); }, Qt::QueuedConnection);
        }
        // Posted last, so it runs after every line. The thread is detached because it may still be
        // blocked in read() when the program ends; joining it would wait for the launcher to close
        // the pipe.
        QMetaObject::invokeMethod(&app, onEnd, Qt::QueuedConnection);
    }).detach();

    return app.exec();
}
