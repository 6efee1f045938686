// Each engine call of the organisations screens not failed elsewhere made to fail once, in
// French: a read shows its list's error panel with Retry (which then reads again), an action
// says the catalogue's text and leaves the organisations and their members as they were; a
// name or an address typed into a form comes back in it.
#include "organisations/organisation_dialogs.h"

#include "kit/forms/form_field.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/list_row.h"

#include "failed_calls.h"
#include "orgs_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace tsy;
using namespace tsy::organisations;
using tsy::testing::Fault;
using tsy::testing::OrgsFixture;
using tsy::testing::waitUntil;
using namespace std::chrono_literals;

namespace {

// One value per engine call under test, and the branch of the switch that makes that call. The
// branches share one signed-in fixture and lean on each other: `create` works on the list that
// `listRead` left open, and `invite`, `changeRole` and `removeMember` on the detail page that
// `auditRead` opened. A new step must leave the page its followers expect.
enum class Step { listRead, create, membersRead, auditRead, invite, changeRole, removeMember };

constexpr int kPatience = OrgsFixture::kPatience;

} // namespace

Q_DECLARE_METATYPE(Step)

class TestOrganisationsFailures : public QObject {
    Q_OBJECT

    std::unique_ptr<OrgsFixture> f;

    // Read afresh from the current page at each call, so it serves both as a condition to wait on
    // and as a before and after picture of a list.
    QStringList titles(const QString &name)
    {
        QStringList shown;
        for (auto *row : f->shownNamed<kit::ListRow>(f->router()->currentPage(), name))
            shown << row->title();
        return shown;
    }
    // The next form dialog: `typed` entered and confirmed, or, with nothing, what it shows read and the dialog cancelled.
    void answerForm(std::optional<QString> typed, QString *shown = nullptr)
    {
        // Armed before the click that opens the dialog. The handler runs later, so `shown` must
        // point at something that still lives then; the callers wait for it to be filled before
        // they leave its scope.
        f->answerNextDialog([typed, shown](QDialog *d) {
            auto *form = qobject_cast<OrganisationFormDialog *>(d);
            QVERIFY(form);
            // A call without `typed` has to pass `shown`, because it is written without a null
            // check.
            if (!typed) {
                *shown = form->field()->lineEdit()->text();
                form->cancelButton()->click();
                return;
            }
            form->field()->lineEdit()->setText(*typed);
            form->confirmButton()->click();
        });
    }
    // Waits for the members view to exist, not for its data, so that a caller can still meet the
    // view in its error state.
    bool showDetail(const QString &id)
    {
        return f->show(*kit::locations::organisation(id)) && waitUntil([&] { return f->detail() && f->detail()->membersView(); }, kPatience);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Long enough that a message cannot run out before a slow check has read it; init() takes
        // it away between rows instead.
        kit::Snackbar::setDuration(60s);
        f = std::make_unique<OrgsFixture>();
        f->linkDevice(true, OrgsFixture::kEmail);
        f->signIn();
        text::Localization::instance().setLanguage(text::Language::French);
    }
    void cleanupTestCase() { f.reset(); }
    // Runs before each data row too. With messages lasting a minute, the one from the row before
    // could otherwise be taken for the answer to this row's failed call.
    void init()
    {
        if (f->window)
            delete f->snackbar();
    }

    // The order of the rows is part of the test, since no row starts from a fresh fixture and the
    // later ones act on the page an earlier one opened.
    void aFailedCallLeavesTheOrganisationsAsTheyWere_data()
    {
        testing::failedCallColumns<Step>();
        QTest::newRow("GET orgs") << "GET" << "/orgs" << Fault::internal << Step::listRead;
        QTest::newRow("POST orgs (create)") << "POST" << "/orgs" << Fault::busy << Step::create;
        QTest::newRow("GET members") << "GET" << "/orgs/{id}/members" << Fault::internal << Step::membersRead;
        QTest::newRow("GET audit") << "GET" << "/orgs/{id}/audit" << Fault::busy << Step::auditRead;
        QTest::newRow("POST invites") << "POST" << "/orgs/{id}/invites" << Fault::internal << Step::invite;
        QTest::newRow("PATCH member role") << "PATCH" << "/orgs/{id}/members/{account}" << Fault::internal << Step::changeRole;
        QTest::newRow("DELETE member") << "DELETE" << "/orgs/{id}/members/{account}" << Fault::conflict << Step::removeMember;
    }
    void aFailedCallLeavesTheOrganisationsAsTheyWere()
    {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(Fault, fault);
        QFETCH(Step, step);
        const auto toldWrite = [&] { return testing::toldWriteError(f->window, fault, kPatience); };

        switch (step) {
        case Step::listRead: {
            // Armed before the page is shown, because showing it is what sends the read.
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(f->show(kit::locations::organisations()));
            QVERIFY(waitUntil([&] { return f->list() && f->list()->listView(); }, kPatience));
            QVERIFY2(waitUntil([&] { return testing::showsReadError(f->list(), fault); }, kPatience), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            // The fault was good for one call only, so the read that Retry starts goes through and
            // the two organisations appear.
            f->click(testing::shownErrorState(f->list())->retryButton());
            QVERIFY(waitUntil([&] { return titles(QStringLiteral("organisationRow")).size() == 2; }, kPatience));
            return;
        }
        case Step::create: {
            // No navigation here: the list is still open from the row before. Its rows are waited
            // for, so that `before` is not taken from a half-filled page.
            QVERIFY(waitUntil([&] { return titles(QStringLiteral("organisationRow")).size() == 2; }, kPatience));
            const QStringList before = titles(QStringLiteral("organisationRow"));
            answerForm(QStringLiteral("Club de Lyon"));
            testing::failOnce(*f->server, method, path, fault);
            f->click(f->list()->createButton());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QCOMPARE(titles(QStringLiteral("organisationRow")), before);
            // The page could look unchanged while the engine had stored the new one, so the
            // engine's own data is counted too.
            QCOMPARE(int(f->orgs().organisations.size()), 2);
            QString shown;
            // Opened a second time, the form must offer the name whose creation failed. This
            // answer cancels, so nothing more is sent.
            answerForm(std::nullopt, &shown);
            f->click(f->list()->createButton());
            QVERIFY(waitUntil([&] { return !shown.isEmpty(); }, kPatience));
            QCOMPARE(shown, QStringLiteral("Club de Lyon"));
            break;
        }
        case Step::membersRead:
        case Step::auditRead: {
            // The members row left org-1 open. Going to the list first makes the detail page open
            // anew and read its lists again with the fault in place.
            if (step == Step::auditRead)
                QVERIFY(f->show(kit::locations::organisations()));
            testing::failOnce(*f->server, method, path, fault);
            QVERIFY(showDetail(QStringLiteral("org-1")));
            // showDetail() has waited for the members view alone; the audit view needs its own
            // wait before it is picked below.
            QVERIFY(waitUntil([&] { return f->detail()->manages() && f->detail()->auditView(); }, kPatience));
            kit::AsyncView *view = step == Step::membersRead ? f->detail()->membersView() : f->detail()->auditView();
            QVERIFY2(waitUntil([&] { return testing::showsReadError(view, fault); }, kPatience), testing::toldText(f->window));
            QVERIFY(!testing::engineWordsShownRaw(f->window));
            f->click(testing::shownErrorState(view)->retryButton());
            QVERIFY(waitUntil([&] { return view->shown() == kit::AsyncView::Shown::Data; }, kPatience));
            // The read steps leave here, having checked for raw engine words while the error panel
            // was still up; after Retry there would be nothing to check.
            return;
        }
        case Step::invite: {
            QVERIFY(waitUntil([&] { return f->detail() && f->detail()->manages(); }, kPatience));
            // Counted before the call, so the comparison below holds whatever number of invites
            // the fixture starts with.
            const auto invites = f->orgs().organisations.front().invites.size();
            answerForm(QStringLiteral("bob@example.org"));
            testing::failOnce(*f->server, method, path, fault);
            f->click(f->detail()->inviteButton());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QCOMPARE(f->orgs().organisations.front().invites.size(), invites);
            QString shown;
            answerForm(std::nullopt, &shown);
            f->click(f->detail()->inviteButton());
            QVERIFY(waitUntil([&] { return !shown.isEmpty(); }, kPatience));
            QCOMPARE(shown, QStringLiteral("bob@example.org"));
            break;
        }
        case Step::changeRole: {
            QVERIFY(waitUntil([&] { return titles(QStringLiteral("memberRow")).size() == 3; }, kPatience));
            // Looks the row and its box up again on every call, as the list may be rebuilt between
            // two polls. Gives an empty string while the second member or its box is not there,
            // which the wait below simply polls past.
            const auto roleShown = [&] {
                auto rows = f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("memberRow"));
                auto *box = rows.size() > 1 ? rows.at(1)->findChild<QComboBox *>(QStringLiteral("memberRole")) : nullptr;
                return box ? box->currentData().toString() : QString();
            };
            const QString role = roleShown();
            // The role must differ from the one about to be chosen, or going back to it would
            // prove nothing.
            QVERIFY(!role.isEmpty() && role != QLatin1String("viewer"));
            testing::failOnce(*f->server, method, path, fault);
            // Looked up after failOnce(), which runs the event loop: a pointer taken earlier might
            // belong to a row that has since been replaced.
            auto *box = f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("memberRow")).at(1)->findChild<QComboBox *>(
                QStringLiteral("memberRole"));
            box->setCurrentIndex(box->findData(QStringLiteral("viewer")));
            // QComboBox emits activated() only for a choice made by the user, not for
            // setCurrentIndex(), so the test emits it itself.
            emit box->activated(box->currentIndex());
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            // The role the engine holds is shown again, not the one refused.
            QVERIFY(waitUntil([&] { return roleShown() == role; }, kPatience));
            QCOMPARE(f->orgs().organisations.front().members.at(1).role, role);
            break;
        }
        case Step::removeMember: {
            QVERIFY(waitUntil([&] { return titles(QStringLiteral("memberRow")).size() == 3; }, kPatience));
            const QStringList before = titles(QStringLiteral("memberRow"));
            testing::failOnce(*f->server, method, path, fault); // first: it runs the loop
            auto rows = f->shownNamed<kit::ListRow>(f->detail(), QStringLiteral("memberRow"));
            // Armed before the click, as the confirmation opens in answer to it.
            f->confirmNextWith(QString());
            f->click(rows.at(1)->findChild<QAbstractButton *>(QStringLiteral("removeMember")));
            QVERIFY2(toldWrite(), testing::toldText(f->window));
            QCOMPARE(titles(QStringLiteral("memberRow")), before);
            QCOMPARE(int(f->orgs().organisations.front().members.size()), 3);
            break;
        }
        }
        // Reached by the write steps only, with their message still on screen.
        QVERIFY(!testing::engineWordsShownRaw(f->window));
    }
};

QTEST_MAIN(TestOrganisationsFailures)
#include "tst_organisations_failures.moc"
