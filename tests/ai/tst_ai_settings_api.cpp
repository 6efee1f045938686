// The AI settings' records and calls against the engine double over loopback HTTP: the
// provider cards' subtitles, the fallback order, the editor's body and its key, the provider
// test, the usage rows, the built-in cloud AI and its quota, the local runtime and the
// download jobs followed by polling.
#include "ai/ai_api.h"
#include "engine_connection/engine_client.h"
#include "ai/local_ai_api.h"
#include "ai/model_jobs.h"
#include "engine_connection/api_exception.h"
#include "platform/text/text.h"

#include "ai_store.h"
#include "double_control.h"
#include "screen_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace tsy;
namespace bj = boost::json;

namespace {

// Both languages are fixed here, so the expected texts do not depend on the language of the
// machine that runs the tests.
const text::AppLocalizations kEnglish{text::Language::English};
const text::AppLocalizations kFrench{text::Language::French};

// Returns a reference into the fixture's own server, so it must not be kept longer than the
// fixture. Through it a test seeds or reads the double's state directly, without a request that
// would show up in the request log.
enginedouble::AiStore &aiStore(testing::ScreenFixture &f) { return f.server->data<enginedouble::AiStore>(); }

// Goes through the same reader as records from the engine, so a test can state a provider as JSON.
// Malformed text makes bj::parse throw, which ends the test.
ai::AiProviderRecord providerFrom(const char *json) { return ai::readAiProvider(bj::parse(json).as_object()); }

} // namespace

// Checks the AI records and calls at two levels. The row-driven tests take their cases from the
// matching _data slot, which QtTest runs first, and mostly call plain text and body functions
// without a server. The others build a ScreenFixture of their own, sign in before any AI call, put
// the double into a known state through its store or a control request, and run each coroutine to
// its end before checking. No server state passes from one test to the next.
class TestAiSettingsApi : public QObject {
    Q_OBJECT

private slots:

    // Each row gives the provider's JSON, the language and the whole expected line. The pieces are
    // joined by " · " in a fixed order: kind, model, place, key, last test, consent.
    void providerSubtitle_data()
    {
        QTest::addColumn<QByteArray>("provider");
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("subtitle");
        // The number 1 is not the value true, so this dated test reads as failed. The key piece
        // appears because a key is required and none is stored.
        QTest::newRow("online, key missing, test ok as 1, consents")
            << QByteArray(R"({"kind":"mistral","model":"m","key_required":true,"has_key":false,
                             "last_test_at":"2026-12-01T10:00:00Z","last_test_ok":1,"consents":["profile_to_ai"]})")
            << false << "Mistral AI · m · online service · key missing · test failed · consent given";
        // A local provider gets no consent piece even though a consent is recorded for it.
        QTest::newRow("local with consents: no consent piece")
            << QByteArray(R"({"kind":"ollama","model":"llama3","is_local":true,"consents":["profile_to_ai"]})") << false
            << "Ollama (on this computer) · llama3 · on this computer";
        // The model piece is kept when empty, which leaves two separators with nothing but spaces
        // between them.
        QTest::newRow("no model leaves an empty piece")
            << QByteArray(R"({"kind":"mistral"})") << false << "Mistral AI ·  · online service";
        // A stored key adds no piece, and without last_test_at there is no test piece either, so
        // never tested stays distinct from a failed test.
        QTest::newRow("key stored, never tested")
            << QByteArray(R"({"kind":"groq","model":"g","key_required":true,"has_key":true})") << false
            << "Groq · g · online service";
        QTest::newRow("french, failed test")
            << QByteArray(R"({"kind":"openai_compatible","model":"x","last_test_at":"2026-12-01T10:00:00Z","last_test_ok":false})")
            << true << "Compatible OpenAI (adresse personnalisée) · x · service en ligne · échec du test";
    }
    void providerSubtitle()
    {
        QFETCH(QByteArray, provider);
        QFETCH(bool, french);
        QFETCH(QString, subtitle);
        const auto record = ai::readAiProvider(bj::parse(provider.toStdString()).as_object());
        QCOMPARE(testing::shownText(ai::aiProviderSubtitle(french ? kFrench : kEnglish, record)), subtitle);
    }

    // A successful last test shows its date; only the value true counts.
    void testedOnShowsTheDate()
    {
        const auto record = providerFrom(R"({"kind":"groq","model":"g","last_test_at":"2026-12-01T10:00:00Z","last_test_ok":true})");
        const QString subtitle = testing::shownText(ai::aiProviderSubtitle(kEnglish, record));
        // The prefix is compared exactly but the date only by its year, so the test does not tie
        // itself to one date format.
        QVERIFY2(subtitle.startsWith(QStringLiteral("Groq · g · online service · tested on ")), qPrintable(subtitle));
        QVERIFY(subtitle.contains(QStringLiteral("2026")));
    }

    // A row names the position of the provider to move and the step, -1 for up and 1 for down,
    // starting from the order a, b, c.
    void providerOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("second moved up") << 1 << -1 << QStringList{"b", "a", "c"};
        QTest::newRow("first moved down") << 0 << 1 << QStringList{"b", "a", "c"};
        QTest::newRow("last moved up") << 2 << -1 << QStringList{"a", "c", "b"};
        // Moving past either end leaves the order unchanged: index 0 with step -1 would be
        // position -1, and index 2 with step 1 would be position 3 of a list whose last position
        // is 2.
        QTest::newRow("first up stays") << 0 << -1 << QStringList{"a", "b", "c"};
        QTest::newRow("last down stays") << 2 << 1 << QStringList{"a", "b", "c"};
    }
    void providerOrder()
    {
        QFETCH(int, index);
        QFETCH(int, step);
        QFETCH(QStringList, order);
        std::vector<ai::AiProviderRecord> providers(3);
        providers[0].id = QStringLiteral("a");
        providers[1].id = QStringLiteral("b");
        providers[2].id = QStringLiteral("c");
        // The result is the full list of ids, not just the moved one. With index 1 and step -1, b
        // changes places with a and the answer is b, a, c.
        QCOMPARE(ai::movedProviderOrder(providers, index, step), order);
    }

    // The expected body is compared as serialized text, so the order of the keys counts as well as
    // their values: kind, display_name, model, base_url, api_key, with the absent ones left out.
    void editorBody_data()
    {
        QTest::addColumn<QString>("kind"); // empty: an edit
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("body"); // empty: nothing to send
        // An empty name falls back to the label of the kind, here "Groq", and the padded model is
        // trimmed to "llama". The empty address and key leave no base_url or api_key in the body.
        QTest::newRow("groq, empty name, padded model, no key")
            << "groq" << "" << "  llama " << "" << "" << R"({"kind":"groq","display_name":"Groq","model":"llama"})";
        // An edit sends no kind, and an empty key field leaves api_key out instead of sending an
        // empty one.
        QTest::newRow("unchanged edit, empty key")
            << "" << "Mine" << "m" << "https://api.example/v1" << ""
            << R"({"display_name":"Mine","model":"m","base_url":"https://api.example/v1"})";
        // Name and key are trimmed, and an address of blanks counts as no address, so base_url is
        // left out.
        QTest::newRow("edit with a new key, blank address")
            << "" << " Mine " << "m" << "   " << " sk-new " << R"({"display_name":"Mine","model":"m","api_key":"sk-new"})";
        // The model is the one field that stops the body here: name and key are filled in, yet no
        // fields come back.
        QTest::newRow("blank model sends nothing") << "mistral" << "x" << "   " << "" << "sk" << "";
        // The raw string needs the delimiter j because its text contains a closing parenthesis
        // followed by a quote, which would end a plain R"( literal early.
        QTest::newRow("custom address without an address is sent as typed")
            << "openai_compatible" << "" << "gpt" << "" << ""
            << R"j({"kind":"openai_compatible","display_name":"OpenAI-compatible (custom address)","model":"gpt"})j";
    }
    void editorBody()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, address);
        QFETCH(QString, key);
        QFETCH(QString, body);
        // An empty kind in the row becomes nullopt, which is how an edit is told from a new
        // provider.
        const auto fields = ai::aiProviderFields(kEnglish, kind.isEmpty() ? std::nullopt : std::optional(kind), name,
                                                 model, address, key);
        if (body.isEmpty()) {
            QVERIFY(!fields);
            return;
        }
        // QVERIFY leaves the function on failure, so the optional is not dereferenced empty on the
        // next line.
        QVERIFY(fields);
        QCOMPARE(QString::fromStdString(bj::serialize(ai::aiProviderFieldsBody(*fields))), body);
    }

    // The key reaches the engine in the body of the POST only; the double keeps "has_key" and
    // its request log keeps body sizes, and the provider list never carries the key back.
    void keyTravelsInTheBodyOnly()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        auto service = f.container->read(engine::engineClientProvider);
        // The model is not blank, so fields come back and can be dereferenced below. The key is a
        // recognisable text that the checks can search for.
        const auto fields = ai::aiProviderFields(kEnglish, QStringLiteral("mistral"), QStringLiteral("Mine"),
                                                 QStringLiteral("m"), {}, QStringLiteral("sk-test-7f3a"));
        testing::run(ai::createAiProvider(service, ai::aiProviderFieldsBody(*fields)));
        const auto posted = f.received("POST", QStringLiteral("/ai/providers"));
        QCOMPARE(posted.size(), 1);
        QVERIFY(posted.at(0).body.contains("sk-test-7f3a"));
        // The path as sent and the query are searched for a prefix of the key, so a part of it
        // would be found too.
        QVERIFY(!posted.at(0).rawPath.contains("sk-test"));
        QVERIFY(!posted.at(0).query.toString().contains("sk-test"));
        const auto listed = kit::readRecords(testing::run(ai::fetchAiProviders(service)));
        QCOMPARE(listed.size(), std::size_t(1));
        QVERIFY(listed[0].hasKey);
        // Looks at the double's own provider records, not at the list the client has read, because
        // the reader would drop a field it does not know.
        QVERIFY(!QByteArray::fromStdString(bj::serialize(aiStore(f).providers())).contains("sk-test"));
    }

    void testErrorText_data()
    {
        QTest::addColumn<QString>("error"); // "-": absent
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("auth") << "auth" << "The provider rejected the API key." << "Clé d'API refusée par le fournisseur.";
        QTest::newRow("timeout") << "timeout" << "The provider did not answer in time." << "Le fournisseur n'a pas répondu à temps.";
        QTest::newRow("rate_limited") << "rate_limited" << "The provider's quota is reached. Try again later."
                                      << "Quota atteint chez le fournisseur. Réessayez plus tard.";
        QTest::newRow("network") << "network" << "Service unreachable. Check the connection and address."
                                 << "Service injoignable. Vérifiez la connexion et l'adresse.";
        // A code without a text of its own is shown in parentheses, so the user still sees what
        // the provider reported.
        QTest::newRow("other code") << "quota_exceeded" << "Provider error (quota_exceeded)."
                                    << "Erreur du fournisseur (quota_exceeded).";
        QTest::newRow("absent") << "-" << "" << "";
    }
    void testErrorText()
    {
        QFETCH(QString, error);
        QFETCH(QString, english);
        QFETCH(QString, french);
        // The absent error must reach the function as nullopt. It gives an empty text, while an
        // unknown code gives the general provider error.
        const auto code = error == QLatin1String("-") ? std::nullopt : std::optional(error);
        QCOMPARE(ai::providerTestErrorText(kEnglish, code), english);
        QCOMPARE(ai::providerTestErrorText(kFrench, code), french);
    }

    // Covers the three forms of the text: none, one and several. The row with 1200 holds the rule
    // that the number has no thousands separator in either language.
    void modelCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("0") << 0 << "No model listed" << "Aucun modèle listé";
        QTest::newRow("1") << 1 << "1 model available" << "1 modèle disponible";
        QTest::newRow("2") << 2 << "2 models available" << "2 modèles disponibles";
        QTest::newRow("1200 plainly") << 1200 << "1200 models available" << "1200 modèles disponibles";
    }
    void modelCount()
    {
        QFETCH(int, count);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(ai::providerModelCountText(kEnglish, count), english);
        QCOMPARE(ai::providerModelCountText(kFrench, count), french);
    }

    // The answer set for a provider by the control comes back read; the card's record then
    // tells the outcome.
    void providerTest()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        aiStore(f).seedProvider(bj::object{{"id", "p"}, {"kind", "mistral"}, {"model", "m"}, {"enabled", true}});
        testing::doubleControl(*f.server, QStringLiteral("ai/test-answer"),
                               R"({"id":"p","answer":{"ok":true,"model_listed":false,"models":["a","b"]}})");
        auto service = f.container->read(engine::engineClientProvider);
        // The test call returns the outcome itself. The provider list has to be fetched again to
        // see that the outcome was also stored on the record.
        const auto result = testing::run(ai::runProviderTestResult(service, QStringLiteral("p")));
        QVERIFY(result.ok);
        QVERIFY(!result.modelListed);
        QCOMPARE(result.models, (QStringList{"a", "b"}));
        QVERIFY(kit::readRecords(testing::run(ai::fetchAiProviders(service))).at(0).lastTestOk);

        // A second answer for the same id replaces the first, so the same provider now goes from a
        // passed test to a failed one.
        testing::doubleControl(*f.server, QStringLiteral("ai/test-answer"),
                               R"({"id":"p","answer":{"ok":false,"error":"quota_exceeded"}})");
        const auto failed = testing::run(ai::runProviderTestResult(service, QStringLiteral("p")));
        QVERIFY(!failed.ok);
        QCOMPARE(failed.error, std::optional(QStringLiteral("quota_exceeded")));
        const auto after = kit::readRecords(testing::run(ai::fetchAiProviders(service))).at(0);
        // A failed test is still dated. The subtitle needs that date to show a failure, since a
        // record without one counts as never tested.
        QVERIFY(after.lastTestAt);
        QVERIFY(!after.lastTestOk);
    }

    // Ids go into one segment each; an empty id sends nothing.
    void idsInPaths()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // The slash and the space in this id would break an unencoded path. If the id were not
        // kept to one segment, the update would miss this provider and its model would stay "g".
        aiStore(f).seedProvider(bj::object{{"id", "a/b c"}, {"kind", "groq"}, {"model", "g"}});
        auto service = f.container->read(engine::engineClientProvider);
        testing::run(ai::updateAiProvider(service, QStringLiteral("a/b c"), bj::object{{"model", "h"}}));
        QCOMPARE(kit::readRecords(testing::run(ai::fetchAiProviders(service))).at(0).model, QStringLiteral("h"));
        // The count is taken after the valid calls, so it must stay the same through both calls
        // with an empty id.
        const int before = int(f.server->requests().size());
        // The calls are wrapped in functions so that each one starts inside the try block, where
        // an exception is caught whether it comes from making the task or from running it.
        for (const auto &call : {std::function<QCoro::Task<>()>([&] { return ai::deleteAiProvider(service, {}); }),
                                 std::function<QCoro::Task<>()>([&] { return ai::updateAiProvider(service, {}, bj::object{{"enabled", true}}); })}) {
            try {
                testing::run(call());
                QFAIL("an empty id was sent");
            } catch (const engine::ApiException &) {
            }
        }
        // An ApiException could also come from an answer of the engine, so the unchanged request
        // count is what proves that nothing was sent.
        QCOMPARE(int(f.server->requests().size()), before);
    }

    // The seeded rows: the fallback without AI, a provider gone since, a fractional count.
    void usageRows()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // The demo rows come first and the row seeded below becomes the fourth, so rows[3] is the
        // one whose provider can still be found in the list.
        aiStore(f).seedDemoUsage();
        aiStore(f).seedProvider(bj::object{{"id", "p"}, {"kind", "groq"}, {"display_name", "Groq perso"}});
        aiStore(f).seedUsage(bj::object{{"day", "2026-12-16"}, {"provider_id", "p"}, {"calls", 3}, {"completion_tokens", 40}});
        const auto providers = kit::readRecords(testing::run(ai::fetchAiProviders(f.container->read(engine::engineClientProvider))));
        cells::watch(this, *f.container, ai::aiUsageProvider, [](const auto &) {});
        // The rows arrive asynchronously, so value() is read only once the provider has data.
        QTRY_VERIFY(f.container->read(ai::aiUsageProvider).hasData());
        const auto rows = kit::readRecords(f.container->read(ai::aiUsageProvider).value());
        // Comparing with the raw list catches a row dropped as unreadable, which would also shift
        // the indexes used below.
        QCOMPARE(rows.size(), f.container->read(ai::aiUsageProvider).value().size()); // every row read
        QCOMPARE(rows.size(), std::size_t(4));
        QCOMPARE(ai::aiUsageProviderText(kEnglish, rows[0], providers), QStringLiteral("Fallback without AI"));
        QCOMPARE(ai::aiUsageProviderText(kFrench, rows[0], providers), QStringLiteral("Repli sans IA"));
        QCOMPARE(rows[0].calls, 12);
        QCOMPARE(rows[0].tokens, 0);
        // This row's provider is not in the list, so a dash stands in place of a name.
        QCOMPARE(ai::aiUsageProviderText(kEnglish, rows[1], providers), QStringLiteral("—"));
        QCOMPARE(rows[1].tokens, 1200);
        QCOMPARE(rows[2].calls, 2);
        QCOMPARE(rows[2].tokens, 1200);
        QCOMPARE(rows[2].cacheHits, 0);
        QCOMPARE(ai::aiUsageProviderText(kEnglish, rows[3], providers), QStringLiteral("Groq perso"));
        // The row was seeded with completion_tokens alone, and those 40 are the whole token count.
        QCOMPARE(rows[3].tokens, 40);
    }

    void taskLabels_data()
    {
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");
        QTest::newRow("query") << "query_interpretation" << "Search interpretation" << "Interprétation des recherches";
        QTest::newRow("extraction") << "extraction" << "Announcement analysis" << "Analyse des annonces";
        QTest::newRow("translation") << "translation" << "Translation" << "Traduction";
        QTest::newRow("cv") << "cv_parsing" << "CV parsing" << "Analyse de CV";
        QTest::newRow("drafting") << "document_drafting" << "Document drafting" << "Rédaction de documents";
        // A task the client does not know keeps its raw name in both languages, so its usage row
        // still has a label.
        QTest::newRow("unknown shown unchanged") << "summary" << "summary" << "summary";
    }
    void taskLabels()
    {
        QFETCH(QString, task);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(ai::aiTaskLabel(kEnglish, task), english);
        QCOMPARE(ai::aiTaskLabel(kFrench, task), french);
    }

    // Each row checks the bar and the line together, since the bar is limited to the range 0 to 1
    // while the line keeps the numbers as given.
    void quota_data()
    {
        QTest::addColumn<QByteArray>("quota");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("line");
        // A limit of 0 cannot be divided by, so the fraction is 0 although 5 units are used.
        QTest::newRow("no limit, 5 used: empty bar")
            << QByteArray(R"({"limit":0,"used":5})") << 0.0 << "5 / 0 units used (resets on —)";
        // 25 of 10 would be 2.5, which is capped at 1.0 for the bar. The line still says 25 / 10.
        QTest::newRow("more used than the limit: full bar")
            << QByteArray(R"({"limit":10,"used":25})") << 1.0 << "25 / 10 units used (resets on —)";
        QTest::newRow("90 %") << QByteArray(R"({"limit":100,"used":90})") << 0.9 << "90 / 100 units used (resets on —)";
        // Missing numbers read as 0 and a missing reset date shows as a dash, so an empty object
        // still gives a complete line.
        QTest::newRow("nothing given") << QByteArray(R"({})") << 0.0 << "0 / 0 units used (resets on —)";
    }
    void quota()
    {
        QFETCH(QByteArray, quota);
        QFETCH(double, fraction);
        QFETCH(QString, line);
        const auto q = ai::readBuiltinAiQuota(bj::parse(quota.toStdString()).as_object());
        QCOMPARE(ai::builtinQuotaFraction(q), fraction);
        QCOMPARE(ai::builtinQuotaLine(kEnglish, q), line);
    }

    // The built-in status through the double: consent given and revoked, the switch, the
    // labels (the id for a provider without one) and the master switch it reports.
    void builtinCalls()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        auto client = f.client();
        auto status = testing::run(ai::fetchBuiltinAiStatus(client));
        QVERIFY(status.available);
        // Checked before the consent is posted, so that the later consentGiven() is known to come
        // from that call.
        QVERIFY(!status.consentGiven());
        QCOMPARE(status.providerLabels, (QStringList{"Google Gemini", "Groq", "ollama_cloud"}));
        QVERIFY(status.quota);
        testing::run(ai::createBuiltinAiConsent(client));
        // One POST carries all three purposes. The text is compared as a whole, so a purpose
        // added, removed or moved fails here.
        QCOMPARE(bj::serialize(f.bodies("POST", QStringLiteral("/ai/builtin/consents")).at(0)),
                 std::string(R"({"purposes":["ai_remote_processing","profile_to_ai","cv_parsing_ai"]})"));
        testing::run(ai::updateBuiltinAiEnabled(client, true));
        // The status is a copy from the time it was fetched, so it is read again after each
        // change.
        status = testing::run(ai::fetchBuiltinAiStatus(client));
        QVERIFY(status.consentGiven());
        QVERIFY(status.enabled);
        testing::run(ai::deleteBuiltinAiConsent(client));
        QVERIFY(!testing::run(ai::fetchBuiltinAiStatus(client)).consentGiven());
        // A quota of null must read as no quota at all, not as one with limit 0, which would show
        // an empty bar.
        testing::doubleControl(*f.server, QStringLiteral("ai/builtin"), R"({"available":false,"quota":null})");
        status = testing::run(ai::fetchBuiltinAiStatus(client));
        QVERIFY(!status.available);
        QVERIFY(!status.quota);
    }

    // The address must be absolute, use http or https in any letter case, and name a host. Other
    // schemes are refused even when the address is well formed.
    void installGuide_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https") << "https://ollama.example/download" << true;
        QTest::newRow("http") << "http://ollama.example/download" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://ollama.example/" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("relative") << "download" << false;
    }
    void installGuide()
    {
        QFETCH(QString, url);
        QFETCH(bool, usable);
        QCOMPARE(ai::installGuideUsable(url), usable);
    }

    // The local status as the double serves it, and a model name with "/" and ":" deleted in
    // one path segment.
    void localStatusAndModels()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        auto client = f.client();
        // One name is listed twice, and the reader keeps its first place and drops the repeat. The
        // hardware block gives only the disk, so ramGb must stay empty and not become 0.
        testing::doubleControl(*f.server, QStringLiteral("ai/local"),
                               R"({"installed":[{"name":"hf.co/u/m:Q4"},{"name":"qwen2.5:7b"},{"name":"hf.co/u/m:Q4"}],
                                   "hardware":{"free_disk_gb":12}})");
        auto status = testing::run(ai::fetchLocalAiStatus(client));
        QVERIFY(status.running());
        QCOMPARE(status.installed, (QStringList{"hf.co/u/m:Q4", "qwen2.5:7b"}));
        QVERIFY(!status.ramGb);
        QCOMPARE(status.freeDiskGb, std::optional(12.0));
        QCOMPARE(status.catalog.size(), std::size_t(4));
        // Catalog entries are variants, and std::get throws if the entry is held as something
        // other than a CatalogModel, which fails the test.
        QCOMPARE(std::get<ai::CatalogModel>(status.catalog[1]).name, QStringLiteral("llama3.2:3b"));
        QCOMPARE(std::get<ai::CatalogModel>(status.catalog[1]).sizeGb, std::optional(4.7));
        QCOMPARE(std::get<ai::CatalogModel>(status.catalog[1]).licence, QStringLiteral("MIT"));
        QVERIFY(!std::get<ai::CatalogModel>(status.catalog[2]).fitsRam);
        QVERIFY(!std::get<ai::CatalogModel>(status.catalog[3]).fitsDisk);
        testing::run(ai::deleteLocalModel(client, QStringLiteral("hf.co/u/m:Q4")));
        // The request is found by its decoded path, which would look the same if the slashes had
        // been sent as they are. The raw path tells the difference: "/" must travel as %2F and ":"
        // as %3A.
        const auto deletes = f.received("DELETE", QStringLiteral("/ai/local/models/hf.co/u/m:Q4"));
        QCOMPARE(deletes.size(), 1);
        QVERIFY2(deletes.at(0).rawPath.endsWith(QLatin1String("/models/hf.co%2Fu%2Fm%3AQ4")), qPrintable(deletes.at(0).rawPath));
        testing::run(ai::updateLocalSelectedModel(client, QStringLiteral("qwen2.5:7b")));
        QCOMPARE(bj::serialize(f.bodies("PUT", QStringLiteral("/ai/local/selected")).at(0)),
                 std::string(R"({"model":"qwen2.5:7b"})"));
        status = testing::run(ai::fetchLocalAiStatus(client));
        // The deleted model is gone after a new fetch. Had the name been split at its slashes, it
        // would still be installed.
        QCOMPARE(status.installed, (QStringList{"qwen2.5:7b"}));
        const int before = int(f.server->requests().size());
        try {
            testing::run(ai::deleteLocalModel(client, {}));
            QFAIL("an empty name was sent");
        } catch (const engine::ApiException &) {
        }
        QCOMPARE(int(f.server->requests().size()), before);
    }

    // A download followed by polling: the answers as the double's job mode makes them, the
    // end told once, and the timer stopped one tick after the last running job ended.
    void downloadPolling_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("endState");
        QTest::addColumn<bool>("percentShown");
        QTest::newRow("completes") << "" << "completed" << true;
        QTest::newRow("fails") << "fail" << "failed" << true;
        QTest::newRow("status without percent") << "status" << "completed" << false;
        // The answers name no model: the job still ends under the name it was polled for.
        QTest::newRow("answers without model") << "no-model" << "completed" << true;
    }
    void downloadPolling()
    {
        QFETCH(QString, mode);
        QFETCH(QString, endState);
        QFETCH(bool, percentShown);
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // The text is held in a named string because the control call takes a plain C string,
        // which must stay valid while it is used.
        const std::string control = bj::serialize(bj::object{{"job_mode", mode.toStdString()}, {"job_ms", 300}});
        testing::doubleControl(*f.server, QStringLiteral("ai/local"), control.c_str());
        // A tick of 20 ms against a job of 300 ms gives several polls while the download runs.
        ai::ModelJobs jobs(*f.container, std::chrono::milliseconds(20));
        QSignalSpy ended(&jobs, &ai::ModelJobs::jobEnded);
        const QString name = QStringLiteral("llama3.2:3b");
        auto job = testing::run(ai::createModelPull(f.client(), name));
        QVERIFY(job.running());
        QCOMPARE(job.percent.has_value(), percentShown);
        if (!percentShown)
            QCOMPARE(job.status, QStringLiteral("verifying sha256 digest"));
        QCOMPARE(bj::serialize(f.bodies("POST", QStringLiteral("/ai/local/pull")).at(0)), std::string(R"({"model":"llama3.2:3b"})"));
        // Storing a running job starts the polling. The spy is already attached by then, so the
        // end cannot be missed.
        jobs.store(name, job);
        QVERIFY(jobs.polling());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        QCOMPARE(ended.at(0).at(0).toString(), name);
        QCOMPARE(ended.at(0).at(1).toString(), endState);
        QCOMPARE(jobs.job(name)->state, endState);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.polling(), 10000);
        const int polls = f.count("GET", QStringLiteral("/ai/local/jobs/") + job.id);
        // 100 ms is five intervals, so a timer still running would raise the poll count.
        QTest::qWait(100);
        QCOMPARE(f.count("GET", QStringLiteral("/ai/local/jobs/") + job.id), polls);
        QCOMPARE(ended.size(), 1);
        if (endState == QLatin1String("completed"))
            QVERIFY(testing::run(ai::fetchLocalAiStatus(f.client())).installed.contains(name));
        else
            QVERIFY(!jobs.job(name)->error.isEmpty());
    }

    // A tick slower than the interval: ticks never overlap, so each job is asked for once at
    // a time and the end is told once.
    void slowTicksNeverOverlap()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        testing::doubleControl(*f.server, QStringLiteral("ai/local"), R"({"job_ms":200})");
        // With answers held for 80 ms and a tick every 10 ms, about eight ticks fall due while one
        // answer is pending.
        f.server->setDelay("GET", QStringLiteral("/api/v1/ai/local/jobs/{id}"), std::chrono::milliseconds(80));
        ai::ModelJobs jobs(*f.container, std::chrono::milliseconds(10));
        QSignalSpy ended(&jobs, &ai::ModelJobs::jobEnded);
        int inFlight = 0;
        int most = 0;
        const QString name = QStringLiteral("llama3.2:3b");
        auto job = testing::run(ai::createModelPull(f.client(), name));
        connect(f.server.get(), &enginedouble::EngineDouble::requestReceived, this, [&] {
            if (f.server->requests().last().path.contains(QLatin1String("/ai/local/jobs/")))
                most = std::max(most, ++inFlight);
        });
        // A change counts as the arrival of an answer. Stopping at 0 keeps a change without a
        // counted request from hiding a later overlap.
        connect(&jobs, &ai::ModelJobs::changed, this, [&] { inFlight = std::max(0, inFlight - 1); });
        jobs.store(name, job);
        QTRY_VERIFY_WITH_TIMEOUT(!jobs.polling(), 10000);
        QCOMPARE(ended.size(), 1);
        QCOMPARE(most, 1);
    }

    // A status listing a job the page already follows does not replace the page's entry.
    void statusJobsDoNotReplaceKnownOnes()
    {
        testing::ScreenFixture f;
        f.signIn(); // the AI paths are the open profile's
        // With an interval of an hour no tick falls within the test, so the entries change through
        // store and takeStatusJobs alone.
        ai::ModelJobs jobs(*f.container, std::chrono::hours(1));
        ai::ModelJob failed;
        failed.id = QStringLiteral("j1");
        failed.model = QStringLiteral("m");
        failed.state = QStringLiteral("failed");
        failed.error = QStringLiteral("disk full");
        jobs.store(QStringLiteral("m"), failed);
        ai::ModelJob listed = failed;
        listed.state = QStringLiteral("running");
        // The copy keeps the id "j1", so the model name is what tells the two jobs apart.
        ai::ModelJob other = listed;
        other.model = QStringLiteral("n");
        jobs.takeStatusJobs({listed, other});
        QCOMPARE(jobs.job(QStringLiteral("m"))->state, QStringLiteral("failed"));
        QCOMPARE(jobs.job(QStringLiteral("m"))->error, QStringLiteral("disk full"));
        QVERIFY(jobs.job(QStringLiteral("n"))->running());
        // The job for "n" is running, so taking it from the status is enough to start the polling.
        QVERIFY(jobs.polling());
    }
};

QTEST_MAIN(TestAiSettingsApi)
#include "tst_ai_settings_api.moc"
