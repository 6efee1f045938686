// Every status and deadline shape the double serves, read by the app's readers from each of
// the answers that carry it: the saved list, the saved item and its application, the board
// and the packet must tell one story about an item.
#include "tracking_fixture.h"

#include "kit/format/formatters.h"
#include "opportunities/opportunity_card.h"
#include "tracking/packet_api.h"
#include "tracking/saved_lists_api.h"
#include "tracking/tracking_api.h"

#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::tracking;
using tsy::testing::TrackingFixture;

namespace json = boost::json;

namespace {

// The double's samples: the three seeded items, six generated ones (saved-4 … saved-9, one
// per status of the generator) and a catalogue opportunity without a deadline saved by POST
// /saved (saved-10).
struct Samples : TrackingFixture {
    Samples()
    {
        tracking().addGeneratedItems(6);
        for (const auto &item : search().opportunities())
            if (!item.contains("deadline_on") && !tracking().savedIdOf(QString::fromUtf8(item.at("id").as_string().c_str()))) {
                tracking().save(search(), json::object{{"opportunity_id", item.at("id")}});
                break;
            }
        engineClient = client();
    }
    const SavedListItem *listed(const QString &savedId, bool archived)
    {
        list = testing::run(fetchSavedList(engineClient, SavedListFilter{}.copyWith({.archived = archived})));
        for (const auto &entry : list)
            if (const auto *item = std::get_if<SavedListItem>(&entry); item && item->id == savedId)
                return item;
        return nullptr;
    }
    std::shared_ptr<engine::EngineClient> engineClient;
    SavedList list;
};

// The column the board shows the item in, and its card; none when it is on no column.
std::optional<std::pair<QString, BoardItem>> onBoard(const ApplicationBoardData &board, const QString &savedId)
{
    for (const auto &column : board.columns)
        for (const auto &entry : column.items)
            if (const auto *item = std::get_if<BoardItem>(&entry); item && item->id == savedId)
                return std::pair{column.status, *item};
    return std::nullopt;
}

} // namespace

class TestStatusDeadlineReading : public QObject {
    Q_OBJECT
private Q_SLOTS:

    void statusShapes_data()
    {
        QTest::addColumn<QString>("savedId");
        QTest::addColumn<bool>("archived");
        QTest::addColumn<QString>("status"); // "" without an application
        QTest::newRow("seeded, preparing") << "saved-1" << false << "preparing";
        QTest::newRow("seeded, archived as the number 1, submitted") << "saved-2" << true << "submitted";
        QTest::newRow("seeded, no application") << "saved-3" << false << "";
        QTest::newRow("generated, submitted") << "saved-4" << false << "submitted";
        QTest::newRow("generated, interview") << "saved-5" << false << "interview";
        QTest::newRow("generated, discovered") << "saved-6" << false << "discovered";
        QTest::newRow("generated, to review") << "saved-7" << false << "to_review";
        QTest::newRow("generated, preparing") << "saved-8" << false << "preparing";
        QTest::newRow("generated, ready") << "saved-9" << false << "ready";
        QTest::newRow("saved from the catalogue") << "saved-10" << false << "discovered";
    }
    void statusShapes()
    {
        QFETCH(QString, savedId);
        QFETCH(bool, archived);
        QFETCH(QString, status);
        Samples f;
        const SavedListItem *row = f.listed(savedId, archived);
        QVERIFY(row);
        QCOMPARE(row->status, status);
        const TrackedOpportunity saved = testing::run(fetchSavedItem(f.engineClient, savedId));
        QCOMPARE(saved.archived, archived);
        QCOMPARE(saved.applicationId.isEmpty(), status.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(testing::run(fetchApplication(f.engineClient, saved.applicationId)).status, status);
        // On the board in its status's column, unless archived or without an application.
        const auto card = onBoard(testing::run(fetchApplicationBoard(f.engineClient)), savedId);
        QCOMPARE(card.has_value(), !archived && !status.isEmpty());
        if (card) {
            QCOMPARE(card->first, status);
            QCOMPARE(card->second.status.value_or(QString()), status);
            QCOMPARE(card->second.applicationId, saved.applicationId);
        }
    }

    void deadlineShapes_data()
    {
        QTest::addColumn<QString>("savedId");
        QTest::addColumn<bool>("deadline");
        QTest::addColumn<bool>("personal");
        QTest::newRow("catalogue deadline and a personal one") << "saved-1" << true << true;
        QTest::newRow("catalogue deadline") << "saved-3" << true << false;
        QTest::newRow("deadline of a generated opportunity") << "saved-4" << true << false;
        QTest::newRow("no deadline") << "saved-10" << false << false;
    }
    void deadlineShapes()
    {
        QFETCH(QString, savedId);
        QFETCH(bool, deadline);
        QFETCH(bool, personal);
        Samples f;
        const SavedListItem *row = f.listed(savedId, false);
        QVERIFY(row);
        const auto &o = row->opportunity;
        const text::AppLocalizations en{text::Language::English};
        const QString shown = opportunities::deadlineText(en, o);
        const ApplicationPacket packet = testing::run(packetcalls::preparePacket(f.client(), savedId));
        // The row and the packet agree: both show the deadline, or neither does.
        QCOMPARE(o.deadlineOn.has_value(), deadline);
        QCOMPARE(packet.deadline.has_value(), deadline);
        QCOMPARE(shown == QStringLiteral("Deadline not specified"), !deadline);
        if (deadline) {
            QCOMPARE(*packet.deadline, *o.deadlineOn);
            QVERIFY(o.daysLeft);
            QCOMPARE(*o.daysLeft, QDate::currentDate().daysTo(QDate::fromString(*o.deadlineOn, Qt::ISODate)));
            QVERIFY2(shown.startsWith(kit::formatDate(en, o.deadlineOn)), qPrintable(shown));
        }
        // A saved item is listed as saved.
        QVERIFY(o.isSaved);
        if (const auto card = onBoard(testing::run(fetchApplicationBoard(f.engineClient)), savedId))
            QCOMPARE(std::optional<QString>(card->second.deadlineOn), std::optional<QString>(o.deadlineOn));
        const TrackedOpportunity saved = testing::run(fetchSavedItem(f.engineClient, savedId));
        QCOMPARE(saved.personalDeadline.has_value(), personal);
    }
};

QTEST_MAIN(TestStatusDeadlineReading)
#include "tst_status_deadline_reading.moc"
