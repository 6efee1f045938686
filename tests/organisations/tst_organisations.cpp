// The organisations screens against the double's sync server: who sees them, the cards'
// texts, the detail's title and controls by the user's role, the members' roles, the
// invitations, the activity log, leaving and joining, and what each action reads again.
#include "organisations/organisation_dialogs.h"
#include "organisations/organisations_api.h"
#include "sync/sync_action.h"

#include "kit/format/formatters.h"
#include "kit/forms/form_field.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"

#include "double_control.h"
#include "orgs_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tsy;
using namespace tsy::organisations;
using tsy::testing::OrgsFixture;
using tsy::testing::bodyText;
using tsy::testing::waitUntil;
namespace bj = boost::json;

namespace {
// The fixture's own limit, passed to the waits below, so the tests and the fixture keep one value.
constexpr int kPatience = OrgsFixture::kPatience;

// Keeps the order of the rows, so comparing the result with a QStringList checks the titles, their
// number and their order at once.
QStringList rowTitles(const QList<kit::ListRow *> &rows)
{
    QStringList titles;
    for (auto *row : rows)
        titles << row->title();
    return titles;
}
} // namespace

// Each test arranges the double first (organisations, listAnswer, faults, delays), then opens a
// page through the fixture and waits for what it shows. The order matters: the page starts reading
// once it is shown, so an answer changed later would race with the first read.
class TestOrganisations : public QObject {
    Q_OBJECT

    std::unique_ptr<OrgsFixture> f;

    // Searches the current page anew at each call and leaves out hidden rows. Call it again after
    // anything that makes the page read its data: row pointers kept from before may belong to
    // replaced widgets.
    QList<kit::ListRow *> rows(const QString &name) { return f->shownNamed<kit::ListRow>(f->router()->currentPage(), name); }
    bool membersShown()
    {
        // The pointers are tested from left to right because a wait may call this before the page,
        // or its members view, exists.
        return f->detail() && f->detail()->membersView() && f->detail()->membersView()->shown() == kit::AsyncView::Shown::Data;
    }
    // The next form dialog gets `text` typed and, when given, `choice` chosen, then is confirmed.
    void fillNextForm(QString text, QString choice = {})
    {
        // The answer runs later, when the dialog opens, so `text` and `choice` are captured by
        // value: the parameters are gone by then. Call fillNextForm before the click that opens
        // the dialog.
        f->answerNextDialog([text, choice](QDialog *d) {
            auto *form = qobject_cast<OrganisationFormDialog *>(d);
            // A failing QVERIFY returns from this lambda, not from the test: the failure is
            // recorded, the form stays unconfirmed and the test goes on to its next wait.
            QVERIFY(form);
            form->field()->lineEdit()->setText(text);
            if (!choice.isEmpty()) {
                QVERIFY(form->choiceBox());
                // The choice is found by its stored code, such as "ngo", and not by its label, so
                // the lookup does not depend on the language. findData gives -1 when the code is
                // absent.
                const int index = form->choiceBox()->findData(choice);
                QVERIFY(index >= 0);
                form->choiceBox()->setCurrentIndex(index);
                // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
                // user. It is emitted by hand so that code listening for the user's choice runs.
                emit form->choiceBox()->activated(index);
            }
            form->confirmButton()->click();
        });
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row as well, so every row has its own
    // fixture and its request counts begin anew.
    void init() { f = std::make_unique<OrgsFixture>(); }
    // Destroys the fixture before the next init. Without this the assignment in init would build
    // the new fixture while the old one still existed.
    void cleanup() { f.reset(); }

    // Without a paired device the page asks for the sync settings and reads no organisation.
    void syncRequired_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("linked, not paired") << true;
        QTest::newRow("not linked") << false;
    }
    void syncRequired()
    {
        QFETCH(bool, linked);
        // False as the first argument links the device without pairing it, where openPaired passes
        // true. The other row skips the call, so no device is linked at all.
        if (linked)
            f->linkDevice(false, OrgsFixture::kEmail);
        f->signIn();
        QVERIFY(f->show(kit::locations::organisations()));
        QVERIFY(waitUntil([&] { return f->list() && f->list()->syncSettingsButton(); }, kPatience));
        QVERIFY(f->count("GET", QStringLiteral("/sync/status")) >= 1);
        QVERIFY(!f->list()->joinButton()->isVisible());
        QVERIFY(!f->list()->createButton()->isVisible());
        QCOMPARE(f->list()->syncSettingsButton()->text(), QStringLiteral("Open sync settings"));
        // A count of zero would also hold just before a late request. The pause gives such a
        // request time to reach the server before it is ruled out.
        QTest::qWait(100);
        QCOMPARE(f->count("GET", QStringLiteral("/orgs")), 0);
        f->click(f->list()->syncSettingsButton());
        QVERIFY(waitUntil([&] { return f->location() == QStringLiteral("/settings?tab=4"); }, kPatience));
    }

    // A sync status that cannot be read is an error with Retry, not "link this device" said to
    // a paired device, on the first visit as when the kept page is shown again (it reads the
    // status again then); Retry reads it again and the organisations come.
    void aFailedStatusReadOffersRetry_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::newRow("first visit") << false;
        QTest::newRow("shown again") << true;
    }
    void aFailedStatusReadOffersRetry()
    {
        QFETCH(bool, shownBefore);
        f->linkDevice(true, OrgsFixture::kEmail);
        f->signIn();
        // The earlier visit has to succeed, so it comes before the fault is set. Leaving for the
        // dashboard makes the later show() a return to the organisations page.
        if (shownBefore) {
            QVERIFY(f->show(kit::locations::organisations()));
            QVERIFY(waitUntil([&] { return f->list() && f->list()->joinButton()->isVisible(); }, kPatience));
            QVERIFY(f->show(kit::locations::dashboard()));
        }
        enginedouble::Fault fault;
        fault.status = 500;
        fault.code = QStringLiteral("internal_error");
        // High enough to outlast however many status reads the page makes before Retry. Setting
        // the fault again with a count of 0 lifts it, and the retried read then succeeds.
        fault.count = 1000;
        // Faults, delays and spoils take the path with the API prefix, while count() and bodies()
        // take it without, as in "/sync/status".
        const QString status = QLatin1String(enginedouble::kApiPrefix) + QStringLiteral("/sync/status");
        f->server->setFault("GET", status, fault);
        QVERIFY(f->show(kit::locations::organisations()));
        kit::ErrorState *error = nullptr;
        QVERIFY(waitUntil([&] {
            // Looked up at each poll, since the page may not have built the error yet. `error` is
            // captured by reference, so it still points to the state found when its retry button
            // is clicked below.
            error = f->list() ? f->list()->findChild<kit::ErrorState *>() : nullptr;
            return error && error->isVisible();
        }, kPatience));
        QVERIFY(!f->list()->syncSettingsButton());
        QVERIFY(!f->list()->joinButton()->isVisible());
        fault.count = 0;
        f->server->setFault("GET", status, fault);
        f->click(error->retryButton());
        QVERIFY(waitUntil([&] { return f->list()->joinButton()->isVisible(); }, kPatience));
        // findChild finds hidden widgets too, so this asks that the error be gone from the page
        // and not merely hidden. `error` must not be used from here on.
        QVERIFY(!f->list()->findChild<kit::ErrorState *>());
    }

    // The cards: the key number as a whole number, 1 when missing; a role the table lacks
    // reads as the viewer's, in both languages.
    void cards_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no key version") << R"({"id":"o","name":"N","role":"owner"})" << "en" << "Owner · key no. 1";
        // JSON 2.0 is parsed as a floating-point number, not an integer. The card has to accept it
        // and show "2", not "2.0".
        QTest::newRow("key version 2.0") << R"({"id":"o","name":"N","role":"admin","key_version":2.0})" << "en"
                                         << "Administrator · key no. 2";
        // The two values fall back separately: "boss" reads as Viewer, while the key number 3 sent
        // with it is kept.
        QTest::newRow("unknown role") << R"({"id":"o","name":"N","role":"boss","key_version":3})" << "en" << "Viewer · key no. 3";
        QTest::newRow("no role, French") << R"({"id":"o","name":"N"})" << "fr" << "Lecteur · clé n° 1";
    }
    void cards()
    {
        QFETCH(QString, item);
        QFETCH(QString, language);
        QFETCH(QString, subtitle);
        // Set before the page opens, so that the card's texts are built in this language from the
        // start.
        text::Localization::instance().setLanguage(text::languageFromCode(language));
        // The list is answered with this array as it stands, so an item can lack a field or carry
        // a role unknown to the table.
        f->orgs().listAnswer = bj::array{bj::parse(item.toStdString())};
        QVERIFY(f->openPaired(kit::locations::organisations()));
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("organisationRow")).size() == 1; }, kPatience));
        QCOMPARE(rows(QStringLiteral("organisationRow")).front()->subtitle(), subtitle);
        QVERIFY(f->list()->joinButton()->isVisible());
        rows(QStringLiteral("organisationRow")).front()->activate();
        QVERIFY(waitUntil([&] { return f->location() == QStringLiteral("/orgs/o"); }, kPatience));
    }

    // A sync action reads the status again (refreshSyncState), and the list, built on the
    // status, follows it: read again, it shows what the server now holds.
    void theListFollowsTheSyncStatus()
    {
        f->orgs().listAnswer = bj::array{bj::parse(R"({"id":"o","name":"Before","role":"owner"})")};
        QVERIFY(f->openPaired(kit::locations::organisations()));
        QVERIFY(waitUntil([&] { return rowTitles(rows(QStringLiteral("organisationRow"))) == QStringList{"Before"}; }, kPatience));
        f->orgs().listAnswer = bj::array{bj::parse(R"({"id":"o","name":"After","role":"owner"})")};
        // Counted once "Before" is on screen, so the first read is included and only a further one
        // can exceed it. The page is neither left nor reopened in between.
        const int reads = f->count("GET", QStringLiteral("/orgs"));
        testing::run(sync::refreshSyncState(f->container.get()));
        QVERIFY(waitUntil([&] { return rowTitles(rows(QStringLiteral("organisationRow"))) == QStringList{"After"}; }, kPatience));
        QVERIFY(f->count("GET", QStringLiteral("/orgs")) > reads);
    }

    // One organisation, member or event whose number came as the text "NaN" (or another value
    // of the wrong type) replaced the whole screen by "An unexpected error occurred": it is
    // one unreadable row now, and every other row is shown.
    void oneUnreadableItemKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("rowName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        // The value is parsed as JSON below, so the inner quotes matter: this one becomes a string
        // where a number belongs, while the 5 of the next row becomes a number where an e-mail
        // belongs.
        QTest::newRow("organisations") << kit::locations::organisations() << "/orgs" << "organisationRow" << "key_version"
                                       << QByteArray(R"("NaN")");
        QTest::newRow("members") << *kit::locations::organisation(QStringLiteral("org-1")) << "/orgs/{id}/members" << "memberRow"
                                 << "email" << QByteArray("5");
    }
    void oneUnreadableItemKeepsTheOthers()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        QFETCH(QString, rowName);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        f->orgs().listAnswer = bj::array{bj::object{{"id", "org-1"}, {"name", "Réseau"}, {"role", "owner"}},
                                         bj::object{{"id", "org-8"}, {"name", "Atelier Nord"}, {"role", "viewer"}},
                                         bj::object{{"id", "org-9"}, {"name", "Elsewhere"}, {"role", "viewer"}}};
        // A precondition of the members row: three members, one of them spoilt, leave the two
        // readable rows awaited below. The list above holds three organisations for the same
        // reason.
        QCOMPARE(f->orgs().organisations.front().members.size(), std::size_t(3));
        bj::object set;
        set[key.toStdString()] = bj::parse(value.toStdString());
        // Index 1 is the second item, counting from 0. The count of 100 keeps it spoilt if the
        // page reads more than once; otherwise a later read could bring a whole item and a third
        // row.
        f->server->setSpoil("GET", QStringLiteral("/api/v1") + path, {.index = 1, .set = set, .count = 100});
        QVERIFY(f->openPaired(location));
        QVERIFY(waitUntil([&] { return rows(rowName).size() == 2; }, kPatience));
        const auto unreadable = f->router()->currentPage()->findChildren<kit::UnreadableRow *>();
        QCOMPARE(unreadable.size(), 1);
        QVERIFY(unreadable.front()->isVisible());
        // An ErrorState anywhere on the page, even a hidden one, would mean that the single bad
        // item had been treated as a failure of the whole read.
        QVERIFY(!f->router()->currentPage()->findChild<kit::ErrorState *>());
        // In the list's order: the unreadable row stands between the first and the third.
        auto *column = unreadable.front()->parentWidget()->layout();
        QCOMPARE(column->indexOf(unreadable.front()), 1);
    }

    // An organisation's name of a hundred thousand characters left a blank page: its row and
    // the detail's title now hold a few lines of it.
    void aHugeNameKeepsThePage()
    {
        // Seven characters repeated 15,000 times make 105,000.
        const QString huge = QStringLiteral("Réseau ").repeated(15000);
        f->orgs().organisations.front().name = huge;
        QVERIFY(f->openPaired(kit::locations::organisations()));
        const auto named = [&]() -> kit::ListRow * {
            // The title is matched by its beginning because the row holds a shortened name, which
            // equals no text known here. The doubled word sets it apart from a name that merely
            // starts with "Réseau".
            for (auto *row : rows(QStringLiteral("organisationRow")))
                if (row->title().startsWith(QStringLiteral("Réseau Réseau")))
                    return row;
            return nullptr;
        };
        QVERIFY(waitUntil([&] { return named() != nullptr; }, kPatience));
        auto *row = named();
        QVERIFY(row->isVisible());
        QVERIFY(row->title().size() <= text::kLabelMaxChars + 1);
        QVERIFY(row->title().startsWith(QStringLiteral("Réseau Réseau")));
        // Shortening alone does not prove that the row fits: a long text could still stretch it.
        // It must stay lower than the page and no wider than it.
        QVERIFY(row->height() < f->router()->currentPage()->height());
        QVERIFY(row->width() <= f->router()->currentPage()->width());
        row->activate();
        QVERIFY(waitUntil([&] { return f->detail() && f->detail()->page()->titleLabel()->text().startsWith(QStringLiteral("Réseau")); },
                          kPatience));
        QVERIFY(f->detail()->page()->titleLabel()->text().size() <= text::kLabelMaxChars + 1);
    }

    // Before the list holds the organisation, or for an id it does not hold, the page is
    // titled "Organisations" and offers a viewer's controls; once the list says admin, the
    // name, the role, Invite and the activity log.
    void detailFollowsTheOwnRole_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("known");
        QTest::newRow("in the list") << "org-1" << true;
        QTest::newRow("not in the list") << "org-9" << false;
    }
    void detailFollowsTheOwnRole()
    {
        QFETCH(QString, id);
        QFETCH(bool, known);
        // The first member is the signed-in user, so this changes the role that the list reports
        // for org-1, and with it the controls that the detail offers.
        f->orgs().organisations.front().members.front().role = QStringLiteral("admin");
        // The double has to know org-9 so that its members can be read. No member is given, so the
        // user does not belong to it and it stays out of the user's list.
        f->orgs().organisations.push_back({.id = QStringLiteral("org-9"), .name = QStringLiteral("Elsewhere")});
        // Holds back the list alone, so the members are shown while the user's role is still
        // unknown. Without the delay the checks of the viewer's controls would race with the
        // list's answer.
        f->server->setDelay("GET", QStringLiteral("/api/v1/orgs"), std::chrono::milliseconds(700));
        QVERIFY(f->openPaired(*kit::locations::organisation(id)));
        QVERIFY(waitUntil([&] { return membersShown(); }, kPatience));
        QCOMPARE(f->detail()->page()->titleLabel()->text(), QStringLiteral("Organisations"));
        QVERIFY(!f->detail()->inviteButton()->isVisible());
        QVERIFY(f->detail()->leaveButton()->isVisible());
        QVERIFY(!f->detail()->auditView());
        QCOMPARE(f->count("GET", QStringLiteral("/orgs/%1/audit").arg(id)), 0);
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/orgs")) == 1; }, kPatience));
        // For org-9 the list's arrival changes nothing on screen, so there is nothing to wait for
        // but the request. The short pause lets its answer be handled before the page is checked
        // again.
        QTest::qWait(50);
        if (!known) {
            QVERIFY(waitUntil([&] { return f->detail()->leaveButton()->isVisible(); }, kPatience));
            QCOMPARE(f->detail()->page()->titleLabel()->text(), QStringLiteral("Organisations"));
            QVERIFY(!f->detail()->auditView());
            return;
        }
        // From here the list has named org-1 with the role admin: the title, Invite and the
        // activity log follow from that one answer, without the page being reopened.
        QVERIFY(waitUntil([&] { return f->detail()->manages(); }, kPatience));
        QCOMPARE(f->detail()->page()->titleLabel()->text(), QStringLiteral("Réseau des jeunes entrepreneurs"));
        QVERIFY(f->detail()->page()->findChild<QLabel *>() != nullptr);
        QVERIFY(f->detail()->inviteButton()->isVisible());
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("auditRow")).size() == int(kAuditRows); }, kPatience));
        const QStringList labels = [&] {
            QStringList all;
            for (auto *l : f->detail()->page()->findChildren<QLabel *>())
                all << l->text();
            return all;
        }();
        // The role is looked for among all the page's labels, so the test does not depend on where
        // it stands. A failure prints every label text found.
        QVERIFY2(labels.contains(QStringLiteral("Administrator")), qPrintable(labels.join(" | ")));
    }

    // An id with a "/" stays one segment of the path.
    void detailEncodesTheId()
    {
        QVERIFY(f->openPaired(*kit::locations::organisation(QStringLiteral("a/b"))));
        QVERIFY(waitUntil([&] {
            // The raw path is compared because a decoded one would read "a/b" whether or not the
            // id had been encoded. The request is enough here; what the server answers does not
            // matter.
            for (const auto &r : f->server->requests())
                if (r.rawPath == QLatin1String("/api/v1/orgs/a%2Fb/members"))
                    return true;
            return false;
        }, kPatience));
    }

    // Members: the key state, the fingerprint, the role drop-down of a manager; a role
    // the table lacks shows no choice, and only the user's choice sends the role.
    void members()
    {
        // A member of edge cases: markup in the e-mail, the role "chief" that the table lacks, no
        // date, no optional value. Its row must read "since —", with neither a fingerprint nor
        // "key pending".
        f->orgs().organisations.front().members.push_back(
            {QStringLiteral("acc-x"), QStringLiteral("<b>x</b>@example.org"), QStringLiteral("chief"), QString(), std::nullopt, true});
        QVERIFY(f->openPaired(*kit::locations::organisation(QStringLiteral("org-1"))));
        // The user's role comes from the list and the rows from the members, two requests that may
        // end in either order, so both are awaited before the drop-downs are examined.
        QVERIFY(waitUntil([&] { return f->detail()->manages() && rows(QStringLiteral("memberRow")).size() == 4; }, kPatience));
        const auto memberRows = rows(QStringLiteral("memberRow"));
        QCOMPARE(rowTitles(memberRows), (QStringList{"ada@example.org", "bea@example.org", "chris@example.org", "<b>x</b>@example.org"}));
        QCOMPARE(memberRows[0]->subtitle(), QStringLiteral("since 05/01/2026 · fingerprint 7F3A 91C2 44D0"));
        QCOMPARE(memberRows[2]->subtitle(), QStringLiteral("since 20/03/2026 · key pending"));
        QCOMPARE(memberRows[3]->subtitle(), QStringLiteral("since —"));
        // With Qt's default AutoText format a label would render the <b> tags as bold text instead
        // of showing them as part of the address.
        QCOMPARE(memberRows[3]->titleLabel()->textFormat(), Qt::PlainText);
        auto *unknown = memberRows[3]->findChild<QComboBox *>(QStringLiteral("memberRole"));
        // -1 means that nothing is selected. Falling back to the first entry would show a role the
        // member does not have.
        QCOMPARE(unknown->currentIndex(), -1);
        auto *bea = memberRows[1]->findChild<QComboBox *>(QStringLiteral("memberRole"));
        QCOMPARE(bea->currentText(), QStringLiteral("Administrator"));
        // A reader hears whose role it sets, and the role as its value.
        QCOMPARE(QAccessible::queryAccessibleInterface(bea)->text(QAccessible::Name), QStringLiteral("Role of bea@example.org"));
        QCOMPARE(QAccessible::queryAccessibleInterface(bea)->text(QAccessible::Value), QStringLiteral("Administrator"));
        // Filling the drop-downs while the rows are built changes their index too. The pause
        // leaves time for a PATCH wrongly caused by that to show up in the count.
        QTest::qWait(100);
        QCOMPARE(f->count("PATCH", QStringLiteral("/orgs/org-1/members/acc-bea")), 0);

        // Both counts are taken before the role changes, as a change must read the members and the
        // list again; the list also carries the user's own role.
        const int memberReads = f->count("GET", QStringLiteral("/orgs/org-1/members"));
        const int listReads = f->count("GET", QStringLiteral("/orgs"));
        bea->setCurrentIndex(bea->findData(QStringLiteral("viewer")));
        emit bea->activated(bea->currentIndex());
        QVERIFY(waitUntil([&] { return f->count("PATCH", QStringLiteral("/orgs/org-1/members/acc-bea")) == 1; }, kPatience));
        QCOMPARE(bodyText(f->bodies("PATCH", QStringLiteral("/orgs/org-1/members/acc-bea")).front()), QStringLiteral("{\"role\":\"viewer\"}"));
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/orgs/org-1/members")) > memberReads; }, kPatience));
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/orgs")) > listReads; }, kPatience));

        // The last owner cannot step down: the engine's refusal, in the catalogue's words.
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("memberRow")).size() == 4; }, kPatience));
        // The rows are fetched again because the re-read after the first PATCH may have replaced
        // them. Row 0 is the user's own, the sole owner.
        auto *mine = rows(QStringLiteral("memberRow"))[0]->findChild<QComboBox *>(QStringLiteral("memberRole"));
        mine->setCurrentIndex(mine->findData(QStringLiteral("editor")));
        emit mine->activated(mine->currentIndex());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, kPatience));
        // The refusal must leave the double's data untouched: the drop-down was moved to editor,
        // but the stored role is still owner.
        QCOMPARE(f->orgs().organisations.front().members.front().role, QStringLiteral("owner"));
    }

    // A blank e-mail sends the role alone and asks the user to pass the code on; closing
    // reads the activity again, and nothing else.
    void inviteWithoutAnEmail()
    {
        QVERIFY(f->openPaired(*kit::locations::organisation(QStringLiteral("org-1"))));
        QVERIFY(waitUntil([&] { return f->detail()->manages() && f->detail()->auditView(); }, kPatience));
        // The first activity read has to be finished before `audits` is counted. If it were still
        // under way, it could satisfy the wait for a further read below.
        QVERIFY(waitUntil([&] { return f->detail()->auditView()->shown() == kit::AsyncView::Shown::Data; }, kPatience));
        // Two dialogs follow one click, so two answers are queued in the order they open: first
        // the form, left blank with its role untouched, then the dialog that shows the code.
        fillNextForm(QStringLiteral("   "));
        QString message, token;
        // Captures by reference, since `message` and `token` are read after the dialog has closed.
        // The wait below keeps this scope alive while the answer runs.
        f->answerNextDialog([&](QDialog *d) {
            auto *ready = qobject_cast<InvitationReadyDialog *>(d);
            QVERIFY(ready);
            message = ready->messageLabel()->text();
            token = ready->tokenLabel()->text();
            ready->copyButton()->click();
            ready->closeButton()->click();
        });
        const int audits = f->count("GET", QStringLiteral("/orgs/org-1/audit"));
        const int members = f->count("GET", QStringLiteral("/orgs/org-1/members"));
        const int lists = f->count("GET", QStringLiteral("/orgs"));
        f->click(f->detail()->inviteButton());
        // The activity is read after the code's dialog closes, so this wait also ensures that the
        // POST is done and that `message` and `token` are filled.
        QVERIFY(waitUntil([&] { return f->count("GET", QStringLiteral("/orgs/org-1/audit")) > audits; }, kPatience));
        // The body has no e-mail key at all, not an empty one, and carries the form's preset role,
        // editor.
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/orgs/org-1/invites")).front()), QStringLiteral("{\"role\":\"editor\"}"));
        QCOMPARE(message, QStringLiteral("Pass this code on to the person you invite:"));
        QCOMPARE(token, f->orgs().organisations.front().invites.back().token);
        QCOMPARE(QApplication::clipboard()->text(), token);
        // Equality, not "at least": an invitation adds no member and changes no role, so neither
        // list is to be read again.
        QCOMPARE(f->count("GET", QStringLiteral("/orgs/org-1/members")), members);
        QCOMPARE(f->count("GET", QStringLiteral("/orgs")), lists);
    }

    // 60 events show as 50 rows; an event without an e-mail shows its time alone, an
    // unknown action as it came.
    void activityLog()
    {
        auto &audit = f->orgs().organisations.front().audit;
        // Put in front so that it falls within the first kAuditRows events and becomes row 0; the
        // event that was first moves to row 1. It has no e-mail key.
        audit.insert(audit.begin(), bj::object{{"action", "org.renamed"}, {"created_at", "2026-05-04T08:30:00Z"}});
        QVERIFY(f->openPaired(*kit::locations::organisation(QStringLiteral("org-1"))));
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("auditRow")).size() == int(kAuditRows); }, kPatience));
        const auto first = rows(QStringLiteral("auditRow")).front();
        QCOMPARE(first->title(), QStringLiteral("org.renamed"));
        // The expected text comes from the formatter itself, so the test holds in any time zone.
        // Equality with the time alone shows that nothing stands in for the missing e-mail.
        QCOMPARE(first->subtitle(), kit::formatDateTime(text::current(), QStringLiteral("2026-05-04T08:30:00Z")));
        QCOMPARE(rows(QStringLiteral("auditRow"))[1]->title(), QStringLiteral("Organisation created"));
    }

    // Leaving, confirmed, whose call fails: the error, then the list.
    void leaveFailing()
    {
        QVERIFY(f->openPaired(*kit::locations::organisation(QStringLiteral("org-2"))));
        QVERIFY(waitUntil([&] { return membersShown(); }, kPatience));
        testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/orgs/org-2/leave"), 500,
                          QStringLiteral("internal_error"));
        // The failure and the confirmation are both arranged before the click, which opens the
        // dialog and then sends the request.
        f->confirmNextWith(QString());
        f->click(f->detail()->leaveButton());
        QVERIFY(waitUntil([&] { return f->errorShown(); }, kPatience));
        QVERIFY(waitUntil([&] { return f->location() == kit::locations::organisations(); }, kPatience));
    }

    // A blank name or an empty code sends nothing.
    void blankFormsSendNothing_data()
    {
        QTest::addColumn<bool>("join");
        QTest::newRow("create") << false;
        QTest::newRow("join") << true;
    }
    void blankFormsSendNothing()
    {
        QFETCH(bool, join);
        QVERIFY(f->openPaired(kit::locations::organisations()));
        QVERIFY(waitUntil([&] { return f->list() && f->list()->ready(); }, kPatience));
        fillNextForm(QStringLiteral("  "));
        f->click(join ? f->list()->joinButton() : f->list()->createButton());
        // Makes sure that the form was opened and confirmed. Without it the zero count below would
        // also pass if no dialog had appeared.
        QVERIFY(waitUntil([&] { return f->dialogs.pending() == 0; }, kPatience));
        QTest::qWait(150);
        QCOMPARE(f->count("POST", join ? QStringLiteral("/orgs/join") : QStringLiteral("/orgs")), 0);
    }

    // Creating sends the name trimmed and the chosen type, and reads the list again.
    void createAnOrganisation()
    {
        QVERIFY(f->openPaired(kit::locations::organisations()));
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("organisationRow")).size() == 2; }, kPatience));
        fillNextForm(QStringLiteral("  Club  "), QStringLiteral("ngo"));
        f->click(f->list()->createButton());
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("organisationRow")).size() == 3; }, kPatience));
        // "  Club  " arrives as "Club", and the type as the code stored in the choice box, not as
        // its label.
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/orgs")).front()), QStringLiteral("{\"name\":\"Club\",\"org_type\":\"ngo\"}"));
    }

    // Once joined the list is read again, even when the sync after it fails, which says its
    // own error; an unknown code is the engine's refusal.
    void join_data()
    {
        QTest::addColumn<bool>("syncFails");
        QTest::addColumn<bool>("knownCode");
        QTest::newRow("joined") << false << true;
        QTest::newRow("joined, sync failing") << true << true;
        QTest::newRow("unknown code") << false << false;
    }
    void join()
    {
        QFETCH(bool, syncFails);
        QFETCH(bool, knownCode);
        auto &other = f->orgs().organisations.emplace_back();
        other.id = QStringLiteral("org-3");
        other.name = QStringLiteral("Guilde");
        other.members = {{QStringLiteral("acc-o"), QStringLiteral("o@example.org"), QStringLiteral("owner"), {}, std::nullopt, true}};
        // The organisation gets its id before invite() is called with it. The user is not among
        // its members, so the list starts with two rows and Guilde can appear only through
        // joining.
        const QString token = knownCode ? f->orgs().invite(QStringLiteral("org-3"), QStringLiteral("editor")) : QStringLiteral("NOPE");
        QVERIFY(f->openPaired(kit::locations::organisations()));
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("organisationRow")).size() == 2; }, kPatience));
        if (syncFails)
            testing::failNext(*f->server, QStringLiteral("POST"), QStringLiteral("/api/v1/sync/run"), 502, QStringLiteral("sync_unreachable"));
        const int lists = f->count("GET", QStringLiteral("/orgs"));
        // The code is typed with a space on each side; the body checked below must hold it without
        // them.
        fillNextForm(QLatin1Char(' ') + token + QLatin1Char(' '));
        f->click(f->list()->joinButton());
        QVERIFY(waitUntil([&] { return f->count("POST", QStringLiteral("/orgs/join")) == 1; }, kPatience));
        QCOMPARE(bodyText(f->bodies("POST", QStringLiteral("/orgs/join")).front()), QStringLiteral("{\"token\":\"%1\"}").arg(token));
        if (!knownCode) {
            QVERIFY(waitUntil([&] { return f->snackbarSays(testing::catalogueText("sync_invite_invalid"), kit::Snackbar::Kind::Error); },
                              kPatience));
            // A refused code must stop before the sync, as nothing was joined that would need one.
            QCOMPARE(f->count("POST", QStringLiteral("/sync/run")), 0);
            return;
        }
        // Both remaining cases expect the third row: the join took effect on the server before the
        // sync ran, so a failing sync must not hide the new organisation.
        QVERIFY(waitUntil([&] { return rows(QStringLiteral("organisationRow")).size() == 3; }, kPatience));
        QVERIFY(f->count("GET", QStringLiteral("/orgs")) > lists);
        if (syncFails)
            QVERIFY(waitUntil([&] { return f->snackbarSays(testing::catalogueText("sync_unreachable"), kit::Snackbar::Kind::Error); },
                              kPatience));
        else
            QVERIFY(waitUntil([&] {
                return f->snackbarSays(QStringLiteral("Organisation joined. Shared items arrive with the next sync."));
            }, kPatience));
    }

    // The labels of roles and activity in both languages.
    void labels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("fr");
        QTest::newRow("owner") << "owner" << "Owner" << "Propriétaire";
        QTest::newRow("empty role") << "" << "Viewer" << "Lecteur";
        QTest::newRow("key handed") << "key.share" << "Key handed to a member" << "Clé transmise à un membre";
        QTest::newRow("unknown action") << "x.y" << "x.y" << "x.y";
    }
    void labels()
    {
        QFETCH(QString, code);
        QFETCH(QString, en);
        QFETCH(QString, fr);
        // The dot tells the two kinds of code apart: "key.share" and "x.y" are actions, while
        // "owner" and the empty text are roles. A new data row has to keep to this.
        const bool role = !code.contains(QLatin1Char('.'));
        // Each language gets its own AppLocalizations object, so the application's current
        // language plays no part.
        for (const auto language : {text::Language::English, text::Language::French}) {
            const text::AppLocalizations l{language};
            QCOMPARE(role ? roleLabel(l, code) : auditActionLabel(l, code), language == text::Language::English ? en : fr);
        }
    }
};

QTEST_MAIN(TestOrganisations)
#include "tst_organisations.moc"
