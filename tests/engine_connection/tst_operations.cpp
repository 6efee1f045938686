// The background operations list and its rows, against the engine double.
#include "client_fixture.h"

#include "engine_connection/engine_events.h"
#include "connection/operation_tile.h"
#include "engine_connection/operations.h"
#include "operations_store.h"
#include "kit/dialogs/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::engine;
using tsy::testing::EngineFixture;
using tsy::testing::waitUntil;
namespace json = boost::json;

namespace {

// The path is matched from its start, so "/api/v1/operations" also counts
// "/api/v1/operations/a-1". The method has to match exactly, which keeps the DELETE of a row out
// of a count of GETs.
int countRequests(const enginedouble::EngineDouble &d, const QByteArray &method, const QString &prefix)
{
    int n = 0;
    for (const auto &r : d.requests())
        if (r.method == method && r.path.startsWith(prefix))
            ++n;
    return n;
}

// Keeps order and duplicates, so comparing the result checks the order of the list as well as its
// content.
QStringList ids(const std::vector<BackgroundOperation> &ops)
{
    QStringList out;
    for (const auto &op : ops)
        out << op.id;
    return out;
}

} // namespace

// Rows go from the engine double's store through operationsProvider to the tests, which build
// tiles from them or from operations made by hand. Refetches are proved by counting the requests
// the double recorded, since the content alone would not show a needless one. Where nothing should
// be sent, a short qWait() first gives a wrong request time to arrive.
class TestOperations : public QObject {
    Q_OBJECT

private:
    // Made anew by init(), so request counts start from a fresh double in each test.
    std::unique_ptr<EngineFixture> fixture_;
    cells::Subscription watching_;

    enginedouble::OperationsStore &store() { return fixture_->engineDouble->data<enginedouble::OperationsStore>(); }
    cells::AsyncValue<std::vector<BackgroundOperation>> list() { return fixture_->container->read(operationsProvider); }
    int listFetches() { return countRequests(*fixture_->engineDouble, "GET", QStringLiteral("/api/v1/operations")); }
    // The callback does nothing: the subscription itself is what is wanted, and watching_ holds it
    // until cleanup().
    void watchList()
    {
        watching_ = fixture_->container->listen(operationsProvider, [](const auto &) {});
    }
    // A list that already has this size passes at once, so a wait for a refetch proves something
    // only if the size changes, as with 0, 1, 0 in operationsChangedFetchesTheListAgain(). The
    // isLoading() check turns down data that is still being fetched again.
    bool waitForList(int size)
    {
        return waitUntil([&] { return list().hasData() && !list().isLoading() && int(list().value().size()) == size; });
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row.
    void init()
    {
        // The language is held by a shared instance and outlasts a test:
        // tileShowsLabelsInBothLanguages() ends in English.
        text::Localization::instance().setLanguage(text::Language::French);
        // One minute, so a snackbar does not time out between the wait that finds it and the check
        // of its kind.
        kit::Snackbar::setDuration(std::chrono::milliseconds(60000));
        fixture_ = std::make_unique<EngineFixture>();
        fixture_->publishReady();
    }
    void cleanup()
    {
        // The subscription goes before the fixture that owns the container it listens to.
        watching_.reset();
        fixture_.reset();
    }

    void listIsReadInTheEngineOrderWithDefaults()
    {
        store().seed(json::object{{"id", "b-2"}, {"kind", "source_refresh"}, {"state", "running"},
                                  {"payload", {{"text", "C++"}}}, {"last_error_code", nullptr}, {"created_at", "2026-01-01"}});
        store().seed(json::value(42)); // not an object: skipped
        // Only an id: kind and payload come out empty and the state "pending".
        store().seed(json::object{{"id", "a-1"}});
        // Keys that are present with the wrong type give the same defaults as missing keys, and
        // the row is kept.
        store().seed(json::object{{"id", "c-3"}, {"kind", 7}, {"state", nullptr}, {"payload", json::array{}}});
        watchList();
        QVERIFY(waitForList(3));
        const auto &ops = list().value();
        QCOMPARE(ids(ops), (QStringList{"b-2", "a-1", "c-3"}));
        QCOMPARE(ops.at(0).kind, QStringLiteral("source_refresh"));
        QCOMPARE(ops.at(0).state, QStringLiteral("running"));
        QCOMPARE(json::serialize(ops.at(0).payload), std::string(R"({"text":"C++"})"));
        for (int i : {1, 2}) {
            QCOMPARE(ops.at(i).kind, QString());
            QCOMPARE(ops.at(i).state, QStringLiteral("pending"));
            QVERIFY(ops.at(i).payload.empty());
        }
    }

    void operationsChangedFetchesTheListAgain()
    {
        watchList();
        QVERIFY(waitForList(0));
        // The event connection has to be open before a push, or the event could go out with nobody
        // listening.
        QVERIFY(waitUntil([&] { return fixture_->hub().openCount() == 1; }));
        QCOMPARE(listFetches(), 1);

        fixture_->hub().push(QStringLiteral("search.completed"));
        QTest::qWait(30);
        QCOMPARE(listFetches(), 1); // other events leave the list alone

        store().create(json::object{{"kind", "source_verification"}, {"opportunity_id", "o1"}});
        fixture_->hub().push(QStringLiteral("operations.changed"));
        QVERIFY(waitForList(1));
        // The first load plus one for the event.
        QCOMPARE(listFetches(), 2);
        QCOMPARE(list().value().at(0).kind, QStringLiteral("source_verification"));
        QCOMPARE(json::serialize(list().value().at(0).payload), std::string(R"({"opportunity_id":"o1"})"));

        // A new engine gives a new client, and the list comes from the new engine.
        enginedouble::EngineDouble second(QStringLiteral("launch-token-2"));
        // The second double has to listen before its port can be published in the ready state.
        QVERIFY(second.listen());
        fixture_->supervisor().publishState(tsy::testing::readyState(second.port(), second.token()));
        // The first engine still holds one operation, so an empty list can only have come from the
        // second.
        QVERIFY(waitForList(0));
        QCOMPARE(countRequests(second, "GET", QStringLiteral("/api/v1/operations")), 1);
        // The second double is destroyed when this function returns, while the fixture lives on
        // until cleanup(), so the ready state naming its port is replaced first.
        fixture_->supervisor().publishState(tsy::testing::restartingState());
    }

    // Cancelling is offered in the rows for "pending" and "requires_user_action" and in none of
    // the others.
    void tileShowsLabelsInBothLanguages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("payloadText"); // "-" for none
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("titleFr");
        QTest::addColumn<QString>("titleEn");
        QTest::addColumn<QString>("stateFr");
        QTest::addColumn<QString>("stateEn");
        QTest::addColumn<bool>("cancellable");

        // The markup in the search text has to appear letter by letter in the title.
        QTest::newRow("deferred search, pending") << "source_refresh" << "dev <b>C++</b>" << "pending"
                                                  << QStringLiteral("Recherche différée : « dev <b>C++</b> »")
                                                  << QStringLiteral("Deferred search: “dev <b>C++</b>”")
                                                  << "En attente de connexion" << "Waiting for connection" << true;
        // Without a text the quotes stay, with nothing but the French spacing between them.
        QTest::newRow("deferred search without text, running") << "source_refresh" << "-" << "running"
                                                               << QStringLiteral("Recherche différée : «  »")
                                                               << QStringLiteral("Deferred search: “”") << "En cours"
                                                               << "Running" << false;
        QTest::newRow("verification, requires action") << "source_verification" << "-" << "requires_user_action"
                                                       << QStringLiteral("Vérification d’une annonce") << "Checking a listing"
                                                       << "Action requise" << "Action required" << true;
        QTest::newRow("update check, failed") << "update_check" << "-" << "failed" << "Recherche de mises à jour"
                                              << "Checking for updates" << QStringLiteral("Échec") << "Failed" << false;
        QTest::newRow("other kind, completed") << "backup_upload" << "-" << "completed" << "Notification" << "Notification"
                                               << QStringLiteral("Terminé") << "Completed" << false;
        QTest::newRow("no kind, cancelled") << "" << "-" << "cancelled" << "Notification" << "Notification"
                                            << QStringLiteral("Annulé") << "Cancelled" << false;
        // The unknown state borrows the label of "pending" but gets no cancel button, so the
        // button has to depend on the state itself and not on the label shown.
        QTest::newRow("unknown state reads as pending") << "update_check" << "-" << "paused" << "Recherche de mises à jour"
                                                        << "Checking for updates" << "En attente de connexion"
                                                        << "Waiting for connection" << false;
    }
    void tileShowsLabelsInBothLanguages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, payloadText);
        QFETCH(QString, state);
        QFETCH(QString, titleFr);
        QFETCH(QString, titleEn);
        QFETCH(QString, stateFr);
        QFETCH(QString, stateEn);
        QFETCH(bool, cancellable);

        BackgroundOperation op{QStringLiteral("op-1"), kind, state, {}};
        // With "-" the key is left out altogether, which is not the same case as an empty text.
        if (payloadText != QLatin1String("-"))
            op.payload["text"] = payloadText.toStdString();
        connection::OperationTile tile(*fixture_->container, op);
        QCOMPARE(tile.titleLabel()->text(), titleFr);
        // QLabel's default format detects rich text and would show the <b> of the first row as
        // bold.
        QCOMPARE(tile.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(tile.stateLabel()->text(), stateFr);
        // An operation that cannot be cancelled has no button at all, not a disabled one, hence
        // the guards before its text is read.
        QCOMPARE(tile.cancelButton() != nullptr, cancellable);
        if (cancellable)
            QCOMPARE(tile.cancelButton()->text(), QStringLiteral("Annuler"));

        // The same tile is kept, so its labels have to follow a change of language without being
        // built again.
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(tile.titleLabel()->text(), titleEn);
        QCOMPARE(tile.stateLabel()->text(), stateEn);
        if (cancellable)
            QCOMPARE(tile.cancelButton()->text(), QStringLiteral("Cancel"));
    }

    void cancelDeletesAndFetchesTheListAgain()
    {
        // The space, "+" and "?" test the encoding of the id: a bare "?" would end the path and
        // start a query.
        store().seed(json::object{{"id", "op 1+x?"}, {"kind", "source_refresh"}, {"state", "pending"}});
        watchList();
        QVERIFY(waitForList(1));
        QWidget window;
        // The window is the parent and deletes the tile when it goes out of scope.
        auto *tile = new connection::OperationTile(*fixture_->container, list().value().at(0), &window);
        window.show();
        QTest::mouseClick(tile->cancelButton(), Qt::LeftButton);
        // Read before the event loop runs again, so the button must be disabled within the click
        // itself, not when the answer comes.
        QVERIFY(!tile->cancelButton()->isEnabled()); // busy: a second click sends nothing
        QTest::mouseClick(tile->cancelButton(), Qt::LeftButton);
        // The first load plus one after the DELETE; the test pushes no event to cause it.
        QVERIFY(waitUntil([&] { return listFetches() == 2; }));
        QVERIFY(waitForList(0));
        QCOMPARE(countRequests(*fixture_->engineDouble, "DELETE", QStringLiteral("/api/v1/operations/")), 1);
        // Together with the count above, this shows that the one DELETE carried the id whole once
        // its path was decoded.
        QCOMPARE(countRequests(*fixture_->engineDouble, "DELETE", QStringLiteral("/api/v1/operations/op 1+x?")), 1);
        QCOMPARE(kit::Snackbar::shownIn(&window), nullptr);
    }

    void failedCancelShowsTheSnackbarAndKeepsTheList()
    {
        store().seed(json::object{{"id", "op-9"}, {"kind", "update_check"}, {"state", "requires_user_action"}});
        store().failCancelsWith(409, QStringLiteral("operation_running"));
        watchList();
        QVERIFY(waitForList(1));
        QWidget window;
        window.resize(600, 400);
        auto *tile = new connection::OperationTile(*fixture_->container, list().value().at(0), &window);
        window.show();
        QTest::mouseClick(tile->cancelButton(), Qt::LeftButton);
        QVERIFY(!tile->cancelButton()->isEnabled());
        // The snackbar and the button are awaited separately, so the test does not depend on which
        // changes first.
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(&window) != nullptr; }));
        QVERIFY(waitUntil([&] { return tile->cancelButton()->isEnabled(); })); // cleared on failure too
        QCOMPARE(kit::Snackbar::shownIn(&window)->kind(), kit::Snackbar::Kind::Error);
        QTest::qWait(30);
        // Still the first load alone: a refused cancel does not fetch the list again.
        QCOMPARE(listFetches(), 1);
        QCOMPARE(int(list().value().size()), 1);
    }

    // An id that cannot be one path segment sends nothing and says so.
    void operationWithoutIdSendsNothing_data()
    {
        // In a URL "." and ".." are resolved away as path segments, and an empty id would leave
        // the path of the list itself, so none of the three can name an operation.
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
    }
    void operationWithoutIdSendsNothing()
    {
        QFETCH(QString, id);
        watchList();
        QVERIFY(waitForList(0));
        QWidget window;
        window.resize(600, 400);
        // Built by hand instead of read from the store; the state is "pending" so that the tile
        // has a cancel button to click.
        auto *tile = new connection::OperationTile(*fixture_->container, BackgroundOperation{id, QString(), QStringLiteral("pending"), {}}, &window);
        window.show();
        // Taken after the list has loaded, so its GET is already included and a request of any
        // method would change the total.
        const int before = int(fixture_->engineDouble->requests().size());
        QTest::mouseClick(tile->cancelButton(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return kit::Snackbar::shownIn(&window) != nullptr; }));
        QCOMPARE(kit::Snackbar::shownIn(&window)->kind(), kit::Snackbar::Kind::Error);
        QVERIFY(waitUntil([&] { return tile->cancelButton()->isEnabled(); }));
        QTest::qWait(30);
        QCOMPARE(int(fixture_->engineDouble->requests().size()), before);
        QCOMPARE(listFetches(), 1);
    }
};

// The class has Q_OBJECT and is defined in this .cpp, so the moc output has to be included after
// it.
QTEST_MAIN(TestOperations)
#include "tst_operations.moc"
