/*
 * Checks, word for word in English and French, the sentence kit::errorMessage makes of an error,
 * and what it logs on the way. Rows pack an exception into a std::exception_ptr beside both
 * expected texts, and one test function compares them. Together they fix the choice: a known code
 * has its own text, an unknown one gets the refusal text with a 4xx status and the generic text
 * with 502, a thrown QString is shown as it is, and another exception gives the generic text. The
 * last test covers the text form of ApiException itself.
 */
#include "engine_connection/api_exception.h"
#include "kit/errors/error_message.h"

#include "testsupport.h"

#include <QTest>

#include <stdexcept>

using namespace tsy;
using engine::ApiException;
using text::AppLocalizations;
using text::Language;

// Qt Test keeps column values by meta type, so the type must be declared before addColumn and
// QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
// Several rows and genericTextIsExact share these two texts, so a change of wording is made here
// once for each language.
const QString kGenericEn = QStringLiteral(
    "Something unexpected went wrong. Try again; if it keeps happening, export the logs from Settings \u203A Maintenance.");
const QString kGenericFr = QStringLiteral("Une erreur inattendue est survenue. Réessayez ; si le problème persiste, "
                                          "exportez les journaux depuis Paramètres \u203A Maintenance.");

// The status is 429 whatever the code says, even for "http_500", so an unknown code built here
// counts as a refusal. Rows that need another status build the ApiException themselves.
std::exception_ptr api(const char *code, std::optional<QString> detail = {}, boost::json::object extra = {})
{
    return std::make_exception_ptr(ApiException(QString::fromLatin1(code), 429, std::move(detail), std::move(extra)));
}
} // namespace

class TestErrorCatalogue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void texts_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("french");

        QTest::newRow("locked 30") << api("account_locked", {}, {{"retry_after_seconds", 30}})
                                   << "Too many attempts. Try again in 30 s."
                                   << "Trop de tentatives. Réessayez dans 30 s.";
        // Fractions are cut off, not rounded: 29.9 gives 29, where rounding would give 30.
        QTest::newRow("locked 29.9") << api("account_locked", {}, {{"retry_after_seconds", 29.9}})
                                     << "Too many attempts. Try again in 29 s."
                                     << "Trop de tentatives. Réessayez dans 29 s.";
        // 1e20 is above the largest unsigned 64-bit number, about 1.8e19, so the seconds cannot
        // pass through such an integer. They must also be written in full, without an exponent.
        QTest::newRow("locked far beyond 64 bits") << api("account_locked", {}, {{"retry_after_seconds", 1e20}})
                                                   << "Too many attempts. Try again in 100000000000000000000 s."
                                                   << "Trop de tentatives. Réessayez dans 100000000000000000000 s.";
        // Without a number of seconds the text has no countdown, and the detail "wait" is not
        // shown in its place.
        QTest::newRow("locked without number") << api("account_locked", QStringLiteral("wait"))
                                               << "Too many failed attempts. Please wait before trying again."
                                               << "Trop de tentatives échouées. Patientez avant de réessayer.";
        // The seconds must be a JSON number. The string "30" is not converted and counts as
        // missing.
        QTest::newRow("locked with a text") << api("account_locked", {}, {{"retry_after_seconds", "30"}})
                                            << "Too many failed attempts. Please wait before trying again."
                                            << "Trop de tentatives échouées. Patientez avant de réessayer.";
        // A refusal (4xx) whose code has no text of its own is said in the user's language;
        // the engine's English words are for the details, never the message.
        QTest::newRow("unknown refusal with detail") << api("http_409", QStringLiteral("Bad gateway upstream"))
                                                     << "The local engine refused this action."
                                                     << "Le moteur local a refusé cette action.";
        // With 502 the error is no refusal, so the generic text is used and the detail stays out
        // of it. The next row gives the same text without a detail.
        QTest::newRow("unknown failure with detail")
            << std::make_exception_ptr(ApiException(QStringLiteral("http_502"), 502, QStringLiteral("Bad gateway upstream")))
            << kGenericEn << kGenericFr;
        QTest::newRow("unknown failure without detail")
            << std::make_exception_ptr(ApiException(QStringLiteral("http_502"), 502)) << kGenericEn << kGenericFr;
        // The field's name is added to the text with its underscore turned into a blank, so
        // daily_cap reads "daily cap". It is not translated, and the detail is left out.
        QTest::newRow("refusal naming a field") << api("validation_error", QStringLiteral("must be a number"), {{"field", "daily_cap"}})
                                                << "Some fields are invalid. Field concerned: daily cap."
                                                << "Certains champs sont invalides. Champ concerné : daily cap.";
        // A code with its own text keeps it although the status is 429: the refusal text is just
        // for codes that have none.
        QTest::newRow("a write the engine did not answer") << api("engine_timeout")
                                                           << "The local engine did not answer in time. Try again."
                                                           << "Le moteur local n\u2019a pas répondu à temps. Réessayez.";
        QTest::newRow("malformed answer") << api("malformed_response", QStringLiteral("the answer to GET /x is not a JSON object"))
                                          << "The local engine's answer could not be read. Try again; if it keeps happening, "
                                             "export the logs from Settings \u203A Maintenance."
                                          << "La réponse du moteur local est illisible. Réessayez ; si le problème persiste, "
                                             "exportez les journaux depuis Paramètres \u203A Maintenance.";
        QTest::newRow("not_found never shows its detail") << api("not_found", QStringLiteral("no row 7"))
                                                          << "Item not found." << "Élément introuvable.";
        // Codes are matched exactly, without folding case, so this one falls back to the refusal
        // text for its 429.
        QTest::newRow("code in another case is unknown") << api("NOT_FOUND") << "The local engine refused this action."
                                                         << "Le moteur local a refusé cette action.";
        // The blank at the end is not trimmed either, and this too ends as an unknown code.
        QTest::newRow("code with a blank is unknown") << api("not_found ", QStringLiteral("d"))
                                                      << "The local engine refused this action."
                                                      << "Le moteur local a refusé cette action.";
        // The French text must use the curly apostrophe, U+2019. A straight one would fail the
        // comparison.
        QTest::newRow("typographic apostrophe") << api("support_address_missing")
                                                << "This build has no support address configured."
                                                << "Cette version n\u2019a pas d\u2019adresse de support configurée.";
        QTest::newRow("AI switched off") << api("ai_disabled", QStringLiteral("AI is turned off in the AI settings"))
                                         << "AI is turned off. Turn it on in Settings › AI."
                                         << "L\u2019IA est désactivée. Activez-la dans Paramètres › IA.";
        QTest::newRow("shared text") << api("invalid_session") << "Your session is locked."
                                     << "Votre session est verrouillée.";
        // A QString thrown by itself is taken as a message ready to show, so both languages give
        // the same words.
        QTest::newRow("thrown text") << std::make_exception_ptr(QStringLiteral("Déjà fait"))
                                     << "Déjà fait" << "Déjà fait";
        // The exception's own words, "disk full", do not reach the user. The log test below checks
        // that they are kept there.
        QTest::newRow("other exception") << std::make_exception_ptr(std::runtime_error("disk full"))
                                         << kGenericEn << kGenericFr;
    }
    // The same exception_ptr serves both languages, as turning an error into text does not use it
    // up.
    void texts()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, english);
        QFETCH(QString, french);
        QCOMPARE(kit::errorMessage(AppLocalizations{Language::English}, error), english);
        QCOMPARE(kit::errorMessage(AppLocalizations{Language::French}, error), french);
    }

    // Compares the generic text directly, without an error, so a failure here points to the
    // wording and not to the choice of text.
    void genericTextIsExact()
    {
        QCOMPARE(kit::genericErrorText({Language::English}), kGenericEn);
        QCOMPARE(kit::genericErrorText({Language::French}), kGenericFr);
    }

    // The generic text sends the user to the log export: the cause must be in the log.
    void shownErrorsAreLoggedWithCodeAndDetail()
    {
        // The capture must start before the errors are turned into text, as the log lines are
        // written during those calls.
        testing::LogCapture logs;
        // The returned sentence is dropped, since the log line is what counts here. The code and
        // detail must both be in it, although the user sees neither.
        kit::errorMessage({Language::English}, api("http_500", QStringLiteral("boom")));
        kit::errorMessage({Language::English}, std::make_exception_ptr(std::runtime_error("disk full")));
        const auto shown = logs.messages(QStringLiteral("shown to the user"));
        // One line for each error, in the order of the calls, which the indexes below rely on.
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown[0].contains(QStringLiteral("code=http_500")));
        QVERIFY(shown[0].contains(QStringLiteral("detail=boom")));
        QVERIFY(shown[1].contains(QStringLiteral("disk full")));
        // This takes the first of all captured records, not of the filtered ones, so a line logged
        // earlier at another level would fail it.
        QCOMPARE(logs.records().front().level, log::Level::Warning);
    }

    void apiExceptionTextForm()
    {
        // A missing status keeps its place as "null", while a missing detail is left out along
        // with its comma, as the next check shows.
        QCOMPARE(ApiException(QStringLiteral("engine_unreachable"), {}, QStringLiteral("engine not ready")).toString(),
                 QStringLiteral("ApiException(engine_unreachable, null, engine not ready)"));
        QCOMPARE(ApiException(QStringLiteral("http_404"), 404).toString(), QStringLiteral("ApiException(http_404, 404)"));
        // what() must give the same form as toString(), so code that knows just std::exception
        // still reports the code and status.
        QCOMPARE(QString::fromUtf8(ApiException(QStringLiteral("x"), 500).what()), QStringLiteral("ApiException(x, 500)"));
    }
};

// No widget is used, so the tests run with a QCoreApplication and need no display.
QTEST_GUILESS_MAIN(TestErrorCatalogue)
#include "tst_error_catalogue.moc"
