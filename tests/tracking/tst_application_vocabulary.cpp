// The status, priority, interest and event-type vocabularies, and the order moves are
// offered in.
#include "tracking/application_vocabulary.h"

#include <QtTest>

using namespace tsy;
using namespace tsy::tracking;

namespace {
// The labels are asked for with a language object handed in, so both languages can be checked in
// one run, whatever language the interface is set to.
const text::AppLocalizations fr{text::Language::French};
const text::AppLocalizations en{text::Language::English};
} // namespace

// QtTest runs each slot once per row of the `_data` slot with the same name, and a slot without
// one runs once. The functions tested turn codes into labels, icons or an order, so no window or
// engine double is set up.
class TestApplicationVocabulary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Channels and reminder states share one table because their label functions take the same
    // arguments. They differ in tolerance: a channel is recognised in several spellings, a
    // reminder state only by its exact code.
    void channelsAndReminderStates_data()
    {
        QTest::addColumn<bool>("channel"); // else a reminder's state
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("online form code") << true << "online_form" << "Online form" << "Formulaire en ligne";
        // Outer spaces, capitals and a space in place of the underscore still lead to the label of
        // "online_form".
        QTest::newRow("online form as words") << true << " Online Form " << "Online form" << "Formulaire en ligne";
        QTest::newRow("in person, hyphenated") << true << "in-person" << "In person" << "Dépôt en personne";
        // A channel outside the vocabulary keeps its own text in both languages, capital included.
        QTest::newRow("unknown channel") << true << "Guichet" << "Guichet" << "Guichet";
        QTest::newRow("pending") << false << "pending" << "Planned" << "Prévu";
        QTest::newRow("sent") << false << "sent" << "Sent" << "Envoyé";
        // The capital alone makes the code unknown: "pending" gives "Planned" and "Prévu", while
        // "Pending" comes back unchanged.
        QTest::newRow("unknown state") << false << "Pending" << "Pending" << "Pending";
    }
    void channelsAndReminderStates()
    {
        QFETCH(bool, channel);
        QFETCH(QString, code);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // The `channel` column picks the function, so a row marked with the wrong flag would be
        // looked up in the other vocabulary.
        QCOMPARE(channel ? applicationChannelLabel(en, code) : reminderStatusLabel(en, code), english);
        QCOMPARE(channel ? applicationChannelLabel(fr, code) : reminderStatusLabel(fr, code), french);
    }

    // Eleven known codes with their labels come first, then codes outside the vocabulary, whose
    // expected text is the code itself in both languages.
    void statusLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        QTest::newRow("discovered") << "discovered" << "Découverte" << "Discovered";
        QTest::newRow("to_review") << "to_review" << "À examiner" << "To review";
        QTest::newRow("preparing") << "preparing" << "En préparation" << "Preparing";
        QTest::newRow("ready") << "ready" << "Prête à soumettre" << "Ready to submit";
        QTest::newRow("submitted") << "submitted" << "Soumise" << "Submitted";
        QTest::newRow("interview") << "interview" << "Entretien" << "Interview";
        QTest::newRow("accepted") << "accepted" << "Acceptée" << "Accepted";
        QTest::newRow("rejected") << "rejected" << "Refusée" << "Rejected";
        QTest::newRow("withdrawn") << "withdrawn" << "Retirée" << "Withdrawn";
        QTest::newRow("expired") << "expired" << "Expirée" << "Expired";
        QTest::newRow("archived") << "archived" << "Archivée" << "Archived";
        // Codes are compared exactly: anything else is shown as it came.
        QTest::newRow("capital S") << "Submitted" << "Submitted" << "Submitted";
        // No status gives an empty label, not a placeholder word.
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("unknown") << "on_hold" << "on_hold" << "on_hold";
    }
    void statusLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, french);
        QFETCH(QString, english);
        QCOMPARE(applicationStatusLabel(fr, code), french);
        QCOMPARE(applicationStatusLabel(en, code), english);
    }

    void statusIcons()
    {
        // Each of the eleven has an icon of its own; every other code shares the default.
        QSet<char16_t> seen;
        // The set drops repeated codepoints, so if two of eleven statuses shared an icon it would
        // hold 10 entries and the count below would fail.
        for (const QString &code : applicationStatusOrder)
            seen.insert(applicationStatusIcon(code).codepoint);
        QCOMPARE(seen.size(), 11);
        const kit::Icon fallback = applicationStatusIcon(QStringLiteral("zzz"));
        // The default must differ from the eleven, or an unknown status would look like a known
        // one.
        QVERIFY(!seen.contains(fallback.codepoint));
        QCOMPARE(applicationStatusIcon(QStringLiteral("Submitted")), fallback);
        QCOMPARE(applicationStatusIcon(QString()), fallback);
        // Mirroring is looked up by status code, apart from the icon: submitted and withdrawn have
        // it, accepted does not.
        QVERIFY(applicationStatusIconMirrored(QStringLiteral("submitted")));
        QVERIFY(applicationStatusIconMirrored(QStringLiteral("withdrawn")));
        QVERIFY(!applicationStatusIconMirrored(QStringLiteral("accepted")));
    }

    void moveOrder_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("shown");
        // "submitted" and "preparing" arrive in the wrong order and are swapped; "zzz" arrives
        // first and still ends last, since it has no place in the status order.
        QTest::newRow("known in status order, unknown after")
            << QStringList{"zzz", "submitted", "preparing"} << QStringList{"preparing", "submitted", "zzz"};
        // "archived" is known and moves to the front. "b" stays before "a", which shows that
        // unknown codes are not sorted by name.
        QTest::newRow("unknown in the order received")
            << QStringList{"b", "archived", "a"} << QStringList{"archived", "b", "a"};
        // With no allowed move the result is an empty list, with nothing added from the status
        // order.
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void moveOrder()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, shown);
        QCOMPARE(orderedTransitions(allowed), shown);
    }

    // `kind` names the vocabulary a row belongs to; the slot below turns it into the label
    // function to call.
    void priorityAndInterest_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        QTest::newRow("high") << "priority" << "high" << "Haute" << "High";
        QTest::newRow("medium") << "priority" << "medium" << "Moyenne" << "Medium";
        QTest::newRow("low") << "priority" << "low" << "Basse" << "Low";
        // An unknown priority is not shown as it came, unlike an unknown status: it takes the
        // label of medium.
        QTest::newRow("urgent is medium") << "priority" << "urgent" << "Moyenne" << "Medium";
        QTest::newRow("interested") << "interest" << "interested" << "Intéressante" << "Interested";
        QTest::newRow("undecided") << "interest" << "undecided" << "À décider" << "Undecided";
        QTest::newRow("ineligible") << "interest" << "ineligible" << "Non éligible" << "Not eligible";
        QTest::newRow("follow-up") << "event" << "follow_up" << "Relance" << "Follow-up";
        QTest::newRow("meeting") << "event" << "meeting" << "Rendez-vous" << "Meeting";
    }
    void priorityAndInterest()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(QString, french);
        QFETCH(QString, english);
        // The three functions must keep the same signature, or this choice has no common pointer
        // type. A `kind` that is neither "priority" nor "interest" is treated as an event type.
        const auto label = kind == QLatin1String("priority") ? &priorityLabel
                           : kind == QLatin1String("interest") ? &interestLabel
                                                               : &eventTypeLabel;
        QCOMPARE(label(fr, code), french);
        QCOMPARE(label(en, code), english);
    }

    // Three lists are compared whole, so adding or moving an entry means changing it here too. The
    // status order is checked at its two ends, and moveOrder relies on preparing coming before
    // submitted.
    void orders()
    {
        QCOMPARE(priorityOrder, (QStringList{"high", "medium", "low"}));
        QCOMPARE(interestOrder, (QStringList{"interested", "undecided", "ineligible"}));
        QCOMPARE(eventTypeOrder, (QStringList{"interview", "test", "follow_up", "call", "meeting", "other"}));
        QCOMPARE(applicationStatusOrder.first(), QStringLiteral("discovered"));
        QCOMPARE(applicationStatusOrder.last(), QStringLiteral("archived"));
    }
};

// Supplies main() and runs the slots. The .moc include after it is needed because the Q_OBJECT
// class is defined in this .cpp and not in a header.
QTEST_MAIN(TestApplicationVocabulary)
#include "tst_application_vocabulary.moc"
