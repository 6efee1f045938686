// Adding a source and changing one's settings made to fail once, in French: the catalogue's
// text in a snackbar, Add back, the list as it was, and the address and name typed there
// again when the dialog opens next.
#include "sources/add_source_dialog.h"
#include "sources/source_row.h"
#include "sources/source_settings_dialog.h"
#include "sources/sources_screen.h"

#include "kit/forms/form_field.h"
#include "kit/navigation/locations.h"
#include "kit/widgets/chip.h"
#include "sources_store.h"

#include "failed_calls.h"
#include "page_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::sources;
using tsy::testing::Fault;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// Picks the dialog a row goes through; only add goes on to open its dialog a second time.
enum class Step { add, settings };

} // namespace

Q_DECLARE_METATYPE(Step)

class TestSourcesFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::PageFixture> f;

    // Looked up afresh on each call instead of being kept; it may be null until the page is up,
    // which is why initTestCase tests it before asking for the count label.
    SourcesScreen *screen() { return f->page<SourcesScreen>(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough that the message is still on screen when the checks read it; init() then has
        // to remove it by hand.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<testing::PageFixture>();
        f->signIn();
        // Set before the page is shown, so that the page is built in French.
        text::Localization::instance().setLanguage(text::Language::French);
        QVERIFY(f->show(kit::locations::sources()));
        QVERIFY(waitUntil([&] { return screen() && screen()->countLabel() != nullptr; }));
    }
    void cleanupTestCase() { f.reset(); }
    // All rows share one window, so a snackbar left by the row before could pass for this row's
    // message. Deleting null does nothing when there is none.
    void init() { delete kit::Snackbar::shownIn(f->window); }

    void aFailedCallLeavesTheSourcesAsTheyWere_data()
    {
        testing::failedCallColumns<Step>();
        QTest::newRow("POST sources (add)") << "POST" << "/sources" << Fault::internal << Step::add;
        QTest::newRow("PATCH source (settings dialog)") << "PATCH" << "/sources/{id}" << Fault::conflict << Step::settings;
    }
    void aFailedCallLeavesTheSourcesAsTheyWere()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        const QString count = screen()->countLabel()->text();
        const auto sources = f->server->data<enginedouble::SourcesDouble>().items().size();
        if (step == Step::add) {
            // The answer is registered before the click that opens the dialog. A QVERIFY that
            // fails in here returns from the lambda alone, not from the test.
            f->answerNextDialog([](QDialog *d) {
                auto *dialog = qobject_cast<AddSourceDialog *>(d);
                QVERIFY(dialog);
                dialog->urlField()->lineEdit()->setText(QStringLiteral("https://emplois.example/flux"));
                dialog->nameField()->lineEdit()->setText(QStringLiteral("Emplois"));
                dialog->addButton()->click();
            });
            testing::failOnce(*f->server, method, path, fault);
            screen()->addButton()->click();
        } else {
            f->answerNextDialog([](QDialog *d) {
                auto *dialog = qobject_cast<SourceSettingsDialog *>(d);
                QVERIFY(dialog);
                dialog->intervalBox()->setCurrentIndex(dialog->intervalBox()->count() - 1);
                // Setting the index from code does not emit activated, which Qt keeps for a user's
                // choice, so it is sent by hand. With five entries, both lines use index 4.
                emit dialog->intervalBox()->activated(dialog->intervalBox()->count() - 1);
                dialog->saveButton()->click();
            });
            // Armed just before the click, so that the one failure falls on the dialog's own call.
            testing::failOnce(*f->server, method, path, fault);
            screen()->row(QStringLiteral("src-grants-blog"))->settingsButton()->click();
        }
        QVERIFY2(testing::toldWriteError(f->window, fault), testing::toldText(f->window));
        QVERIFY(!testing::engineWordsShownRaw(f->window));
        // The page is compared only once its Add button is enabled again, and the label and the
        // server's list are each held against the values taken before the call.
        QVERIFY(waitUntil([&] { return screen()->addButton()->isEnabled(); }));
        QCOMPARE(screen()->countLabel()->text(), count);
        QCOMPARE(f->server->data<enginedouble::SourcesDouble>().items().size(), sources);
        if (step != Step::add)
            return;
        QStringList shown;
        f->answerNextDialog([&shown](QDialog *d) {
            auto *dialog = qobject_cast<AddSourceDialog *>(d);
            shown << dialog->urlField()->lineEdit()->text() << dialog->nameField()->lineEdit()->text();
            dialog->cancelButton()->click();
        });
        screen()->addButton()->click();
        // The dialog may open after click() has returned. Waiting here also keeps `shown` alive
        // while the lambda, which holds it by reference, fills it.
        QVERIFY(waitUntil([&] { return !shown.isEmpty(); }));
        QCOMPARE(shown, (QStringList{"https://emplois.example/flux", "Emplois"}));
    }
};

QTEST_MAIN(TestSourcesFailures)
#include "tst_sources_failures.moc"
