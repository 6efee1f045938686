/*
 * Checks that preferences survive the way between a JSON file, the settings state and the widgets
 * that show it. Most tests build a Fixture, read the state through settingsProvider, change it
 * through the store and compare the file on disk. Some open a PreferencesStore on a path directly,
 * to prepare a file or to stand for another start. The interface language belongs to the whole
 * process, so init() resets it before a test runs. Failures are observed from outside, in the
 * captured log or in a snackbar on a real window.
 */
#include "platform/text/text.h"
#include "kit/settings/language_picker.h"
#include "kit/dialogs/dialogs.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tsy;
using namespace tsy::kit;

namespace {

// A container whose preferences file and system language are the test's.
struct Fixture {
    // Both overrides are in place before a test can read a provider, so the settings are built
    // from the test's folder and language.
    explicit Fixture(const QString &systemLanguage = QStringLiteral("fr"), const QByteArray &fileContent = {})
    {
        file = dir.filePath(QStringLiteral("preferences.json"));
        // A null array, the default, means no file at all; an empty array that is not null would
        // create an empty file.
        if (!fileContent.isNull()) {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(fileContent);
        }
        container.overrideWithValue(preferencesFileProvider, file);
        container.overrideWithValue(systemLanguageProvider, systemLanguage);
    }
    // Reads the disk anew on each call, so it shows what was really written and not the state in
    // memory. A missing or malformed file gives an empty object.
    QJsonObject stored() const
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    AppSettings settings() { return container.read(settingsProvider); }
    std::shared_ptr<SettingsStore> store() { return container.notifier(settingsProvider); }

    // Declared before the container, so destroyed after it: the folder still exists while the
    // store goes away.
    QTemporaryDir dir;
    QString file;
    cells::Container container;
};

} // namespace

// A slot ending in _data fills the rows for the slot of the same name. QFETCH finds a column by
// its name and needs the type given to addColumn.
class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each data row too, so a row that stopped early while the language was English
    // does not hand it on to the next.
    void init() { text::Localization::instance().setLanguage(text::Language::French); }

    // Only "en" and "fr" pass through as they are; another system language, such as "de", ends as
    // "fr".
    void emptyStoreGivesDefaults_data()
    {
        QTest::addColumn<QString>("systemLanguage");
        QTest::addColumn<QString>("effective");
        QTest::newRow("english system") << "en" << "en";
        QTest::newRow("french system") << "fr" << "fr";
        QTest::newRow("german system") << "de" << "fr";
        QTest::newRow("spanish system") << "es" << "fr";
        QTest::newRow("arabic system") << "ar" << "fr";
    }
    void emptyStoreGivesDefaults()
    {
        QFETCH(QString, systemLanguage);
        QFETCH(QString, effective);
        Fixture f(systemLanguage);
        const AppSettings s = f.settings();
        // The stored choice stays empty even though an effective language is found: the system
        // language is never taken for a choice of the user.
        QCOMPARE(s.locale, std::nullopt);
        QCOMPARE(s.themeMode, ThemeMode::system);
        QCOMPARE(s.lastProfile, std::nullopt);
        QCOMPARE(s.sidebarCollapsed, false);
        QCOMPARE(s.closeToTray, true);
        QCOMPARE(f.container.read(effectiveLocaleProvider), effective);
        QVERIFY(!QFile::exists(f.file)); // reading never writes
    }

    // Names match exactly, so "Dark" leaves the theme at system. A stored string counts as a
    // choice even when unsupported: "en-GB" gives French on an English system. The number 42 is no
    // string, so it counts as no choice and the system's "en" applies.
    void storedValues_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("systemLanguage");
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("effective");
        QTest::newRow("Dark in other case") << QByteArray(R"({"theme":"Dark"})") << "en" << int(ThemeMode::system) << "en";
        QTest::newRow("unknown theme") << QByteArray(R"({"theme":"sepia"})") << "en" << int(ThemeMode::system) << "en";
        QTest::newRow("dark") << QByteArray(R"({"theme":"dark"})") << "en" << int(ThemeMode::dark) << "en";
        QTest::newRow("light") << QByteArray(R"({"theme":"light"})") << "en" << int(ThemeMode::light) << "en";
        QTest::newRow("en on a french system") << QByteArray(R"({"locale":"en"})") << "fr" << int(ThemeMode::system) << "en";
        QTest::newRow("en-GB is french") << QByteArray(R"({"locale":"en-GB"})") << "en" << int(ThemeMode::system) << "fr";
        QTest::newRow("de stored") << QByteArray(R"({"locale":"de"})") << "en" << int(ThemeMode::system) << "fr";
        QTest::newRow("mistyped locale falls back alone")
            << QByteArray(R"({"locale":42,"theme":"dark"})") << "en" << int(ThemeMode::dark) << "en";
    }
    void storedValues()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, systemLanguage);
        QFETCH(int, theme);
        QFETCH(QString, effective);
        Fixture f(systemLanguage, json);
        QCOMPARE(int(f.settings().themeMode), theme);
        QCOMPARE(f.container.read(effectiveLocaleProvider), effective);
    }

    // The theme 7 and the sidebar's "yes" have the wrong type and give their defaults, without
    // spoiling their neighbours. close_to_tray is false here because its default is true, which
    // proves that it was read.
    void eachKeyIsReadOnItsOwn()
    {
        Fixture f(QStringLiteral("fr"),
                  R"({"locale":"en","theme":7,"last_profile":"p1","sidebar_collapsed":"yes","close_to_tray":false})");
        const AppSettings s = f.settings();
        QCOMPARE(s.locale, QStringLiteral("en"));
        QCOMPARE(s.themeMode, ThemeMode::system);
        QCOMPARE(s.lastProfile, QStringLiteral("p1"));
        QCOMPARE(s.sidebarCollapsed, false);
        QCOMPARE(s.closeToTray, false);
    }

    void malformedFileGivesDefaultsAndIsReplacedOnWrite()
    {
        Fixture f(QStringLiteral("fr"), "{not json");
        QCOMPARE(f.settings(), AppSettings{});
        f.store()->setThemeMode(ThemeMode::dark);
        // stored() gives an empty object for a malformed file, so finding "dark" shows that the
        // whole file is valid JSON again.
        QCOMPARE(f.stored().value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    }

    void settersChangeStateAndFile()
    {
        Fixture f;
        int changes = 0;
        auto sub = f.container.listen(settingsProvider, [&](const AppSettings &) { ++changes; });
        f.store()->setLocale(QStringLiteral("en"));
        f.store()->setThemeMode(ThemeMode::light);
        f.store()->setLastProfile(QStringLiteral("prof-7"));
        f.store()->setCloseToTray(false);
        // One call for each setter and none for subscribing, which would have made five. Each
        // value set differs from its default, so each is a real change.
        QCOMPARE(changes, 4);
        const QJsonObject o = f.stored();
        QCOMPARE(o.value(QStringLiteral("locale")).toString(), QStringLiteral("en"));
        QCOMPARE(o.value(QStringLiteral("theme")).toString(), QStringLiteral("light"));
        QCOMPARE(o.value(QStringLiteral("last_profile")).toString(), QStringLiteral("prof-7"));
        // Compared as a JSON value, since toBool() would also give false for a missing key.
        QCOMPARE(o.value(QStringLiteral("close_to_tray")), QJsonValue(false));

        // A second container reads what the first wrote.
        cells::Container again;
        again.overrideWithValue(preferencesFileProvider, f.file);
        QCOMPARE(again.read(settingsProvider), f.settings());
    }

    void toggleSidebarTwiceReturnsAndStoresTheFirstValue()
    {
        Fixture f;
        f.store()->toggleSidebarCollapsed();
        QCOMPARE(f.settings().sidebarCollapsed, true);
        QCOMPARE(f.stored().value(QStringLiteral("sidebar_collapsed")), QJsonValue(true));
        f.store()->toggleSidebarCollapsed();
        QCOMPARE(f.settings().sidebarCollapsed, false);
        // The default is written out as an explicit false; the key is not dropped.
        QCOMPARE(f.stored().value(QStringLiteral("sidebar_collapsed")), QJsonValue(false));
    }

    void copyNeverClearsOptionalFields()
    {
        AppSettings s;
        s.locale = QStringLiteral("en");
        s.lastProfile = QStringLiteral("p");
        // An empty argument means "leave as it is", so the {} keeps "en". The price is that this
        // function cannot set a locale back to none.
        const AppSettings c = copyAppSettings(s, {}, ThemeMode::dark);
        QCOMPARE(c.locale, QStringLiteral("en"));
        QCOMPARE(c.lastProfile, QStringLiteral("p"));
        QCOMPARE(c.themeMode, ThemeMode::dark);
    }

    void failedWriteIsLoggedAndKeepsTheNewState()
    {
        // No content is given, so the path is still free to become a folder. Unlike a file
        // permission, a folder in the way stops root too.
        Fixture f;
        // A folder where the file should be: the write cannot succeed.
        QDir().mkpath(f.file);
        testing::LogCapture logs;
        f.store()->setLocale(QStringLiteral("en"));
        QCOMPARE(f.settings().locale, QStringLiteral("en"));
        QCOMPARE(logs.messages(QStringLiteral("preferences not saved")).size(), 1);
    }

    void malformedFileIsKeptOnceBesideIt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not json") << QByteArray("{not json") << "at offset";
        QTest::newRow("top-level array") << QByteArray("[1, 2]") << "the top level is an array";
    }
    void malformedFileIsKeptOnceBesideIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, logged);
        // Capturing starts before the fixture exists, so that no message about reading the file is
        // missed.
        testing::LogCapture logs;
        Fixture f(QStringLiteral("fr"), content);
        QCOMPARE(f.settings(), AppSettings{});
        QFile copy(f.file + QStringLiteral(".corrupt"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), content);
        QCOMPARE(logs.messages(logged).size(), 1);
        // This is Qt's text for a parse that succeeded. The array row is valid JSON, so its
        // message must name the wrong shape and not quote the parser.
        QCOMPARE(logs.messages(QStringLiteral("no error occurred")).size(), 0);
        QCOMPARE(logs.messages(f.file + QStringLiteral(".corrupt")).size(), 1); // says where

        // A second malformed start keeps the first copy.
        QFile(f.file).remove();
        QFile again(f.file);
        QVERIFY(again.open(QIODevice::WriteOnly));
        again.write("{other");
        again.close();
        // A new store on the same path stands for the next start; "{other" must not take the place
        // of the copy already kept.
        kit::PreferencesStore second(f.file);
        copy.seek(0);
        QCOMPARE(copy.readAll(), content);
    }

    // A data folder on a small file system of the test's own: full, or read-only.
    void failedWriteLeavesThePreviousFileWholeAndTellsOnce_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("full disk") << "full";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("file replaced by a folder") << "folder";
    }
    // A first store writes a good file, then the fault is brought in, then a second store fails to
    // write. The order matters: the fault has to come after the good file, or there would be
    // nothing to preserve.
    void failedWriteLeavesThePreviousFileWholeAndTellsOnce()
    {
        QFETCH(QString, fault);
        QTemporaryDir outer;
        const QString mountPoint = outer.filePath(QStringLiteral("data"));
        QDir().mkpath(mountPoint);
        // The folder fault needs no mount, so that row runs without root while the other two may
        // be skipped.
        const bool needsMount = fault != QStringLiteral("folder");
        if (needsMount && QProcess::execute(QStringLiteral("mount"),
                                            {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                             QStringLiteral("size=16k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
            QSKIP("cannot mount a small file system here (needs root)");
        // Declared after the temporary folder, so it unmounts before that folder is removed, also
        // when a failed check returns early.
        const auto unmount = qScopeGuard([&] {
            if (needsMount)
                QProcess::execute(QStringLiteral("umount"), {mountPoint});
        });
        const QString file = QDir(mountPoint).filePath(QStringLiteral("preferences.json"));
        {
            kit::PreferencesStore first(file);
            QVERIFY(first.setString(QStringLiteral("theme"), QStringLiteral("dark")));
        }
        QFile before(file);
        QVERIFY(before.open(QIODevice::ReadOnly));
        const QByteArray previous = before.readAll();
        before.close();

        if (fault == QStringLiteral("full")) {
            QFile filler(QDir(mountPoint).filePath(QStringLiteral("filler")));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(1024, 'x');
            // write() alone may only fill QFile's buffer; flush() hands the block to the file
            // system and so reports when it is full.
            while (filler.write(block) == block.size() && filler.flush()) {
            }
        } else if (fault == QStringLiteral("read-only")) {
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), mountPoint}), 0);
        }

        // The store is given no window, yet its snackbar is expected on this one, so the window is
        // shown and activated before the failing write.
        QWidget window;
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        cells::Container container;
        // In the folder row the path that fails is p.json, beside the good file, which is why the
        // last comparison leaves that row out.
        const QString prefs = fault == QStringLiteral("folder") ? QDir(mountPoint).filePath(QStringLiteral("p.json")) : file;
        if (fault == QStringLiteral("folder"))
            QDir().mkpath(prefs);
        container.overrideWithValue(preferencesFileProvider, prefs);
        container.overrideWithValue(systemLanguageProvider, QStringLiteral("en"));
        text::Localization::instance().setLanguage(text::Language::English);
        auto store = container.notifier(settingsProvider);
        // A long value, so that a full disk cannot take it.
        store->setLastProfile(QString(4096, QLatin1Char('p')));
        QCOMPARE(container.read(settingsProvider).lastProfile, QString(4096, QLatin1Char('p'))); // kept in memory
        QVERIFY(store->writeFailureShown());
        auto *snackbar = kit::Snackbar::shownIn(&window);
        QVERIFY(snackbar);
        QCOMPARE(snackbar->kind(), kit::Snackbar::Kind::Error);
        QVERIFY(snackbar->text().startsWith(QStringLiteral("Your settings cannot be saved")));

        // Told once: the next failure shows nothing new.
        snackbar->deleteLater();
        // deleteLater() needs the event loop, which QTRY_VERIFY runs. Otherwise the old snackbar
        // could be mistaken for a new one below.
        QTRY_VERIFY(!kit::Snackbar::shownIn(&window));
        store->setThemeMode(ThemeMode::light);
        // The first snackbar was found right after its failing call, without waiting, so looking
        // at once is enough here too.
        QVERIFY(!kit::Snackbar::shownIn(&window));

        if (fault != QStringLiteral("folder")) {
            QFile after(file);
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), previous); // byte for byte
            QCOMPARE(QDir(mountPoint).entryList({QStringLiteral("preferences.json*")}, QDir::Files),
                     QStringList{QStringLiteral("preferences.json")}); // no temporary left behind
        }
        text::Localization::instance().setLanguage(text::Language::French);
    }

    // Here "de" is an error, whereas effectiveLocaleProvider turns it into "fr": callers must pass
    // a language that is already settled.
    void localizationsForLocaleRejectsOthers()
    {
        QCOMPARE(localizationsForLocale(QStringLiteral("en")).language, text::Language::English);
        QCOMPARE(localizationsForLocale(QStringLiteral("fr")).language, text::Language::French);
        try {
            localizationsForLocale(QStringLiteral("de"));
            QFAIL("no error");
        } catch (const std::exception &e) {
            QVERIFY(QString::fromUtf8(e.what()).startsWith(
                QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"de\"")));
        }
    }

    void pickerWritesTheChoiceAndSwitchesTheLanguage()
    {
        // With a German system and nothing stored, French is the effective language, so its button
        // starts checked.
        Fixture f(QStringLiteral("de"));
        auto follow = followEffectiveLocale(f.container);
        LanguagePicker picker(f.container);
        QCOMPARE(picker.label()->text(), QStringLiteral("Langue"));
        QVERIFY(picker.frenchButton()->isChecked());
        QVERIFY(!picker.englishButton()->isChecked());

        // The click is followed by no wait: the file, the label, the buttons and the shared
        // language must all have changed by the time it returns.
        QTest::mouseClick(picker.englishButton(), Qt::LeftButton);
        QCOMPARE(f.stored().value(QStringLiteral("locale")).toString(), QStringLiteral("en"));
        QCOMPARE(picker.label()->text(), QStringLiteral("Language"));
        QVERIFY(picker.englishButton()->isChecked());
        QVERIFY(!picker.frenchButton()->isChecked());
        QCOMPARE(text::Localization::instance().language(), text::Language::English);
    }

    void toolkitLabelsFollowTheLanguage()
    {
        // Without this file translate() would return the English source text, and "Annuler" could
        // never appear.
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_fr.qm")))
            QSKIP("Qt's French translation is not installed");
        // Looks the text up on each call, because the answer depends on the translations installed
        // at that moment.
        const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
        Fixture f(QStringLiteral("de"));
        auto follow = followEffectiveLocale(f.container);
        QCOMPARE(cancel(), QStringLiteral("Annuler"));
        // The file dialogs too (the deps script installs Qt's translations).
        QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QLatin1String("File &name:"));
        f.container.notifier(settingsProvider)->setLocale(QStringLiteral("en"));
        QCOMPARE(cancel(), QStringLiteral("Cancel"));
        // Going back to French shows that passing through English does not keep the translation
        // from returning.
        f.container.notifier(settingsProvider)->setLocale(QStringLiteral("fr"));
        QCOMPARE(cancel(), QStringLiteral("Annuler"));
    }
};

// Gives the tests a QApplication, which the widgets need.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
