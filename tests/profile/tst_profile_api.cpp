// The profile's engine calls against the double over real loopback HTTP: every change path
// and what it sends, the lenient reading of the profile, an item without id sending nothing,
// the skill suggestions, and the change routine that runs one change at a time, reads the
// profile once after a success and not after a failure.
#include "profile/profile_api.h"

#include "engine_connection/engine_client.h"
#include "kit/dialogs/dialogs.h"
#include "profile_store.h"
#include "screen_fixture.h"

#include <QtTest>

#include <boost/json.hpp>

using namespace tsy;
using namespace tsy::profile;
using tsy::testing::run;
namespace json = boost::json;

namespace {

// Builds a record from literal pairs by appending them one by one, so their order is kept and a
// repeated key would give two entries. The order matters because one test below compares the keys
// of a sent body in sequence.
RecordValues record(std::initializer_list<std::pair<QString, QVariant>> entries)
{
    RecordValues out;
    for (const auto &e : entries)
        out.entries.push_back(e);
    return out;
}

// Boost.JSON walks an object in the order its keys were inserted, so for a parsed body this gives
// the keys in the order they were sent. as_object() throws when the body is not an object.
QStringList keysOf(const json::value &body)
{
    QStringList out;
    for (const auto &entry : body.as_object())
        out << QString::fromStdString(std::string(entry.key()));
    return out;
}

// The screen fixture, already signed in, with the double's profile at hand. The tests build their
// own one, so no profile or request count carries over from test to test.
struct ProfileFixture : testing::ScreenFixture {
    ProfileFixture() { signIn(); }
    enginedouble::ProfileDouble &store() { return server->data<enginedouble::ProfileDouble>(); }
    std::shared_ptr<engine::EngineClient> client() { return engine::requireEngineClientForScreen(*container); }
    // Swaps the whole stored profile, so a section left out of the text is absent rather than kept
    // from before. Text that is not a JSON object throws here.
    void replace(const char *profile) { store().replace(json::parse(profile).as_object()); }
    // Keeps the profile cell watched, as a screen does, until the fixture goes.
    void watchProfile()
    {
        // Each new state of the cell is copied into last, which lets a test compare what a screen
        // would see without asking the engine again, an extra read that would upset the GET
        // counts.
        subscription = container->listen(profileProvider, [this](const cells::AsyncValue<Profile> &v) { last = v; }, true);
        // Turns the event loop until the first read has landed. Counts of GET /profile taken after
        // this call therefore start from a settled state.
        QTRY_VERIFY(last.hasData());
    }
    cells::AsyncValue<Profile> last;
    // Declared after last so that it is destroyed first: the listener writes into last and must
    // not outlive it.
    cells::Subscription subscription;
};


} // namespace

class TestProfileApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAMissingOrPartProfileLeniently()
    {
        ProfileFixture f;
        // Holds the loose forms the reader has to accept: the number 1 for a flag, a skill with no
        // level, the same skill name twice, a place with either half absent or null, and null for
        // the organization. Whole sections such as experiences and links are left out.
        f.replace(R"({"general":{"full_name":"Awa","experience_years":2.5,"willing_to_relocate":false},
                      "onboarding_completed":1,
                      "skills":[{"name":"Go","is_primary":1,"level":3.0},{"name":"Go"}],
                      "preferred_locations":[{"region_label":"Afrique centrale"},{"country_code":"CM","region_label":null}],
                      "organization":null})");
        const Profile p = run(fetchProfile(f.client()));
        QCOMPARE(p.general.text(QStringLiteral("full_name")), QStringLiteral("Awa"));
        QCOMPARE(p.general.value(QStringLiteral("experience_years")).toDouble(), 2.5);
        // A stored false has to stay a false value, distinct from a field that is absent, which
        // the next check covers with contains().
        QCOMPARE(p.general.value(QStringLiteral("willing_to_relocate")), QVariant(false));
        QVERIFY(!p.general.contains(QStringLiteral("city")));
        QVERIFY(p.onboardingCompleted);
        QVERIFY(p.experiences.empty() && p.links.empty() && p.languages.empty());
        QVERIFY(!p.organisation);
        QCOMPARE(int(p.skills.size()), 2);
        QVERIFY(p.skills[0].isPrimary);
        // An absent level is read as no value, not as 0.
        QVERIFY(!p.skills[1].level);
        // An absent country_code here and a null region_label in the next place both become
        // nullopt.
        QCOMPARE(p.preferredLocations[0], (PreferredLocation{std::nullopt, QStringLiteral("Afrique centrale")}));
        QCOMPARE(p.preferredLocations[1], (PreferredLocation{QStringLiteral("CM"), std::nullopt}));
        // The double works the completeness out of what is filled: skills and locations (a name
        // without a country is no identity yet).
        QCOMPARE(p.completenessPercent, 25.0);
        QVERIFY(p.completenessMissing.contains(QStringLiteral("identity")));
        QVERIFY(p.completenessMissing.contains(QStringLiteral("education")));
        QVERIFY(!p.completenessMissing.contains(QStringLiteral("skills")));
    }

    void itemChangesReachTheDouble()
    {
        ProfileFixture f;
        // The empty QVariant stands for a field left blank. It is not dropped from the request:
        // city is among the keys expected in the PUT body below.
        const RecordValues experience = record({{"job_title", "Analyst"}, {"employer", "Acme"}, {"start_date", "2021-05"},
                                                {"is_current", true}, {"city", QVariant()}});
        run(createProfileItem(f.client(), QStringLiteral("experiences"), experience));
        Profile p = run(fetchProfile(f.client()));
        QCOMPARE(int(p.experiences.size()), 1);
        // The id is given by the double and learnt by reading the profile back. The edit and the
        // deletion below both need it in their path.
        const QString id = p.experiences[0].text(QStringLiteral("id"));
        QVERIFY(!id.isEmpty());
        QCOMPARE(p.experiences[0].value(QStringLiteral("city")), QVariant());

        // Copied from the record that was sent, not from the one read back, so the edited record
        // has the same five fields and no id. set() replaces the employer in place, as the
        // unchanged key order in the body shows.
        RecordValues edited = experience;
        edited.set(QStringLiteral("employer"), QStringLiteral("Globex"));
        run(updateProfileItem(f.client(), QStringLiteral("experiences"), id, edited));
        const auto bodies = f.bodies("PUT", QStringLiteral("/profile/experiences/") + id);
        QCOMPARE(int(bodies.size()), 1);
        QCOMPARE(keysOf(bodies[0]), (QStringList{"job_title", "employer", "start_date", "is_current", "city"}));
        p = run(fetchProfile(f.client()));
        QCOMPARE(p.experiences[0].text(QStringLiteral("employer")), QStringLiteral("Globex"));

        run(deleteProfileItem(f.client(), QStringLiteral("experiences"), id));
        QVERIFY(run(fetchProfile(f.client())).experiences.empty());

        // The organisation is a single record, not a list, so it has no id and the same call
        // creates it when none is stored.
        run(updateOrganisation(f.client(), record({{"name", "Coop"}, {"org_type", "cooperative"}})));
        QCOMPARE(run(fetchProfile(f.client())).organisation->text(QStringLiteral("name")), QStringLiteral("Coop"));
        run(deleteOrganisation(f.client()));
        QVERIFY(!run(fetchProfile(f.client())).organisation);
    }

    void listChangesSendWholeLists()
    {
        ProfileFixture f;
        // The level 3.7 goes out as 3, cut rather than rounded to 4, and a level with no value
        // goes out as null with its key kept. The two equal names are both sent.
        run(updateSkills(f.client(), {{QStringLiteral("Go"), 3.7, true}, {QStringLiteral("Go"), std::nullopt, false}}));
        // An empty level is sent as an empty string, unlike the country with no value below, which
        // is sent as null.
        run(updateLanguages(f.client(), {{QStringLiteral("fr"), QString()}}));
        run(updateLinks(f.client(), {{QStringLiteral("github"), QStringLiteral("https://x")}}));
        run(updateLocations(f.client(), {{std::nullopt, QStringLiteral("Afrique centrale")}}));
        // Boost.JSON treats an integer and a floating-point number as different kinds when
        // comparing, so this also requires the level to be sent as the integer 3 and not as 3.0.
        const json::value skills = json::parse(R"([{"name":"Go","level":3,"is_primary":true},{"name":"Go","level":null,"is_primary":false}])");
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/skills")).at(0), skills);
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/languages")).at(0), json::parse(R"([{"language_code":"fr","cefr_level":""}])"));
        QCOMPARE(f.bodies("PUT", QStringLiteral("/profile/locations")).at(0),
                 json::parse(R"([{"country_code":null,"region_label":"Afrique centrale"}])"));
        const Profile p = run(fetchProfile(f.client()));
        QCOMPARE(p.links, (std::vector<ProfileLink>{{QStringLiteral("github"), QStringLiteral("https://x")}}));
        QCOMPARE(int(p.skills.size()), 2);
        QCOMPARE(p.skills[0].level, std::optional<double>(3));
    }

    void anItemWithoutIdSendsNothing_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("edit") << false;
        QTest::newRow("delete") << true;
    }
    void anItemWithoutIdSendsNothing()
    {
        QFETCH(bool, deleting);
        ProfileFixture f;
        // Counted first and compared later, since signing in may already have sent requests of its
        // own.
        const int before = int(f.server->requests().size());
        bool failed = false;
        // Both calls are refused through an exception that comes out of run(). With an empty id
        // the path would end after the slash and point at no item.
        try {
            if (deleting)
                run(deleteProfileItem(f.client(), QStringLiteral("projects"), QString()));
            else
                run(updateProfileItem(f.client(), QStringLiteral("projects"), QString(), record({{"title", "x"}})));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(int(f.server->requests().size()), before);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("names");
        // An empty query in a row means that no request may be sent at all.
        QTest::newRow("one letter") << "j" << QString() << QStringList{};
        // The text is trimmed before its length is judged: four characters here, but one letter
        // once trimmed, so nothing is asked.
        QTest::newRow("spaces around one letter") << "  j " << QString() << QStringList{};
        QTest::newRow("two letters") << "ja" << "q=ja&limit=12"
                                     << QStringList{"Java", "JavaScript", "Java EE", "Javelin", "Javanese", "Java Swing",
                                                    "Java ME", "Java FX", "Jakarta EE"};
        // The text is sent as typed apart from the spaces, so q is go in lower case, while the
        // double answers with its own spelling, Go.
        QTest::newRow("trimmed") << " go " << "q=go&limit=12" << QStringList{"Go"};
    }
    void suggestions()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        QFETCH(QStringList, names);
        ProfileFixture f;
        // The names are compared in order, so the suggestions have to keep the order in which the
        // engine gave them.
        QCOMPARE(run(suggestSkills(f.client(), typed)), names);
        const auto sent = f.received("GET", QStringLiteral("/ref/skills"));
        QCOMPARE(int(sent.size()), query.isEmpty() ? 0 : 1);
        if (!query.isEmpty())
            QCOMPARE(sent[0].query.toString(), query);
    }

    void aSuccessfulChangeReadsTheProfileOnce()
    {
        ProfileFixture f;
        f.watchProfile();
        QWidget screen;
        // Taken after the first read, so the one extra GET expected below can be due to nothing
        // but the change.
        const int gets = f.count("GET", QStringLiteral("/profile"));
        run(saveProfileChange(&screen, *f.container, f.last.value(), [](std::shared_ptr<engine::EngineClient> client, Profile) {
            return updateGeneralInfo(client, record({{"full_name", "Awa"}}));
        }));
        // Compared at once, without waiting: the task ends only after the profile has been read
        // again and the listener has received it. Code that awaits a change may rely on that.
        QCOMPARE(f.count("GET", QStringLiteral("/profile")), gets + 1);
        QCOMPARE(f.last.value().general.text(QStringLiteral("full_name")), QStringLiteral("Awa"));
    }

    void aFailedChangeShowsTheErrorAndReadsNothing()
    {
        ProfileFixture f;
        QWidget *window = f.openWindow();
        f.watchProfile();
        const int gets = f.count("GET", QStringLiteral("/profile"));
        // Refuses the next change with a 500, once. The read counts below stay meaningful because
        // it applies to a change and not to a GET.
        f.store().failNextChange(500, QStringLiteral("internal_error"));
        // run() passes exceptions on, as the test of the item without id shows, and nothing
        // catches one here. The routine must therefore deal with the failure itself and end
        // normally.
        run(saveProfileChange(window, *f.container, f.last.value(), [](std::shared_ptr<engine::EngineClient> client, Profile) {
            return updateGeneralInfo(client, record({{"full_name", "Awa"}}));
        }));
        QTRY_VERIFY(kit::Snackbar::shownIn(window));
        QCOMPARE(f.count("GET", QStringLiteral("/profile")), gets);
    }

    void aFailureAfterTheScreenWentSaysNothing()
    {
        ProfileFixture f;
        QWidget *window = f.openWindow();
        f.watchProfile();
        const int gets = f.count("GET", QStringLiteral("/profile"));
        f.store().failNextChange(500, QStringLiteral("internal_error"));
        // A child of the window, so it can be deleted by itself while the window stays. A message
        // shown by mistake would then still have a place to appear, and the check below would see
        // it.
        auto *screen = new QWidget(window);
        // Holds the answer back for 200 ms so that the screen can be deleted between the request
        // and its failure.
        f.server->setDelay("PUT", QStringLiteral("/api/v1/profile/general"), std::chrono::milliseconds(200));
        auto task = saveProfileChange(screen, *f.container, f.last.value(), [](std::shared_ptr<engine::EngineClient> client, Profile) {
            return updateGeneralInfo(client, record({{"full_name", "Awa"}}));
        });
        // Waits for the PUT to be counted before the screen goes. Without this the change might
        // not have been sent yet, which would be a different case.
        QTRY_COMPARE(f.count("PUT", QStringLiteral("/profile/general")), 1);
        delete screen;
        run(std::move(task));
        // Gives a late message or a late read time to appear, since the two checks that follow are
        // about something not happening.
        QTest::qWait(50);
        QVERIFY(!kit::Snackbar::shownIn(window));
        QCOMPARE(f.count("GET", QStringLiteral("/profile")), gets);
    }

    void quickChangesBuildOnEachOther()
    {
        ProfileFixture f;
        f.watchProfile();
        QWidget screen;
        f.server->setDelay("PUT", QStringLiteral("/api/v1/profile/skills"), std::chrono::milliseconds(100));
        // Builds a change that adds one skill to the profile the routine hands it. The name is
        // captured by value because the second change runs after this expression is gone. Since a
        // PUT replaces the whole list, using the list known at the call would lose a skill: from
        // an empty profile, both changes would send one name, and Rust alone would remain. Built
        // on each other, they send Go, then Go and Rust.
        const auto addSkill = [](QString name) {
            return [name](std::shared_ptr<engine::EngineClient> client, Profile current) {
                auto skills = current.skills;
                skills.push_back({name, std::nullopt, false});
                return updateSkills(client, skills);
            };
        };
        // Both begun before either answer: the second waits and is built from the profile read after the first.
        auto first = saveProfileChange(&screen, *f.container, f.last.value(), addSkill(QStringLiteral("Go")));
        auto second = saveProfileChange(&screen, *f.container, f.last.value(), addSkill(QStringLiteral("Rust")));
        run(std::move(first));
        run(std::move(second));
        QStringList names;
        for (const Skill &s : f.last.value().skills)
            names << s.name;
        QCOMPARE(names, (QStringList{"Go", "Rust"}));
    }
};

// The test class is declared in this .cpp, so the code moc makes for it has to be included after
// the class.
QTEST_MAIN(TestProfileApi)
#include "tst_profile_api.moc"
