// The connection indicator's dialog in the signed-in frame, against the engine double:
// services and their settings buttons, the pending operations, and the recheck button.
#include "double_control.h"
#include "frame_fixture.h"

#include "engine_connection/connectivity.h"
#include "connection/connectivity_chip.h"
#include "connection/connection_required_dialog.h"
#include "connection/connection_status_dialog.h"
#include "kit/dialogs/dialogs.h"
#include "kit/pageparts/states.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::testing;

namespace {

// Drives the connection status dialog the way a user does, by clicking the chip of a signed-in
// frame whose engine is a scripted double. A test that needs particular services sets the
// connectivity answer before signing in, waits until the provider has loaded it, and only then
// opens the dialog. The helpers find the dialog, its buttons and its labels by exact text, so
// their results depend on the language currently set. Opening gives null when no dialog becomes
// visible within 3000 ms, which callers check before going on.
connection::ConnectionStatusDialog *openStatusDialog(FrameFixture &f)
{
    QTest::mouseClick(f.frame()->connectionChip(), Qt::LeftButton);
    connection::ConnectionStatusDialog *found = nullptr;
    waitUntil([&] {
        // The dialog is searched for among the application's top-level windows rather than under
        // the frame. Hidden ones are skipped, so a dialog that was closed but not yet deleted is
        // not returned.
        for (auto *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<connection::ConnectionStatusDialog *>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    }, 3000);
    return found;
}

// Searches the whole tree under the widget and compares the full label. Hidden buttons count too,
// so a size of 0 means that no such button exists at all, not just that none is visible.
QList<QPushButton *> buttonsLabelled(QWidget *dialog, const QString &label)
{
    QList<QPushButton *> out;
    for (auto *b : dialog->findChildren<QPushButton *>())
        if (b->text() == label)
            out << b;
    return out;
}

// A label whose tsyGone property is true is passed over even if its text matches. A label without
// that property reads as false and counts, and visibility itself is not tested.
bool showsText(QWidget *widget, const QString &text)
{
    for (auto *l : widget->findChildren<QLabel *>())
        if (l->text() == text && !l->property("tsyGone").toBool())
            return true;
    return false;
}

} // namespace

class TestConnectionStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsRoutes_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("route"); // empty: no settings fix it
        QTest::newRow("ai") << "gemini" << "/settings?tab=3";
        QTest::newRow("sync") << "sync_server" << "/settings?tab=4";
        QTest::newRow("none") << "smtp" << "";
    }

    // The first comparison turns a missing route into an empty string, so it cannot tell the two
    // apart. The second one does: for smtp the result must hold no value, and an optional holding
    // an empty string would fail.
    void settingsRoutes()
    {
        QFETCH(QString, service);
        QFETCH(QString, route);
        QCOMPARE(connection::serviceSettingsRoute(service).value_or(QString()), route);
        QCOMPARE(connection::serviceSettingsRoute(service).has_value(), !route.isEmpty());
    }

    void serviceButtonOpensItsSettings()
    {
        FrameFixture f;
        // Three services cover the cases: one with a stopped local runtime, one configured but
        // failing to authenticate, and one that works. Only gemini should lead to an AI settings
        // button.
        doubleControl(*f.server, QStringLiteral("connectivity/set"),
                      R"({"answer": {"state": "limited", "internet": {"up": true}, "services": [
                            {"id": "local_ollama", "state": "local_runtime_stopped", "configured": false},
                            {"id": "gemini", "state": "auth_failed", "configured": true},
                            {"id": "groq", "state": "ok", "configured": true}]}})");
        f.signInAndShow();
        QVERIFY(waitUntil([&] { return f.container->read(engine::connectivityProvider).loaded; }));
        auto *dialog = openStatusDialog(f);
        QVERIFY(dialog);
        // Only the AI service that is not working gets a button; a working one and one without
        // settings get none.
        QCOMPARE(buttonsLabelled(dialog, QStringLiteral("Open AI settings")).size(), 1);
        QVERIFY(waitUntil([&] { return showsText(dialog->operationsSection(), QStringLiteral("No pending operations.")); }));

        // The guard becomes null if the dialog is deleted, so the wait below accepts both a
        // deleted and a merely hidden dialog without touching a dangling pointer.
        QPointer<connection::ConnectionStatusDialog> guard(dialog);
        buttonsLabelled(dialog, QStringLiteral("Open AI settings"))[0]->click();
        QVERIFY(waitUntil([&] { return !guard || !guard->isVisible(); }));
        // This is the same route that settingsRoutes() expects for gemini, here reached through
        // the button.
        QVERIFY(waitUntil([&] { return f.location() == QStringLiteral("/settings?tab=3"); }));
    }

    // Switched to French while open, the dialog writes every text of its own again, the
    // services' tiles and their buttons too; nothing is left in the language it opened in.
    void textsFollowTheLanguage()
    {
        FrameFixture f;
        doubleControl(*f.server, QStringLiteral("connectivity/set"),
                      R"({"answer": {"state": "limited", "internet": {"up": true}, "services": [
                            {"id": "gemini", "state": "auth_failed", "configured": true}]}})");
        f.signInAndShow();
        QVERIFY(waitUntil([&] { return f.container->read(engine::connectivityProvider).loaded; }));
        auto *dialog = openStatusDialog(f);
        QVERIFY(dialog);
        QVERIFY(waitUntil([&] { return showsText(dialog->operationsSection(), QStringLiteral("No pending operations.")); }));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Connection status"));

        // The language changes while the dialog is open. The title, headings and check button are
        // compared straight afterwards without waiting, so they must be rewritten during this
        // call; the service buttons and the operations text are given time.
        text::Localization::instance().setLanguage(text::Language::French);
        const text::AppLocalizations french(text::Language::French);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("État de la connexion"));
        QVERIFY(showsText(dialog, QStringLiteral("État de la connexion")));
        QVERIFY(showsText(dialog, QStringLiteral("Opérations en attente")));
        QVERIFY(showsText(dialog, engine::netStateLabel(engine::NetState::limited, french)));
        // Looking for the English label as well catches one left beside its French replacement,
        // which the check above would not notice.
        QVERIFY(!showsText(dialog, engine::netStateLabel(engine::NetState::limited, text::AppLocalizations(text::Language::English))));
        QCOMPARE(dialog->checkButton()->text(), QStringLiteral("Vérifier la connexion"));
        QCOMPARE(buttonsLabelled(dialog, QStringLiteral("Fermer")).size(), 1);
        QCOMPARE(buttonsLabelled(dialog, QStringLiteral("Close")).size(), 0);
        // Waits for the English button to leave the widget tree before counting the French one.
        // The scripted answer has a single failing service, so exactly one is expected.
        QVERIFY(waitUntil([&] { return buttonsLabelled(dialog, QStringLiteral("Open AI settings")).isEmpty(); }));
        QCOMPARE(buttonsLabelled(dialog, QStringLiteral("Ouvrir les paramètres IA")).size(), 1);
        QVERIFY(waitUntil([&] { return showsText(dialog->operationsSection(), QStringLiteral("Aucune opération en attente.")); }));
        QTest::keyClick(dialog, Qt::Key_Escape);
    }

    // Covers a recheck that succeeds and then one that fails, each in its own dialog. In both
    // cases the button must become usable again; only the failure may raise a snackbar.
    void checkButtonIsBusyWhileCheckingAndFailuresAreShown()
    {
        FrameFixture f;
        f.signInAndShow();
        // Holding the answer back for 300 ms keeps the recheck pending, so the busy state can be
        // observed before it ends.
        f.server->setDelay("POST", QStringLiteral("/api/v1/system/connectivity/recheck"), std::chrono::milliseconds(300));
        auto *dialog = openStatusDialog(f);
        QVERIFY(dialog);
        QVERIFY(dialog->checkButton()->isEnabled());
        dialog->checkButton()->click();
        // No events are processed between the click and this check, so the dialog has to enter its
        // busy state within the click itself.
        QVERIFY(dialog->checking());
        QVERIFY(!dialog->checkButton()->isEnabled());
        QVERIFY(waitUntil([&] { return !dialog->checking(); }));
        QVERIFY(dialog->checkButton()->isEnabled());
        QVERIFY(!kit::Snackbar::shownIn(dialog));
        QTest::keyClick(dialog, Qt::Key_Escape);
        QPointer<connection::ConnectionStatusDialog> closed(dialog);
        // Waits for the dialog object to be destroyed, not just hidden, so that the second half
        // works on a newly created one.
        QVERIFY(waitUntil([&] { return closed.isNull(); }));
        QTest::qWait(20); // the operations list is dropped once nothing shows it

        // The engine goes away: the operations cannot be fetched and the recheck fails.
        f.server.reset();
        dialog = openStatusDialog(f);
        QVERIFY(dialog);
        auto *section = dialog->operationsSection();
        QVERIFY(waitUntil([&] { return section->findChild<kit::ErrorState *>() != nullptr; }));
        QCOMPARE(buttonsLabelled(section, QStringLiteral("Retry")).size(), 1);
        // A failed fetch must not look like an empty list, so the error state has to appear
        // without the text for no operations.
        QVERIFY(!showsText(section, QStringLiteral("No pending operations.")));

        dialog->checkButton()->click();
        QVERIFY(waitUntil([&] { return !dialog->checking(); }));
        QVERIFY(dialog->checkButton()->isEnabled());
        // Checked before the kind is read, since the next line dereferences the snackbar that this
        // call returns.
        QVERIFY(kit::Snackbar::shownIn(dialog));
        QCOMPARE(kit::Snackbar::shownIn(dialog)->kind(), kit::Snackbar::Kind::Error);
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
};

QTEST_MAIN(TestConnectionStatus)
#include "tst_connection_status.moc"
