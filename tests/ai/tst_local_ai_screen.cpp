// The local AI page against the engine double over loopback HTTP: the built-in cloud AI card
// (unavailable, the consent, a refused change), the runtime's state and its guide, the
// catalogue cards, downloads followed on a short timer to their end, a model chosen and a
// model deleted.
#include "ai/builtin_ai_quota_card.h"
#include "ai/builtin_cloud_ai_card.h"
#include "ai/local_ai_engine_panel.h"
#include "ai/local_ai_screen.h"
#include "ai/local_runtime_status_card.h"
#include "ai/model_catalog_card.h"
#include "kit/widgets/chip.h"
#include "ai/model_jobs.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include "ai_store.h"
#include "double_control.h"
#include "screen_fixture.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

using namespace tsy;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Shows the local AI screen alone in a window, with no navigation. The window is declared before
// the screen pointer and so exists when the constructor passes it on as parent, which also makes
// it the screen's owner. A Page is created after the fixture whose container it uses, so it is
// destroyed first.
struct Page {
    QWidget window;
    ai::LocalAiScreen *screen;
    // The interval is the pause between two looks at a running download, kept to some tens of
    // milliseconds so that a test can follow one to its end. The window is really shown because
    // isVisible() is false for widgets in a window that is not.
    explicit Page(testing::ScreenFixture &f, std::chrono::milliseconds interval = 40ms)
        : screen(new ai::LocalAiScreen(*f.container, interval, &window))
    {
        window.resize(1100, 1400);
        window.show();
    }
    ai::LocalAiEnginePanel *panel() const { return screen->enginePanel(); }
    ai::BuiltinCloudAiCard *builtin() const { return screen->builtinCard(); }
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(&window); }
};

// Called before the Page is built, so that the screen's first read already sees the state
// described by the JSON.
void local(testing::ScreenFixture &f, const char *body) { testing::doubleControl(*f.server, QStringLiteral("ai/local"), body); }

// Has to be called before the click that opens the dialog. The question is copied out before the
// confirm button is pressed, as the dialog closes with it. It is recognised by its first words,
// "Do you", among the dialog's labels, and the string behind message must live until then.
void confirmNext(testing::ScreenFixture &f, QString *message = nullptr)
{
    f.answerNextDialog([message](QDialog *d) {
        auto *confirm = qobject_cast<kit::ConfirmDialog *>(d);
        QVERIFY(confirm);
        if (message)
            for (auto *label : confirm->findChildren<QLabel *>())
                if (label->text().startsWith(QStringLiteral("Do you")))
                    *message = label->text();
        confirm->confirmButton()->click();
    });
}

} // namespace

class TestLocalAiScreen : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test and each row. The texts are compared in English, so the
    // language is fixed here, and a snackbar stays for 60 seconds so that it cannot vanish before
    // a slow check has read it.
    void init()
    {
        text::Localization::instance().setLanguage(text::Language::English);
        kit::Snackbar::setDuration(60s);
    }

    // Not in this build: the text alone, whatever else the engine says.
    void builtinUnavailable()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // The answer contradicts itself on purpose: enabled is true while available is false. The
        // switch, the consent button and the quota must all be absent, so available decides first.
        testing::doubleControl(*f.server, QStringLiteral("ai/builtin"), R"({"available":false,"enabled":true})");
        Page page(f);
        QTRY_VERIFY(page.builtin()->unavailableLabel());
        QCOMPARE(page.builtin()->unavailableLabel()->text(),
                 QStringLiteral("No built-in AI credentials in this build. Use personal keys or a local model."));
        QVERIFY(!page.builtin()->enabledSwitch());
        QVERIFY(!page.builtin()->consentButton());
        QVERIFY(!page.builtin()->quotaCard());
    }

    // A right-to-left override in one provider's name reversed every later name on the card:
    // each name is isolated, so the later ones are drawn in their own order, and an unreadable
    // provider is said as such instead of failing the card.
    void builtinNamesKeepTheirOrder_data()
    {
        // The label is JSON text, quotes included, which the test parses. The first row is a
        // string with a right-to-left override in the middle; the second is the number 12, which
        // is not a string and so cannot be read as a name.
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<bool>("shown");
        QTest::newRow("override") << QByteArray("\"Google\u202eGemini\"") << true;
        QTest::newRow("unreadable") << QByteArray("12") << false;
    }
    void builtinNamesKeepTheirOrder()
    {
        QFETCH(QByteArray, label);
        QFETCH(bool, shown);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // Replaces the label of the first provider in the double's answer. The names after it stay
        // as they were, and they are the ones checked below, since an override left open would
        // affect the text that follows it.
        f.server->setSpoil("GET", QStringLiteral("/api/v1/ai/builtin"),
                           {.list = "/providers", .index = 0, .set = {{"label", bj::parse(label.toStdString())}}, .count = 100});
        Page page(f);
        QTRY_VERIFY(page.builtin()->findChild<kit::ListRow *>());
        QLabel *line = page.builtin()->findChild<kit::ListRow *>()->subtitleLabel();
        QVERIFY(line);
        const QString text = line->text();
        for (const QString &later : {QStringLiteral("Groq"), QStringLiteral("ollama_cloud")}) {
            QVERIFY2(text.contains(later), qPrintable(text));
            // Where each character is drawn on the line, as the label lays it out.
            QTextLayout layout(text, line->font());
            layout.beginLayout();
            QTextLine row = layout.createLine();
            // The line is made far wider than the text so that everything is laid out on one line.
            // Positions on different lines could not be compared.
            row.setLineWidth(100000);
            layout.endLayout();
            const qsizetype start = text.indexOf(later);
            // Within a name each character must start to the right of the one before it. Under an
            // open override the positions would fall instead of rise. The loop starts at the
            // second character, so i - 1 never leaves the name.
            for (qsizetype i = start + 1; i < start + later.size(); ++i)
                QVERIFY2(row.cursorToX(int(i)) > row.cursorToX(int(i - 1)), qPrintable(later));
        }
        // The message must appear in the unreadable row and must not appear in the other one. Both
        // rows still show the later names, so one bad entry costs its own name and nothing more.
        QCOMPARE(text.contains(QStringLiteral("This item could not be read.")), !shown);
    }

    // Enable posts the three purposes, then the status is read again; a refusal is the
    // snackbar and nothing is read again.
    void builtinConsent_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("given") << false;
        QTest::newRow("refused") << true;
    }
    void builtinConsent()
    {
        QFETCH(bool, refused);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        Page page(f);
        QTRY_VERIFY(page.builtin()->consentButton());
        QCOMPARE(page.builtin()->consentButton()->text(), QStringLiteral("Enable built-in cloud AI"));
        QCOMPARE(testing::shownText(page.builtin()->findChild<kit::ListRow *>()->subtitle()), QStringLiteral("Google Gemini · Groq · ollama_cloud"));
        QVERIFY(page.builtin()->quotaCard());
        if (refused)
            testing::failNext(*f.server, QStringLiteral("POST"), QStringLiteral("/api/v1/ai/builtin/consents"), 500,
                              QStringLiteral("internal_error"));
        // The reads made while the page loaded are counted first, so the checks below speak of the
        // reads the click caused and not of a fixed total.
        const int reads = f.count("GET", QStringLiteral("/ai/builtin"));
        page.builtin()->consentButton()->click();
        QTRY_COMPARE(f.count("POST", QStringLiteral("/ai/builtin/consents")), 1);
        QCOMPARE(bj::serialize(f.bodies("POST", QStringLiteral("/ai/builtin/consents")).at(0)),
                 R"({"purposes":["ai_remote_processing","profile_to_ai","cv_parsing_ai"]})");
        if (refused) {
            QTRY_VERIFY(page.snackbar() && page.snackbar()->kind() == kit::Snackbar::Kind::Error);
            // A read that must not happen leaves nothing to wait for. The pause gives a wrong one
            // 100 ms to reach the double before the count is compared.
            QTest::qWait(100);
            QCOMPARE(f.count("GET", QStringLiteral("/ai/builtin")), reads);
            return;
        }
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/builtin")), reads + 1);
        // The same button serves both directions. Its changed text shows that the second read
        // arrived and was taken over by the card.
        QTRY_COMPARE(page.builtin()->consentButton()->text(), QStringLiteral("Revoke consent"));
    }

    void runtime_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("guide"); // -1 none, 0 disabled, 1 enabled
        QTest::addColumn<bool>("actions"); // Download and delete enabled
        QTest::newRow("running") << QByteArray(R"({"runtime":"running","version":"0.5.7"})") << "Running (Ollama 0.5.7)" << -1 << true;
        QTest::newRow("stopped: the guide") << QByteArray(R"({"runtime":"stopped"})")
                                            << "Ollama is installed but not currently running." << 1 << false;
        // An install_url with the file scheme does not make the guide disappear: the button is
        // there but disabled, which the column guide writes as 0. The stopped row gives no
        // install_url at all and still expects a guide that can be opened.
        QTest::newRow("not detected, a guide that is no web address")
            << QByteArray("{\"runtime\":\"\",\"install_url\":\"file:/" "//etc/passwd\"}") << "Ollama was not detected on this machine."
            << 0 << false;
    }
    void runtime()
    {
        QFETCH(QByteArray, state);
        QFETCH(QString, text);
        QFETCH(int, guide);
        QFETCH(bool, actions);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        local(f, state.constData());
        Page page(f);
        QTRY_VERIFY(page.panel()->runtimeCard());
        QCOMPARE(page.panel()->runtimeCard()->text(), text);
        QPushButton *button = page.panel()->runtimeCard()->guideButton();
        // Folds three cases into one number: no button is -1, otherwise the enabled state becomes
        // 0 or 1.
        QCOMPARE(button ? int(button->isEnabled()) : -1, guide);
        if (button && guide == 1) {
            button->click();
            // The fixture's opener keeps a list of what it was asked to open, so the click can be
            // checked by its length.
            QCOMPARE(f.urlOpener->opened.size(), 1);
        }
        // A model to download and an installed one to delete are checked together, since both need
        // the runtime to be running.
        QCOMPARE(page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))->downloadButton()->isEnabled(), actions);
        QCOMPARE(page.panel()->deleteButton(QStringLiteral("qwen2.5:7b"))->isEnabled(), actions);
        // Does not fit: never offered, running or not.
        QVERIFY(!page.panel()->catalogCard(QStringLiteral("mixtral:8x22b"))->downloadButton()->isEnabled());
        QVERIFY(page.panel()->catalogCard(QStringLiteral("mixtral:8x22b"))->diskChip());
        QCOMPARE(page.panel()->findChild<QLabel *>(QStringLiteral("localAiRam"))->text(), QStringLiteral("RAM: 16 GB"));
    }

    // The catalogue's chips only tell something: a reader finds their words as plain text,
    // with no press action, not as push buttons that do nothing.
    void catalogChipsArePlainText()
    {
        // The flags are chosen so that the four chips exist at once: too little memory, too little
        // disk space, already installed and recommended.
        ai::CatalogModel entry = ai::readCatalogModel(
            bj::parse(R"({"name":"x","family":"X","fits_ram":false,"ram_gb":48,"fits_disk":false,"installed":true,
                          "recommended":true,"size_gb":4.7})").as_object());
        QWidget window;
        auto *card = new ai::ModelCatalogCard(entry, std::nullopt, true, [] {}, [](const ai::ModelJob &) {}, &window);
        window.show();
        QStringList names;
        for (kit::Chip *chip : {card->ramChip(), card->diskChip(), card->installedChip(), card->recommendedChip()}) {
            QVERIFY(chip);
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(chip);
            QVERIFY(node);
            QCOMPARE(node->role(), QAccessible::StaticText);
            QVERIFY(!node->state().focusable);
            // Either there is no action interface at all or it offers no actions. In both cases a
            // screen reader has nothing to press.
            QVERIFY(!node->actionInterface() || node->actionInterface()->actionNames().isEmpty());
            names << node->text(QAccessible::Name);
        }
        // The first three names are compared word for word. The recommended chip goes through the
        // same checks of role, focus and actions above, but its wording is left open.
        QCOMPARE(names.mid(0, 3), (QStringList{"Min RAM: 48 GB", "Insufficient disk space", "Already installed"}));
    }

    void catalogCard_data()
    {
        QTest::addColumn<QByteArray>("job");
        QTest::addColumn<bool>("determinate");
        QTest::addColumn<QString>("progress");
        QTest::addColumn<QString>("failed"); // empty: hidden
        // In the running rows determinate tells whether a percentage is known: with 42 the bar has
        // a range and the label reads "42 %", without one the label falls back to the status text.
        // The failed row never uses determinate and progress, because the test reads them just for
        // a running job.
        QTest::newRow("42 %") << QByteArray(R"({"id":"j","model":"x","state":"running","percent":42})") << true << "42 %" << "";
        QTest::newRow("a status without a percent")
            << QByteArray(R"({"id":"j","model":"x","state":"running","status":"verifying sha256 digest"})") << false
            << "verifying sha256 digest" << "";
        QTest::newRow("failed") << QByteArray(R"({"id":"j","model":"x","state":"failed","error":"disk full"})") << true << ""
                                << "Download failed: disk full";
    }
    void catalogCard()
    {
        QFETCH(QByteArray, job);
        QFETCH(bool, determinate);
        QFETCH(QString, progress);
        QFETCH(QString, failed);
        const ai::ModelJob j = ai::readModelJob(bj::parse(job.toStdString()).as_object());
        ai::CatalogModel entry = ai::readCatalogModel(
            bj::parse(R"({"name":"x","family":"X","fits_ram":true,"fits_disk":true,"size_gb":4.7,"licence":"MIT"})").as_object());
        QWidget window;
        int cancelled = 0;
        auto *card = new ai::ModelCatalogCard(entry, j, true, [] {}, [&cancelled](const ai::ModelJob &) { ++cancelled; }, &window);
        window.show();
        // A running job swaps the download button for the progress bar and the cancel button, so
        // the three are checked against the one state. After a failure the download button is back
        // and the download can be tried again.
        QCOMPARE(card->progressBar()->isVisible(), j.running());
        QCOMPARE(card->cancelButton()->isVisible(), j.running());
        QCOMPARE(card->downloadButton()->isVisible(), !j.running());
        QCOMPARE(card->downloadButton()->text(), QStringLiteral("Download (4.7 GB)"));
        if (j.running()) {
            QCOMPARE(card->progressLabel()->text(), progress);
            // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator instead
            // of a share, so a maximum above 0 means that a percentage is shown.
            QCOMPARE(card->progressBar()->maximum() > 0, determinate);
            card->cancelButton()->click();
            QCOMPARE(cancelled, 1);
        }
        QCOMPARE(card->failedLabel()->isVisible(), !failed.isEmpty());
        if (!failed.isEmpty())
            QCOMPARE(card->failedLabel()->text(), failed);
    }

    // The confirmation names size and licence; the download is followed to its end: one
    // snackbar, one more status read, and no job asked for after it, although every answer
    // comes later than the timer's interval.
    void downloadToTheEnd()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        local(f, R"({"job_ms":400})");
        // Each answer about the job takes 90 ms while the timer runs every 30 ms, so about three
        // ticks pass during one answer. If ticks sent requests without regard to the one under
        // way, late answers could report the end more than once.
        f.server->setDelay("GET", QStringLiteral("/api/v1/ai/local/jobs/{id}"), 90ms);
        Page page(f, 30ms);
        QTRY_VERIFY(page.panel()->catalogCard(QStringLiteral("llama3.2:3b")));
        // The spy is connected before the download starts, so no end can be missed. It is used
        // again after the wait to show that there was exactly one.
        QSignalSpy ended(page.panel()->modelJobs(), &ai::ModelJobs::jobEnded);
        QString message;
        confirmNext(f, &message);
        page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))->downloadButton()->click();
        QTRY_COMPARE(f.count("POST", QStringLiteral("/ai/local/pull")), 1);
        QCOMPARE(message, QStringLiteral("Do you want to download this model (~4.7 GB)? License: MIT."));
        QCOMPARE(bj::serialize(f.bodies("POST", QStringLiteral("/ai/local/pull")).at(0)), R"({"model":"llama3.2:3b"})");
        const int statusReads = f.count("GET", QStringLiteral("/ai/local/status"));
        // The card is looked up on each try and checked for null, because reading the status again
        // may replace the cards and a pointer kept from before could be stale.
        QTRY_VERIFY(page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))
                    && page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))->progressBar()->isVisible());
        QTRY_COMPARE(ended.size(), 1);
        QTRY_VERIFY(page.snackbar() && page.snackbar()->text() == QStringLiteral("Model llama3.2:3b was successfully installed."));
        QTRY_VERIFY(page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))
                    && page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))->installedChip());
        // The job's id is not known to the test, so requests are counted by the beginning of their
        // path.
        const auto jobReads = [&f] {
            int n = 0;
            for (const auto &r : f.server->requests())
                n += r.path.startsWith(QStringLiteral("/api/v1/ai/local/jobs/")) ? 1 : 0;
            return n;
        };
        const int polled = jobReads();
        // 300 ms are ten intervals of the 30 ms timer and more than three delayed answers, enough
        // for a timer still running to show itself in the count.
        QTest::qWait(300);
        QCOMPARE(jobReads(), polled);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(f.count("GET", QStringLiteral("/ai/local/status")), statusReads + 1);
        QVERIFY(!page.panel()->modelJobs()->polling());
    }

    // A failed download keeps its text when the status is read again; a job answered without
    // its model still ends.
    void failedSurvivesRefetch_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("text");
        // Both downloads run for 300 ms and then end. In the first the double fails the job, and
        // its error must be shown after the prefix. In the second the answers name no model, so
        // the end has to be assigned to the model without their help, and no failure text is
        // expected.
        QTest::newRow("failed") << QByteArray(R"({"job_ms":300,"job_mode":"fail"})")
                                << "Download failed: connection reset by the model registry";
        QTest::newRow("answers without a model") << QByteArray(R"({"job_ms":300,"job_mode":"no-model"})") << "";
    }
    void failedSurvivesRefetch()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, text);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        local(f, mode.constData());
        Page page(f, 30ms);
        QTRY_VERIFY(page.panel()->catalogCard(QStringLiteral("llama3.2:3b")));
        const int shown = f.count("GET", QStringLiteral("/ai/local/status"));
        confirmNext(f);
        page.panel()->catalogCard(QStringLiteral("llama3.2:3b"))->downloadButton()->click();
        // A job is kept under its model's name after it has ended. Waiting for one that exists and
        // no longer runs avoids taking the moment before the download started for its end.
        QTRY_VERIFY(page.panel()->modelJobs()->job(QStringLiteral("llama3.2:3b"))
                    && !page.panel()->modelJobs()->job(QStringLiteral("llama3.2:3b"))->running());
        QTRY_VERIFY(!page.panel()->modelJobs()->polling());
        // The job's end reads the status again: that read reaches the double first.
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/local/status")), shown + 1);
        const int reads = f.count("GET", QStringLiteral("/ai/local/status"));
        // This read is asked for by the user and comes on top of the one made at the job's end.
        // The failure is not part of the status, so its text can survive only if the panel joins
        // the job it kept with the new cards.
        page.panel()->refreshButton()->click();
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/local/status")), reads + 1);
        QTRY_VERIFY(page.panel()->catalogCard(QStringLiteral("llama3.2:3b")));
        ai::ModelCatalogCard *card = page.panel()->catalogCard(QStringLiteral("llama3.2:3b"));
        QCOMPARE(card->failedLabel()->isVisible(), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(card->failedLabel()->text(), text);
    }

    // A radio puts the model in use, then the status and the built-in AI are read again.
    void selectModel()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // The model qwen2.5:7b is listed twice, and two radios are expected for the three entries:
        // a repeated name is shown once. The other name holds slashes and a colon, which must
        // reach the request body unchanged.
        local(f, R"({"installed":[{"name":"qwen2.5:7b"},{"name":"hf.co/u/m:Q4"},{"name":"qwen2.5:7b"}]})");
        Page page(f);
        QTRY_VERIFY(page.panel()->modelRadio(QStringLiteral("hf.co/u/m:Q4")));
        QVERIFY(page.panel()->modelRadio(QStringLiteral("qwen2.5:7b"))->isChecked());
        QCOMPARE(page.panel()->findChildren<QRadioButton *>().size(), 2);
        // The built-in card's first read must be over before the click. Otherwise it could be
        // taken for the second read, which the choice of a model has to cause.
        QTRY_VERIFY(f.count("GET", QStringLiteral("/ai/builtin")) == 1);
        const int status = f.count("GET", QStringLiteral("/ai/local/status"));
        page.panel()->modelRadio(QStringLiteral("hf.co/u/m:Q4"))->click();
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/ai/local/selected")), 1);
        QCOMPARE(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/local/selected")).at(0)), R"({"model":"hf.co/u/m:Q4"})");
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/local/status")), status + 1);
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/builtin")), 2);
        QTRY_VERIFY(page.panel()->modelRadio(QStringLiteral("hf.co/u/m:Q4"))
                    && page.panel()->modelRadio(QStringLiteral("hf.co/u/m:Q4"))->isChecked());
    }

    // The name is one segment of the path, whatever it holds.
    void deleteModel()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // With selected_model null no installed model is in use, so the deletion concerns a model
        // that is merely installed.
        local(f, R"({"installed":[{"name":"hf.co/u/m:Q4"}],"selected_model":null})");
        Page page(f);
        QTRY_VERIFY(page.panel()->deleteButton(QStringLiteral("hf.co/u/m:Q4")));
        confirmNext(f);
        page.panel()->deleteButton(QStringLiteral("hf.co/u/m:Q4"))->click();
        QTRY_COMPARE(f.count("DELETE", QStringLiteral("/ai/local/models/hf.co/u/m:Q4")), 1);
        // The double matches the decoded path, while the raw one shows what was sent: two slashes
        // as %2F and the colon as %3A. An unescaped slash would split the name into several
        // segments.
        QCOMPARE(f.received("DELETE", QStringLiteral("/ai/local/models/hf.co/u/m:Q4")).at(0).rawPath,
                 QStringLiteral("/api/v1/ai/local/models/hf.co%2Fu%2Fm%3AQ4"));
        // The button disappears with its row once the panel has taken over the deletion, so its
        // absence is waited for and not checked at once.
        QTRY_VERIFY(!page.panel()->deleteButton(QStringLiteral("hf.co/u/m:Q4")));
    }
};

QTEST_MAIN(TestLocalAiScreen)
#include "tst_local_ai_screen.moc"
