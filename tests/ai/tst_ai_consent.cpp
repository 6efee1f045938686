// The AI consent flow and the AI-usable state against the engine double over loopback
// HTTP: what the consent dialog shows, what is recorded, how an AI action is retried,
// declined or failed, and when AI actions are offered.
#include "ai/ai_api.h"
#include "ai/ai_consent.h"
#include "engine_connection/engine_client.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include "ai_store.h"
#include "screen_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QApplication>

using namespace tsy;
namespace bj = boost::json;

namespace {

// Runs the consent flow end to end: an action is refused for want of consent, a dialog asks, the
// answer is posted to the provider, and the action runs again or gives way to a fallback. Dialog
// answers and faults are armed before the call, because testing::run comes back only when the
// coroutine has ended. Effects are then read from the requests the double received and from the
// container's cells. The remaining tests cover the cell that says whether AI can be used, the
// engine calls beneath it all, and the provider labels.
enginedouble::AiStore &aiStore(testing::ScreenFixture &f) { return f.server->data<enginedouble::AiStore>(); }

// What the consent dialog showed when it was answered.
struct Shown {
    // Counts consent dialogs alone; another kind of dialog is rejected without being counted.
    int dialogs = 0;
    // The texts are those of the last dialog answered, while the count adds up over all of them.
    QString title;
    QString intro;
    QStringList purposes;
};

// Answers the next consent dialog by pressing Allow or Continue without AI (or Escape).
void answerConsent(testing::ScreenFixture &f, const QString &how, Shown *shown)
{
    // The handler runs later, when a dialog opens. It therefore copies the answer's name but keeps
    // the caller's pointer, so the Shown must outlive the flow being tested.
    f.answerNextDialog([how, shown](QDialog *dialog) {
        auto *consent = qobject_cast<ai::AiConsentDialog *>(dialog);
        // An unexpected dialog is closed rather than left open, since the flow waiting on it would
        // not end. The test then fails on its counts.
        if (!consent) {
            dialog->reject();
            return;
        }
        ++shown->dialogs;
        shown->title = testing::shownText(consent->titleLabel()->text());
        shown->intro = consent->introLabel()->text();
        // Several answers may share one Shown; without this, a second dialog's purposes would be
        // added to those of the first.
        shown->purposes.clear();
        for (auto *label : consent->purposeLabels())
            shown->purposes << label->text();
        // Keys go where the dialog put the focus, as a person's would, in the active dialog.
        if (how != QLatin1String("allow") && how != QLatin1String("decline")) {
            // The offscreen platform activates no window by itself.
            QApplication::setActiveWindow(consent);
        }
        // Looks the focus up at the moment of the call, as a Tab may have moved it since the last
        // key. When the focus is outside the dialog, the dialog itself gets the key.
        const auto focused = [consent]() -> QWidget * {
            QWidget *w = QApplication::focusWidget();
            return w && consent->isAncestorOf(w) ? w : consent;
        };
        // Clicking the buttons directly needs no focus, so these two answers work without the
        // window being activated.
        if (how == QLatin1String("allow"))
            consent->allowButton()->click();
        else if (how == QLatin1String("decline"))
            consent->declineButton()->click();
        else if (how == QLatin1String("enter"))
            QTest::keyClick(focused(), Qt::Key_Enter);
        else if (how == QLatin1String("return"))
            QTest::keyClick(focused(), Qt::Key_Return);
        else if (how == QLatin1String("tab then enter")) {
            // Tab moves from the default button, which declines, to Allow. The second focused()
            // call must come after it, or Enter would go to the old button.
            QTest::keyClick(focused(), Qt::Key_Tab);
            QTest::keyClick(focused(), Qt::Key_Enter);
        } else
            QTest::keyClick(consent, Qt::Key_Escape);
    });
}

// Keeps the providers list watched, as a settings tab would, so a refetch can be seen.
void watchProviders(testing::ScreenFixture &f, QObject *owner)
{
    // The subscription lasts as long as the owner, so the owner has to live until the refetch has
    // been counted.
    cells::watch(owner, *f.container, ai::aiProvidersProvider, [](const auto &) {});
    // Waits for the first list, so that a count taken afterwards already includes its request and
    // later growth is a refetch.
    QTRY_VERIFY(f.container->read(ai::aiProvidersProvider).hasData());
}

// The further fields the engine sends with a refusal: what would be sent, and to whom. The id
// matches the provider the consent tests seed, so the grant finds it.
bj::object consentRefusalExtra(const char *providerId = "p1")
{
    return bj::object{{"purposes", bj::array{"profile_to_ai", "cv_parsing_ai"}},
                      {"provider_name", "Mistral"},
                      {"provider_id", providerId}};
}

} // namespace

// Most tests build their own fixture, and with it their own engine double, so request counts start
// afresh for each data row.
class TestAiConsent : public QObject {
    Q_OBJECT

private slots:

    // askAiConsent: the refusal's further fields and the user's answer → the dialog shown,
    // the answer, the consent recorded and the providers fetched again.
    void askConsent_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("french");
        QTest::addColumn<bool>("granted");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("purposes");
        QTest::addColumn<QString>("consentPath"); // empty: nothing posted

        // Paths are given as the client's callers write them, without the /api/v1 prefix that the
        // faults below carry.
        const QString p1 = QStringLiteral("/ai/providers/p1/consents");
        // In the order of the purposes profile_to_ai and cv_parsing_ai, so both[0] is the
        // profile's text and both[1] the CV's.
        const QStringList both{QStringLiteral("Your anonymised profile (education, experience, skills, languages)"),
                               QStringLiteral("Your CV text, without name, e-mail, phone or links")};
        // Shown for a purpose the dialog has no text of its own for, so the user still sees a row
        // for it.
        const QString generic = QStringLiteral("The text needed for the task (query or public announcement)");
        // The answer armed is "allow", yet the result is false: without a provider there is
        // nowhere to record a consent, so nothing is asked and nothing posted.
        QTest::newRow("no provider_id: no dialog")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral"})") << "allow" << false << false
            << 0 << "" << QStringList{} << "";
        QTest::newRow("empty provider_id counts as missing")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral","provider_id":""})") << "allow"
            << false << false << 0 << "" << QStringList{} << "";
        // The other half of the condition: a consent without purposes would cover nothing, so no
        // question is put, whether the list is absent or empty.
        QTest::newRow("no purposes: no dialog")
            << QByteArray(R"({"provider_name":"Mistral","provider_id":"p1"})") << "allow" << false << false << 0 << ""
            << QStringList{} << "";
        QTest::newRow("empty purposes: no dialog")
            << QByteArray(R"({"purposes":[],"provider_name":"Mistral","provider_id":"p1"})") << "allow" << false
            << false << 0 << "" << QStringList{} << "";
        QTest::newRow("allow: purposes posted in order")
            << QByteArray(R"({"purposes":["profile_to_ai","cv_parsing_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "allow" << false << true << 1 << "Send data to Mistral?" << both << p1;
        QTest::newRow("continue without AI")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "decline" << false << false << 1 << "Send data to Mistral?" << QStringList{both[0]} << "";
        QTest::newRow("escape counts as declining")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "escape" << false << false << 1 << "Send data to Mistral?" << QStringList{both[0]} << "";
        // Enter alone never sends the profile away: the default is to go on without AI, and
        // allowing takes a deliberate move to the Allow button.
        QTest::newRow("enter declines")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "enter" << false << false << 1 << "Send data to Mistral?" << QStringList{both[0]} << "";
        QTest::newRow("return declines")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "return" << false << false << 1 << "Send data to Mistral?" << QStringList{both[0]} << "";
        // The same Enter key as in the row that declines; the Tab before it makes the difference,
        // and this time the consent is posted.
        QTest::newRow("tab to allow, then enter")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "tab then enter" << false << true << 1 << "Send data to Mistral?" << QStringList{both[0]} << p1;
        // A missing name does not stop the question, since the id is what the consent needs. The
        // name's place in the title stays blank.
        QTest::newRow("no provider name")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_id":"p1"})") << "decline" << false << false << 1
            << "Send data to ?" << QStringList{both[0]} << "";
        QTest::newRow("empty provider name, French")
            << QByteArray(R"({"purposes":["profile_to_ai"],"provider_name":"","provider_id":"p1"})") << "decline"
            << true << false << 1 << "Envoyer des données à  ?"
            << QStringList{QStringLiteral("Votre profil anonymisé (formations, expériences, compétences, langues)")}
            << "";
        // One row per purpose, without merging: the unknown one gives the generic text, and the
        // doubled one gives the CV text twice, three rows in all.
        QTest::newRow("another purpose: the generic row, a repeated one twice")
            << QByteArray(R"({"purposes":["ai_remote_processing","cv_parsing_ai","cv_parsing_ai"],"provider_name":"Mistral","provider_id":"p1"})")
            << "decline" << false << false << 1 << "Send data to Mistral?" << QStringList{generic, both[1], both[1]}
            << "";
        // The number 3 is turned into the text "3", which is shown with the generic row and posted
        // as {"purposes":["3"]}.
        QTest::newRow("a purpose that is not a text is taken by its text form")
            << QByteArray(R"({"purposes":[3],"provider_name":"Mistral","provider_id":"p1"})") << "allow" << false
            << true << 1 << "Send data to Mistral?" << QStringList{generic} << p1;
        // \x23 is the character '#'. Left unescaped in a URL, '?' would start the query and '#'
        // the fragment, and the consent would go to provider "p". The expected path is the decoded
        // one. A raw string would not read the escape, hence the ordinary literal here.
        QTest::newRow("the id is one path segment")
            << QByteArray("{\"purposes\":[\"profile_to_ai\"],\"provider_name\":\"Mistral\",\"provider_id\":\"p?1\x23x\"}")
            << "allow" << false << true << 1 << "Send data to Mistral?" << QStringList{both[0]}
            << "/ai/providers/p?1\x23x/consents";
    }
    void askConsent()
    {
        QFETCH(QByteArray, extra);
        QFETCH(QString, how);
        QFETCH(bool, french);
        QFETCH(bool, granted);
        QFETCH(int, dialogs);
        QFETCH(QString, title);
        QFETCH(QStringList, purposes);
        QFETCH(QString, consentPath);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        if (french)
            text::Localization::instance().setLanguage(text::Language::French);
        aiStore(f).seedProvider(bj::object{{"id", "p1"}, {"kind", "mistral"}, {"enabled", true}});
        // The provider of the last data row; its id has to exist in the store for the posted
        // consent to be kept.
        aiStore(f).seedProvider(bj::object{{"id", "p?1\x23x"}, {"kind", "mistral"}, {"enabled", true}});
        // Both the dialog's parent and the owner of the subscription. Declared after the fixture,
        // it is destroyed before the container it watches.
        QWidget screen;
        screen.show();
        watchProviders(f, &screen);
        const int listedBefore = f.count("GET", QStringLiteral("/ai/providers"));
        Shown shown;
        // Armed before the flow starts, because the call below holds the test until the dialog has
        // been answered. In rows without a dialog it stays unused.
        answerConsent(f, how, &shown);

        // The refusal goes through the same reader as a real one, so missing and odd fields are
        // judged there and not by the test.
        const bool answer = testing::run(
            ai::askAiConsent(&screen, f.container.get(), ai::readAiConsentDetails(bj::parse(extra.toStdString()).as_object())));
        QCOMPARE(answer, granted);
        QCOMPARE(shown.dialogs, dialogs);
        // Without a dialog the recorded texts were never filled in, so there is nothing to
        // compare.
        if (dialogs) {
            QCOMPARE(shown.title, title);
            QCOMPARE(shown.purposes, purposes);
        }
        // Counts posts to any provider's consents, so one sent to the wrong provider is noticed
        // even when the row expects none.
        int posted = 0;
        for (const auto &r : f.server->requests())
            posted += r.method == "POST" && r.path.endsWith(QLatin1String("/consents"));
        QCOMPARE(posted, consentPath.isEmpty() ? 0 : 1);
        if (!consentPath.isEmpty()) {
            const auto bodies = f.bodies("POST", consentPath);
            QCOMPARE(int(bodies.size()), 1);
            // The expected body is rebuilt from the refusal: the same purposes in the same order,
            // repeats kept, each in its text form.
            bj::array sent;
            const bj::value parsed = bj::parse(extra.toStdString());
            for (const auto &p : parsed.as_object().at("purposes").as_array())
                sent.push_back(bj::value(kit::jsonTextForm(p).toStdString()));
            QCOMPARE(bj::serialize(bodies[0]), bj::serialize(bj::object{{"purposes", sent}}));
        }
        // A consent recorded is shown on the provider cards: the list is fetched again.
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/providers")), listedBefore + (granted ? 1 : 0));
        // After a refusal nothing is recorded; the unchanged count of list requests above was the
        // last thing to check.
        if (!granted)
            return;
        // hasData() was already true of the list read before the consent, so the end of loading is
        // awaited as well.
        QTRY_VERIFY(f.container->read(ai::aiProvidersProvider).hasData() &&
                    !f.container->read(ai::aiProvidersProvider).isLoading());
        // It is enough that one provider in the refetched list carries a consent; the path checked
        // above already says which.
        bool recorded = false;
        const auto providers = f.container->read(ai::aiProvidersProvider);
        for (const auto &p : kit::readRecords(providers.value()))
            recorded = recorded || !p.consents.isEmpty();
        QVERIFY(recorded);
    }

    // The dialog's fixed texts and its intro around the provider's name.
    void dialogTexts()
    {
        // The name contains markup on purpose: it comes from outside the dialog and has to appear
        // letter by letter.
        ai::AiConsentDetails details{{QStringLiteral("profile_to_ai")}, QStringLiteral("<b>Groq</b>"), QStringLiteral("p1")};
        ai::AiConsentDialog dialog(details, nullptr);
        QCOMPARE(testing::shownText(dialog.introLabel()->text()),
                 QStringLiteral("For this action, Tessaryn must send data to <b>Groq</b>, an online service:"));
        // With QLabel's default of guessing the format, the tags would be taken as rich text and
        // the name shown in bold.
        QCOMPARE(dialog.introLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.allowButton()->text(), QStringLiteral("Allow"));
        QCOMPARE(dialog.declineButton()->text(), QStringLiteral("Continue without AI"));
        // The language changes while the dialog exists, so the checks below hold only if it renews
        // its texts in place.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(testing::shownText(dialog.titleLabel()->text()), QStringLiteral("Envoyer des données à <b>Groq</b> ?"));
        QCOMPARE(testing::shownText(dialog.introLabel()->text()),
                 QStringLiteral("Pour cette action, Tessaryn doit envoyer des données à <b>Groq</b>, un service en ligne :"));
        QCOMPARE(dialog.allowButton()->text(), QStringLiteral("Autoriser"));
        QCOMPARE(dialog.declineButton()->text(), QStringLiteral("Continuer sans IA"));
    }

    // runWithAiConsent: a script of the action's outcomes per run and the user's answers →
    // the result, the runs, the consents posted, the dialogs, and whether the list was fetched again.
    void runWithConsent_data()
    {
        // A run past the end of the script counts as "ok", so an unexpected extra run shows up in
        // the run count instead of as an error.
        QTest::addColumn<QStringList>("runs");     // per run: "ok", "consent" (refused) or "other" (another error)
        QTest::addColumn<QStringList>("answers");  // per dialog: "allow" or "decline"
        QTest::addColumn<bool>("withFallback");
        QTest::addColumn<bool>("screenGoes");      // the screen is closed while the first run is under way
        QTest::addColumn<bool>("grantFails");
        QTest::addColumn<QString>("expected");     // "value:N", "none" or "error:<code>"
        QTest::addColumn<int>("ranTimes");
        QTest::addColumn<int>("granted");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("refetches");

        // A run returns its number counted from 1, so "value:1" says that the first run's result
        // was handed through.
        QTest::newRow("success") << QStringList{"ok"} << QStringList{} << false << false << false << "value:1" << 1
                                 << 0 << 0 << 0;
        // Run 1 is refused, the dialog is allowed, the consent is posted and the list refetched,
        // and run 2 returns 2. The result is thus the retry's own.
        QTest::newRow("refused then allowed") << QStringList{"consent", "ok"} << QStringList{"allow"} << false << false
                                              << false << "value:2" << 2 << 1 << 1 << 1;
        // -1 comes from the fallback alone, so it cannot be mistaken for a run's result. The
        // action is not run again.
        QTest::newRow("declined with a fallback") << QStringList{"consent"} << QStringList{"decline"} << true << false
                                                  << false << "value:-1" << 1 << 0 << 1 << 0;
        // Declining is not an error: without a fallback the caller gets an empty optional.
        QTest::newRow("declined without a fallback") << QStringList{"consent"} << QStringList{"decline"} << false
                                                     << false << false << "none" << 1 << 0 << 1 << 0;
        // The limit is three runs. The third refusal is still asked about and its consent
        // recorded, which makes three of everything, but no fourth run follows and the refusal is
        // rethrown. The fallback is not used, since the user never declined.
        QTest::newRow("allowed three times, still refused")
            << QStringList{"consent", "consent", "consent"} << QStringList{"allow", "allow", "allow"} << true << false
            << false << "error:ai_consent_required" << 3 << 3 << 3 << 3;
        // A fallback is given here but not used: it stands in for a declined consent, not for
        // errors in general.
        QTest::newRow("another error is rethrown, no dialog") << QStringList{"other"} << QStringList{} << true
                                                              << false << false << "error:quota_exceeded" << 1 << 0
                                                              << 0 << 0;
        // With its screen gone there is nowhere to show the question, so the refusal reaches the
        // caller even though a fallback exists.
        QTest::newRow("screen gone: rethrown, no dialog") << QStringList{"consent"} << QStringList{} << true << true
                                                          << false << "error:ai_consent_required" << 1 << 0 << 0 << 0;
        // The consent was not recorded, so repeating the action would only be refused again: the
        // scripted "ok" is never reached, and the error seen is that of the post.
        QTest::newRow("failed grant: its error, no refetch") << QStringList{"consent", "ok"} << QStringList{"allow"}
                                                             << true << false << true << "error:internal_error" << 1
                                                             << 0 << 1 << 0;
    }
    void runWithConsent()
    {
        QFETCH(QStringList, runs);
        QFETCH(QStringList, answers);
        QFETCH(bool, withFallback);
        QFETCH(bool, screenGoes);
        QFETCH(bool, grantFails);
        QFETCH(QString, expected);
        QFETCH(int, ranTimes);
        QFETCH(int, granted);
        QFETCH(int, dialogs);
        QFETCH(int, refetches);

        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        aiStore(f).seedProvider(bj::object{{"id", "p1"}, {"kind", "mistral"}, {"enabled", true}});
        // The fault is keyed by the route's pattern, {id} included, and not by the path of one
        // provider.
        if (grantFails)
            f.server->setFault("POST", QStringLiteral("/api/v1/ai/providers/{id}/consents"),
                               enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        // On the heap because the action may delete it halfway. In the other rows the test deletes
        // it once the flow is over.
        auto *screen = new QWidget;
        screen->show();
        // Owns the subscription in place of the screen, which may be deleted; the list must stay
        // watched for the refetch counts to mean anything.
        QObject owner;
        watchProviders(f, &owner);
        const int listedBefore = f.count("GET", QStringLiteral("/ai/providers"));
        Shown shown;
        // One answer is queued per expected dialog, and they are used in the order given.
        for (const auto &how : answers)
            answerConsent(f, how, &shown);

        int ran = 0;
        auto client = f.client();
        // A coroutine lambda reads its captures from the closure, not from its own frame. The
        // closure is kept in this local, and so are the variables it refers to, until testing::run
        // has returned.
        std::function<QCoro::Task<int>()> action = [&]() -> QCoro::Task<int> {
            // Taken before the first suspension: the old value indexes the script, and the counter
            // then holds the number of runs started.
            const int run = ran++;
            // A real engine call first, so every run is a round trip.
            co_await client->getJson(QStringLiteral("/ai/settings"));
            // Comes after the co_await, so the flow is already waiting on the action when its
            // screen disappears. A row that sets this must have a single run, as the pointer is
            // not cleared.
            if (screenGoes)
                delete screen;
            const QString outcome = runs.value(run, QStringLiteral("ok"));
            // The flow recognises the refusal by this code; the extra fields supply the dialog's
            // contents and the provider to post to.
            if (outcome == QLatin1String("consent"))
                throw engine::ApiException(QStringLiteral("ai_consent_required"), 409, {}, consentRefusalExtra());
            if (outcome == QLatin1String("other"))
                throw engine::ApiException(QStringLiteral("quota_exceeded"), 429);
            co_return run + 1;
        };
        // Left empty, the function itself tells the flow that there is no fallback.
        std::function<QCoro::Task<int>()> fallback;
        if (withFallback)
            fallback = []() -> QCoro::Task<int> { co_return -1; };

        QString outcome;
        // Value, empty result and engine error are folded into one text, so a single column can
        // state any of the three endings.
        try {
            const auto result = testing::run(ai::runWithAiConsent<int>(screen, f.container.get(), action, fallback));
            outcome = result ? QStringLiteral("value:%1").arg(*result) : QStringLiteral("none");
        } catch (const engine::ApiException &error) {
            outcome = QStringLiteral("error:") + error.code();
        }
        if (!screenGoes)
            delete screen;

        QCOMPARE(outcome, expected);
        QCOMPARE(ran, ranTimes);
        QCOMPARE(shown.dialogs, dialogs);
        // Each queued answer has been used, so no expected dialog was left out.
        QCOMPARE(f.dialogs.pending(), 0);
        // A failed grant still reaches the server and is counted there, hence one more than the
        // consents granted.
        QCOMPARE(f.count("POST", QStringLiteral("/ai/providers/p1/consents")), granted + (grantFails ? 1 : 0));
        QTRY_COMPARE(f.count("GET", QStringLiteral("/ai/providers")), listedBefore + refetches);
        // Where no refetch is expected, the check above passes at once. The pause gives a stray
        // request time to arrive before the count is read again.
        QTest::qWait(20);
        QCOMPARE(f.count("GET", QStringLiteral("/ai/providers")), listedBefore + refetches);
    }

    // aiUsableProvider: the master switch and the providers → the answer, and whether the
    // providers were fetched at all.
    void aiUsable_data()
    {
        // Both columns hold JSON text, so that values other than true and false can be sent as
        // they are.
        QTest::addColumn<QByteArray>("enabled");   // the switch as the engine sends it
        QTest::addColumn<QByteArray>("providers"); // the enabled value of each provider
        QTest::addColumn<bool>("usable");
        QTest::addColumn<bool>("listed");

        // With the switch off the answer is known, so the providers are not requested at all.
        QTest::newRow("switch off, a provider on") << QByteArray("false") << QByteArray("[true]") << false << false;
        QTest::newRow("switch missing reads as off") << QByteArray("null") << QByteArray("[true]") << false << false;
        QTest::newRow("switch 1, one provider on") << QByteArray("1") << QByteArray("[false,true]") << true << true;
        QTest::newRow("switch on, provider on as 1") << QByteArray("true") << QByteArray("[1]") << true << true;
        // The number 1 counts as on, but the text "yes" does not. The list had to be fetched to
        // learn that, so listed is true.
        QTest::newRow("switch on, every provider off") << QByteArray("true") << QByteArray("[false,\"yes\"]") << false
                                                       << true;
        QTest::newRow("switch on, no provider") << QByteArray("true") << QByteArray("[]") << false << true;
    }
    void aiUsable()
    {
        QFETCH(QByteArray, enabled);
        QFETCH(QByteArray, providers);
        QFETCH(bool, usable);
        QFETCH(bool, listed);

        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // Stores the raw value without turning it into a bool, so the reading of null and 1 is
        // left to the client.
        aiStore(f).setEnabledValue(bj::parse(enabled.toStdString()));
        const bj::value flags = bj::parse(providers.toStdString());
        for (const auto &on : flags.as_array())
            aiStore(f).seedProvider(bj::object{{"kind", "mistral"}, {"enabled", on}});
        QObject owner;
        // Watches the combined cell alone; the settings and provider requests counted below are
        // those it causes itself.
        cells::watch(&owner, *f.container, ai::aiUsableProvider, [](const auto &) {});
        QTRY_VERIFY(f.container->read(ai::aiUsableProvider).hasData());
        QCOMPARE(f.container->read(ai::aiUsableProvider).value(), usable);
        // Lets a late request arrive, so the exact counts also rule out a second fetch and, with
        // the switch off, any fetch of the list.
        QTest::qWait(20);
        QCOMPARE(f.count("GET", QStringLiteral("/ai/settings")), 1);
        QCOMPARE(f.count("GET", QStringLiteral("/ai/providers")), listed ? 1 : 0);
    }

    // Both cells are watched: a change of either is seen, and a failed read fails the answer.
    void aiUsableFollowsItsCells()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        aiStore(f).setEnabled(false);
        const QString id = aiStore(f).seedProvider(bj::object{{"kind", "mistral"}, {"enabled", true}});
        QObject owner;
        cells::watch(&owner, *f.container, ai::aiUsableProvider, [](const auto &) {});
        // A settled answer has a value and is no longer loading; without the second condition, the
        // value from before a change could pass as the new one.
        auto settledTo = [&f](bool value) {
            const auto v = f.container->read(ai::aiUsableProvider);
            return v.hasData() && !v.isLoading() && v.value() == value;
        };
        // The first answer is awaited before the store changes, or the first fetch might already
        // read the changed switch.
        QTRY_VERIFY(settledTo(false));

        aiStore(f).setEnabled(true);
        aiStore(f).setEnabledValue(bj::value(true));
        // The store was changed behind the client's back, so the cell must be told to read again.
        // Invalidating the settings alone has to be enough to turn the answer.
        f.container->invalidate(ai::aiSettingsProvider);
        QTRY_VERIFY(settledTo(true));

        aiStore(f).updateProvider(id, bj::object{{"enabled", false}});
        // The same from the other side: the switch stays on and only the provider goes off.
        f.container->invalidate(ai::aiProvidersProvider);
        QTRY_VERIFY(settledTo(false));

        // Armed before the invalidation that causes the request. The outcome must be an error and
        // not false, which would claim that AI is known to be off.
        f.server->setFault("GET", QStringLiteral("/api/v1/ai/providers"), enginedouble::Fault{500, QStringLiteral("internal_error"), {}, {}, 1});
        f.container->invalidate(ai::aiProvidersProvider);
        QTRY_VERIFY(f.container->read(ai::aiUsableProvider).hasError() &&
                    !f.container->read(ai::aiUsableProvider).isLoading());
    }

    // The AI calls: paths, ids in one segment, bodies.
    void engineCalls()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        const QString a = aiStore(f).seedProvider(bj::object{{"id", "a"}, {"kind", "groq"}, {"enabled", true}});
        // The space in this id runs through all the calls below, so a path built without escaping
        // would miss the provider.
        aiStore(f).seedProvider(bj::object{{"id", "b c"}, {"kind", "ollama"}, {"enabled", false}, {"is_local", true}});
        const auto client = engine::requireEngineClientForScreen(*f.container);
        testing::run(ai::updateAiEnabled(client, false));
        // Read back through the client rather than from the store, so that writing and reading are
        // checked together.
        QCOMPARE(testing::run(ai::fetchAiSettings(client)).enabled, false);
        testing::run(ai::updateTaskRouting(client, QStringLiteral("cv_parsing"), QStringLiteral("b c")));
        // nullopt clears the task's choice: the task is then absent from the routing that is read
        // back, not present with an empty id.
        testing::run(ai::updateTaskRouting(client, QStringLiteral("translation"), std::nullopt));
        const auto settings = testing::run(ai::fetchAiSettings(client));
        QCOMPARE(settings.routing.value(QStringLiteral("cv_parsing")), QStringLiteral("b c"));
        QVERIFY(!settings.routing.contains(QStringLiteral("translation")));
        // Reverses the order of seeding, so the list read below can start with "b c" only if the
        // new order was kept.
        testing::run(ai::updateAiProviderOrder(client, {QStringLiteral("b c"), a}));
        // A partial change: the body names the model alone, and is_local is checked afterwards to
        // have survived.
        testing::run(ai::updateAiProvider(client, QStringLiteral("b c"), bj::object{{"model", "llama3"}}));
        testing::run(ai::createAiProvider(client, bj::object{{"kind", "mistral"}, {"display_name", "Mine"}}));
        auto listed = kit::readRecords(testing::run(ai::fetchAiProviders(client)));
        // Two seeded and one created. The created one was added after the reordering and comes
        // last.
        QCOMPARE(listed.size(), std::size_t(3));
        QCOMPARE(listed[0].id, QStringLiteral("b c"));
        QCOMPARE(listed[0].model, QStringLiteral("llama3"));
        QVERIFY(listed[0].isLocal);
        QCOMPARE(listed[2].displayName, QStringLiteral("Mine"));
        const auto test = testing::run(ai::runProviderTest(client, QStringLiteral("b c")));
        QVERIFY(test.contains("ok"));
        // The test's outcome is stored with the provider, so the records read earlier do not have
        // it and the list is fetched again.
        const auto afterTest = kit::readRecords(testing::run(ai::fetchAiProviders(client)));
        QVERIFY(afterTest[0].lastTestOk);
        testing::run(ai::deleteAiProvider(client, QStringLiteral("b c")));
        QCOMPARE(testing::run(ai::fetchAiProviders(client)).size(), std::size_t(2));
        aiStore(f).seedUsage(bj::object{{"provider_id", "a"}, {"calls", 4}});
        const kit::MapList usage = testing::run(ai::fetchAiUsage(client));
        QCOMPARE(usage.array().size(), std::size_t(1));

        // The null is sent in so many words; an empty object would not say that the choice is to
        // be cleared.
        QCOMPARE(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/routing/translation")).at(0)),
                 std::string(R"({"provider_id":null})"));
        QCOMPARE(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/providers/order")).at(0)),
                 std::string(R"({"ids":["b c","a"]})"));
        // The call was made without naming a period, so the 30 days must come from the client
        // itself.
        bool usageAsked = false;
        for (const auto &r : f.server->requests())
            usageAsked = usageAsked || (r.path.endsWith(QLatin1String("/ai/usage")) &&
                                        r.query.queryItemValue(QStringLiteral("days")) == QLatin1String("30"));
        QVERIFY(usageAsked);

        // The double's consent question, which its search routes ask.
        QVERIFY(!aiStore(f).hasConsent(QStringLiteral("profile_to_ai")));
        testing::run(ai::createAiConsent(client, a, {QStringLiteral("profile_to_ai")}));
        QVERIFY(aiStore(f).hasConsent(QStringLiteral("profile_to_ai")));
        // Consent is kept per purpose: granting the profile says nothing about the CV.
        QVERIFY(!aiStore(f).hasConsent(QStringLiteral("cv_parsing_ai")));
    }

    // A failed read is the engine's error; no engine means no client to call with.
    void failures()
    {
        // The engine is not started here, so there is no client to be had.
        testing::ScreenFixture f(testing::ScreenFixture::EngineAtStart::notStarted);
        try {
            // Throws straight away instead of returning a task, which is why no testing::run
            // surrounds it.
            engine::requireEngineClientForScreen(*f.container);
            QFAIL("a client without an engine");
        } catch (const engine::ApiException &error) {
            QCOMPARE(error.code(), QStringLiteral("engine_unreachable"));
        }
    }

    void providerKindLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("mistral") << "mistral" << "Mistral AI" << "Mistral AI";
        QTest::newRow("custom address") << "openai_compatible" << "OpenAI-compatible (custom address)"
                                        << "Compatible OpenAI (adresse personnalisée)";
        QTest::newRow("ollama") << "ollama" << "Ollama (on this computer)" << "Ollama (sur cet ordinateur)";
        QTest::newRow("lmstudio") << "lmstudio" << "LM Studio (on this computer)" << "LM Studio (sur cet ordinateur)";
        QTest::newRow("xai") << "xai_grok" << "xAI (Grok)" << "xAI (Grok)";
        // A code the client does not know is shown as it came, in both languages, so a newer
        // engine's provider still has a name.
        QTest::newRow("unknown code unchanged") << "deepthought" << "deepthought" << "deepthought";
    }
    void providerKindLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // The language is passed in, so these checks do not depend on the shared language setting
        // or change it.
        QCOMPARE(ai::providerKindLabel({text::Language::English}, kind), english);
        QCOMPARE(ai::providerKindLabel({text::Language::French}, kind), french);
        // The rows above cover part of the list; the size and the first entry pin the rest, so
        // adding a kind or moving the first one means changing this test.
        QCOMPARE(ai::providerKinds().size(), 10);
        QCOMPARE(ai::providerKinds().first(), QStringLiteral("mistral"));
    }
};

QTEST_MAIN(TestAiConsent)
#include "tst_ai_consent.moc"
