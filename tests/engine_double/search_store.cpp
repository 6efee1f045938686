/*
 * Keeps a generated catalogue of opportunities in memory and answers searches over it with a
 * status and a JSON body or file bytes. A sentence becomes filters in interpret(), createRun()
 * stores them as a query, and startRun() opens a run that step() then moves one source at a time,
 * returning the events for its caller to push. Result pages and exports apply the run's filters
 * anew through matching(), while the ids noted when the run started serve the history and
 * comparisons. Days left and the saved mark are added by summaryOf() at the time of asking, so
 * they follow the current date.
 */
#include "search_store.h"

#include "answer_json.h"

#include "pdf_document.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cstdint>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {


// Reads a number however JSON stored it; a fraction is cut off, so 3.9 gives 3. A missing key or a
// text such as "3" gives nothing, and the caller picks the default.
std::optional<std::int64_t> intAt(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    if (!v)
        return std::nullopt;
    if (v->is_int64())
        return v->get_int64();
    if (v->is_uint64())
        return std::int64_t(v->get_uint64());
    if (v->is_double())
        return std::int64_t(v->get_double());
    return std::nullopt;
}

// True for true or the integer 1; a missing key and everything else are false.
bool flagAt(const json::object &object, std::string_view key)
{
    const auto *v = object.if_contains(key);
    return v && ((v->is_bool() && v->get_bool()) || (v->is_int64() && v->get_int64() == 1));
}

// Elements that are not text are skipped. A missing key gives an empty list, which matching()
// takes as "no such filter".
QStringList textsAt(const json::object &object, std::string_view key)
{
    QStringList out;
    if (const auto *v = object.if_contains(key); v && v->is_array())
        for (const auto &e : v->get_array())
            if (e.is_string())
                out << QString::fromUtf8(e.get_string().data(), qsizetype(e.get_string().size()));
    return out;
}

json::array texts(const QStringList &list)
{
    json::array out;
    for (const QString &t : list)
        out.push_back(json::string(utf8(t)));
    return out;
}

// Lower case without accents, for matching words of a sentence.
QString fold(const QString &text)
{
    // Decomposing splits é into e and a combining mark, and the loop drops the marks: "Sénégal"
    // becomes "senegal". Word lists compared with folded text must therefore be written without
    // accents.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

// A small linear congruential generator: the seeded catalogue is the same at every start.
struct Lcg {
    // The whole state: the same start value gives the same sequence, and each draw moves it on.
    std::uint32_t state;
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on any
        // platform.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the remainder is taken.
        return state >> 8;
    }
    // Gives 0 to n-1; n must be above zero because it is a divisor.
    int below(int n) { return int(next() % std::uint32_t(n)); }
    // below(100) gives 0 to 99, so chance(35) holds for the 35 values 0 to 34.
    bool chance(int percent) { return below(100) < percent; }
};

// One kind of listing: its category code and its title in both languages. A code may have a part
// after a dot, and the part before it decides which further keys the listing gets.
struct Template {
    const char *category;
    const char *fr;
    const char *en;
};

// Rows are drawn by index with equal chance, so a category with more rows is more frequent:
// employment.it has three of the thirty. Moving a row changes the generated catalogue, and a row
// fewer than the declared size would leave null pointers.
constexpr std::array<Template, 30> kTemplates{{
    {"employment.it", "Développeur Python", "Python developer"},
    {"employment.it", "Analyste de données", "Data analyst"},
    {"employment.health", "Infirmier en soins généraux", "General care nurse"},
    {"employment.engineering", "Ingénieur génie civil", "Civil engineer"},
    {"employment.finance", "Comptable confirmé", "Senior accountant"},
    {"employment.education", "Enseignant de mathématiques", "Mathematics teacher"},
    {"employment", "Chargé de projet développement local", "Local development project officer"},
    {"employment", "Responsable logistique", "Logistics manager"},
    {"internship.it", "Stage en informatique", "IT internship"},
    {"internship.it", "Stage développement web", "Web development internship"},
    {"internship", "Stage marketing digital", "Digital marketing internship"},
    {"internship", "Stage en finance d'entreprise", "Corporate finance internship"},
    {"internship.health", "Stage en santé publique", "Public health internship"},
    {"scholarship.master", "Bourse de master en santé publique", "Master's scholarship in public health"},
    {"scholarship.master", "Bourse de master en informatique", "Master's scholarship in computer science"},
    {"scholarship.doctorate", "Bourse de doctorat en agronomie", "PhD scholarship in agronomy"},
    {"scholarship", "Bourse d'excellence pour la licence", "Bachelor's excellence scholarship"},
    {"grant", "Subvention pour projets agricoles", "Grant for farming projects"},
    {"grant", "Fonds d'innovation numérique", "Digital innovation fund"},
    {"grant", "Financement de jeunes entreprises vertes", "Funding for green start-ups"},
    {"tender", "Appel d'offres : matériel informatique", "Tender: IT equipment"},
    {"tender", "Appel d'offres : construction d'écoles", "Tender: school construction"},
    {"tender", "Marché de services de nettoyage", "Cleaning services contract"},
    {"competition", "Prix de l'innovation jeunesse", "Youth innovation award"},
    {"competition", "Concours de plans d'affaires", "Business plan competition"},
    {"competition", "Hackathon santé numérique", "Digital health hackathon"},
    {"volunteering", "Volontariat en éducation", "Education volunteering"},
    {"volunteering", "Mission de volontariat en santé", "Health volunteering mission"},
    {"volunteering", "Bénévolat pour l'environnement", "Environmental volunteering"},
    {"employment.it", "Administrateur systèmes et réseaux", "Systems and network administrator"},
}};

// Drawn by index as well, so the order is part of what makes the catalogue repeatable.
constexpr std::array<const char *, 12> kOrganisations{{
    "Fondation Horizon", "Agence Nova", "Ministère de l'Emploi", "Université des Savanes", "Coopérative Baobab",
    "Institut Lumière", "Banque Solidaire", "Réseau Santé Plus", "Atelier Numérique", "Office des Marchés",
    "Programme Jeunesse Avenir", "Clinique du Littoral"}};

struct Country {
    const char *code;
    const char *fr;
    const char *en;
};
// The constructor picks the first four by position to give them more listings, so they must keep
// their places. countries() answers in this order too.
constexpr std::array<Country, 15> kCountries{{
    {"CM", "Cameroun", "Cameroon"},        {"FR", "France", "France"},       {"SN", "Sénégal", "Senegal"},
    {"CI", "Côte d'Ivoire", "Côte d'Ivoire"}, {"CA", "Canada", "Canada"},   {"BE", "Belgique", "Belgium"},
    {"MA", "Maroc", "Morocco"},            {"KE", "Kenya", "Kenya"},         {"NG", "Nigeria", "Nigeria"},
    {"GA", "Gabon", "Gabon"},              {"TG", "Togo", "Togo"},           {"BJ", "Bénin", "Benin"},
    {"US", "États-Unis", "United States"}, {"DE", "Allemagne", "Germany"},  {"RW", "Rwanda", "Rwanda"},
}};

constexpr std::array<const char *, 7> kEmploymentContracts{
    {"permanent", "fixed_term", "full_time", "part_time", "freelance", "consulting", "temporary"}};
// Each code here needs a place in educationRank(), or its listings would rank as "none".
constexpr std::array<const char *, 7> kEducation{{"none", "bac", "bac_plus_2", "bachelor", "master", "doctorate", "vocational"}};
constexpr std::array<const char *, 3> kWorkModes{{"remote", "hybrid", "onsite"}};

// Turns a level into its place on a scale, so that a filter can mean "at most this level".
int educationRank(const QString &code)
{
    static const QStringList order{QStringLiteral("none"),      QStringLiteral("primary"),  QStringLiteral("secondary"),
                                   QStringLiteral("bac"),       QStringLiteral("vocational"), QStringLiteral("bac_plus_2"),
                                   QStringLiteral("bachelor"),  QStringLiteral("master"),   QStringLiteral("doctorate"),
                                   QStringLiteral("postdoc")};
    const int i = int(order.indexOf(code));
    // An unknown or missing level ranks 0, like "none": such a listing passes any education
    // filter, and an unknown level in the filter admits rank 0 alone.
    return i < 0 ? 0 : i;
}

QString isoDate(const QDate &date) { return date.toString(Qt::ISODate); }

// The sources a run reads, with the status each one ends with.
std::vector<SearchDouble::Source> runSources()
{
    // One source ends as "partial" and one as "failed", so a run stepped to its end becomes
    // "partial", not "completed". The failed one carries the address where the user can search by
    // hand.
    return {
        {QStringLiteral("Portail Emploi Public"), QStringLiteral("ok"), {}},
        {QStringLiteral("Bourses Ouvertes"), QStringLiteral("ok"), {}},
        {QStringLiteral("Réseau Stages"), QStringLiteral("partial"), {}},
        {QStringLiteral("Marchés en Ligne"), QStringLiteral("ok"), {}},
        {QStringLiteral("Annonces Locales"), QStringLiteral("failed"), QStringLiteral("https://annonces.example.org/recherche")},
    };
}

// Any other status, cancelled included, counts as ended: the run is not stepped and cannot be
// cancelled.
bool isActive(const QString &status) { return status == QLatin1String("queued") || status == QLatin1String("running"); }

QByteArray csvField(const QString &value)
{
    QString v = value;
    if (v.contains(QLatin1Char('"')) || v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('\n'))) {
        // Inner quotes are doubled before the outer ones are added, otherwise the outer pair would
        // be doubled too. The text say "hi", now becomes "say ""hi"", now".
        v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        v = QLatin1Char('"') + v + QLatin1Char('"');
    }
    return v.toUtf8();
}

} // namespace

SearchAnswer searchError(int status, const char *code, const QString &detail, json::object extra)
{
    json::object body{{"code", code}, {"detail", utf8(detail)}};
    // Extra keys go in last, so one named "code" or "detail" would replace the standard value.
    for (auto &entry : extra)
        body[entry.key()] = entry.value();
    return SearchAnswer{status, std::move(body), {}, {}};
}

SearchDouble::SearchDouble()
{
    // A fixed seed gives the same titles, countries and scores at every start, while dates are set
    // relative to today. Each draw moves the generator on, so adding, removing or reordering one
    // changes everything generated after it.
    Lcg random{20270101u};
    const QDate today = QDate::currentDate();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 1; i <= 320; ++i) {
        const Template &t = kTemplates[std::size_t(random.below(int(kTemplates.size())))];
        const QString category = QString::fromLatin1(t.category);
        // The part before the first dot, "employment" for "employment.it"; it decides below on
        // amount, contract and experience.
        const QString head = category.section(QLatin1Char('.'), 0, 0);
        // Most listings are of the countries the users live in.
        const int countryRoll = random.below(100);
        // The roll gives 35 in 100 to the first country, then 15, 12 and 10 to the third, fourth
        // and second. The remaining 28 draw from the full list, which can hit those four again.
        const Country &country = countryRoll < 35 ? kCountries[0]
                                 : countryRoll < 50 ? kCountries[2]
                                 : countryRoll < 62 ? kCountries[3]
                                 : countryRoll < 72 ? kCountries[1]
                                                    : kCountries[std::size_t(random.below(int(kCountries.size())))];
        // One draw sets title, summary and language together, so a listing does not mix the two
        // languages.
        const bool english = random.chance(35);
        json::object item;
        // Padded to three digits, opp-001 to opp-320, so that ids also sort correctly as text.
        item["id"] = utf8(QStringLiteral("opp-%1").arg(i, 3, 10, QLatin1Char('0')));
        item["title"] = english ? t.en : t.fr;
        item["organization_name"] = kOrganisations[std::size_t(random.below(int(kOrganisations.size())))];
        item["category"] = utf8(category);
        item["country_code"] = country.code;
        const bool hasDeadline = random.chance(90);
        // From 15 days ago to 184 days ahead, so some listings have already expired. It is drawn
        // even when the listing gets no deadline, which keeps the later draws in step.
        const int offset = random.below(200) - 15;
        if (hasDeadline)
            item["deadline_on"] = utf8(isoDate(today.addDays(offset)));
        // The chance stands last, so it is drawn for employment alone; the four other kinds have
        // an amount without a draw.
        if (head == QLatin1String("scholarship") || head == QLatin1String("grant") || head == QLatin1String("tender")
            || head == QLatin1String("competition") || (head == QLatin1String("employment") && random.chance(50))) {
            const bool xaf = random.chance(50);
            const std::int64_t base = xaf ? 100000 * (1 + random.below(40)) : 50000 * (10 + random.below(400));
            // Braced lists are evaluated from left to right, so the maximum is drawn before the
            // currency and the sequence stays fixed. The maximum is two to four times the minimum.
            item["amount"] = json::object{{"min_minor", base}, {"max_minor", base * (2 + random.below(3))},
                                          {"currency", xaf ? "XAF" : (random.chance(60) ? "EUR" : "USD")}};
        }
        item["sources_count"] = 1 + random.below(4);
        // Reads the organisation back from the item, so that key must be set earlier. The English
        // titles are plain ASCII and can be read as Latin-1; French titles and country names have
        // accents and need UTF-8.
        item["summary"] = english ? utf8(QStringLiteral("%1 with %2 in %3.").arg(QString::fromLatin1(t.en),
                                                                         QString::fromUtf8(item["organization_name"].get_string().c_str()),
                                                                         QString::fromUtf8(country.en)))
                                  : utf8(QStringLiteral("%1 auprès de %2, %3.").arg(QString::fromUtf8(t.fr),
                                                                              QString::fromUtf8(item["organization_name"].get_string().c_str()),
                                                                              QString::fromUtf8(country.fr)));
        // Badges that belong to the listing itself. "deadline_soon" depends on the day and is
        // added by summaryOf().
        json::array badges;
        if (random.chance(40))
            badges.push_back("verified");
        if (random.chance(15))
            badges.push_back("eligibility_uncertain");
        if (random.chance(10))
            badges.push_back("modified");
        item["badges"] = std::move(badges);
        item["is_new"] = random.chance(20);
        item["is_saved"] = false;
        // Scores run from 15 to 99.
        item["score"] = 15 + random.below(85);
        // Keys the catalogue filters on; the cards do not read them.
        if (head == QLatin1String("employment"))
            item["contract_type"] = kEmploymentContracts[std::size_t(random.below(int(kEmploymentContracts.size())))];
        else if (head == QLatin1String("internship"))
            item["contract_type"] = random.chance(70) ? "internship" : "apprenticeship";
        else if (head == QLatin1String("volunteering"))
            item["contract_type"] = "volunteer";
        item["education_level"] = kEducation[std::size_t(random.below(int(kEducation.size())))];
        // 0 to 10 years for employment and 0 for the rest, so an experience filter does not remove
        // the other kinds.
        item["experience_years"] = head == QLatin1String("employment") ? random.below(11) : 0;
        item["work_mode"] = kWorkModes[std::size_t(random.below(int(kWorkModes.size())))];
        item["language"] = english ? "en" : "fr";
        item["published_on"] = utf8(isoDate(today.addDays(-random.below(60))));
        // Item i was added i*7 to i*7+6 minutes ago: 7 to 13 for the first, 14 to 20 for the
        // second. The spans do not overlap, so a higher number is older.
        item["added_at"] = utf8(now.addSecs(-60 * (i * 7 + random.below(7))).toString(Qt::ISODate));
        items_.push_back(std::move(item));
    }
}

// Put at the front, so that on equal sort keys the stable sorts keep it ahead of the items that
// were there before.
void SearchDouble::addOpportunity(json::object item) { items_.insert(items_.begin(), std::move(item)); }

// --- interpretation

SearchAnswer SearchDouble::interpret(const json::object &body, bool consented)
{
    // Trimmed first, so a sentence of blanks is refused like an empty one.
    const QString text = textAt(body, "text").trimmed();
    if (text.isEmpty())
        return searchError(422, "validation_error", QStringLiteral("a non-empty \"text\" is required"));
    const auto *useAiValue = body.if_contains("use_ai");
    // A missing use_ai means yes; when the key is there, just true or 1 does.
    const bool useAi = !useAiValue || flagAt(body, "use_ai");
    // Consent matters for AI alone: with use_ai false the sentence is read without asking. The
    // error carries the purpose and provider that the client needs to ask the user.
    if (useAi && consentRequired_ && !consented)
        return searchError(403, "ai_consent_required", QStringLiteral("the AI provider needs your consent"),
                           json::object{{"purposes", json::array{"query_interpretation"}},
                                        {"provider_name", kInterpretingProviderName},
                                        {"provider_id", kInterpretingProvider}});

    // Words that stand for a category, a contract type or both; a null pointer means that the rule
    // says nothing about that side.
    struct Rule {
        QStringList words;
        const char *category;
        const char *contract;
    };
    // Words are compared whole and folded, so plurals have their own entries and accents are left
    // out ("marche", "benevolat").
    static const std::vector<Rule> rules{
        {{QStringLiteral("stage"), QStringLiteral("stages"), QStringLiteral("internship"), QStringLiteral("internships")},
         "internship", nullptr},
        {{QStringLiteral("alternance"), QStringLiteral("apprenticeship")}, "internship", "apprenticeship"},
        {{QStringLiteral("emploi"), QStringLiteral("emplois"), QStringLiteral("job"), QStringLiteral("jobs"),
          QStringLiteral("poste")},
         "employment", nullptr},
        {{QStringLiteral("bourse"), QStringLiteral("bourses"), QStringLiteral("scholarship"), QStringLiteral("scholarships")},
         "scholarship", nullptr},
        {{QStringLiteral("subvention"), QStringLiteral("subventions"), QStringLiteral("grant"), QStringLiteral("grants"),
          QStringLiteral("financement")},
         "grant", nullptr},
        {{QStringLiteral("tender"), QStringLiteral("tenders"), QStringLiteral("offres"), QStringLiteral("marche")}, "tender",
         nullptr},
        {{QStringLiteral("concours"), QStringLiteral("prix"), QStringLiteral("competition"), QStringLiteral("award"),
          QStringLiteral("hackathon")},
         "competition", nullptr},
        {{QStringLiteral("volontariat"), QStringLiteral("benevolat"), QStringLiteral("volunteer"),
          QStringLiteral("volunteering")},
         "volunteering", nullptr},
        {{QStringLiteral("cdi")}, nullptr, "permanent"},
        {{QStringLiteral("cdd")}, nullptr, "fixed_term"},
        {{QStringLiteral("freelance")}, nullptr, "freelance"},
    };
    // Cities lead to their country, so "Douala" filters on CM. A name of several words is found by
    // one of them: "ivoire" for Côte d'Ivoire.
    static const std::map<QString, const char *> places{
        {QStringLiteral("cameroun"), "CM"}, {QStringLiteral("cameroon"), "CM"}, {QStringLiteral("douala"), "CM"},
        {QStringLiteral("yaounde"), "CM"},  {QStringLiteral("france"), "FR"},   {QStringLiteral("paris"), "FR"},
        {QStringLiteral("senegal"), "SN"},  {QStringLiteral("dakar"), "SN"},    {QStringLiteral("abidjan"), "CI"},
        {QStringLiteral("ivoire"), "CI"},   {QStringLiteral("canada"), "CA"},   {QStringLiteral("belgique"), "BE"},
        {QStringLiteral("belgium"), "BE"},  {QStringLiteral("maroc"), "MA"},    {QStringLiteral("morocco"), "MA"},
        {QStringLiteral("kenya"), "KE"},    {QStringLiteral("nigeria"), "NG"},  {QStringLiteral("gabon"), "GA"},
    };
    // Besides filler words this holds the words for language, level, work mode and recency tested
    // in the loop below. Those tests do not mark a word as used, so without an entry here "master"
    // would also become a keyword.
    static const QStringList stopWords{
        QStringLiteral("le"),    QStringLiteral("la"),     QStringLiteral("les"),   QStringLiteral("de"),
        QStringLiteral("des"),   QStringLiteral("du"),     QStringLiteral("un"),    QStringLiteral("une"),
        QStringLiteral("en"),    QStringLiteral("au"),     QStringLiteral("aux"),   QStringLiteral("pour"),
        QStringLiteral("et"),    QStringLiteral("ou"),     QStringLiteral("a"),     QStringLiteral("dans"),
        QStringLiteral("sur"),   QStringLiteral("avec"),   QStringLiteral("the"),   QStringLiteral("of"),
        QStringLiteral("for"),   QStringLiteral("in"),     QStringLiteral("on"),    QStringLiteral("and"),
        QStringLiteral("or"),    QStringLiteral("to"),     QStringLiteral("with"),  QStringLiteral("an"),
        QStringLiteral("at"),    QStringLiteral("je"),     QStringLiteral("cherche"), QStringLiteral("looking"),
        QStringLiteral("ans"),   QStringLiteral("years"),  QStringLiteral("year"),  QStringLiteral("d"),
        QStringLiteral("l"),     QStringLiteral("appel"),  QStringLiteral("appels"), QStringLiteral("anglais"),
        QStringLiteral("english"), QStringLiteral("francais"), QStringLiteral("french"), QStringLiteral("experience"),
        QStringLiteral("distance"), QStringLiteral("remote"), QStringLiteral("teletravail"), QStringLiteral("hybride"),
        QStringLiteral("hybrid"), QStringLiteral("master"), QStringLiteral("doctorat"), QStringLiteral("phd"),
        QStringLiteral("licence"), QStringLiteral("bachelor"), QStringLiteral("recent"), QStringLiteral("recents")};

    // Splits at anything but letters and digits, so "d'excellence" gives "d" and "excellence".
    const QStringList words = fold(text).split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts);
    QStringList categories, countries, keywords, contracts, languages;
    std::optional<QString> education, workMode;
    std::optional<int> experience;
    bool recent = false;
    // Keeps the order of first mention and drops repeats: "Douala" and "Cameroun" in one sentence
    // give CM once.
    auto add = [](QStringList &list, const QString &value) {
        if (!list.contains(value))
            list << value;
    };
    // "Stage Python Douala 2 ans" gives the category internship, the keyword python, the country
    // CM and at most 2 years of experience; "ans" is then dropped as a stop word.
    for (int i = 0; i < words.size(); ++i) {
        const QString &w = words.at(i);
        bool used = false;
        // The search does not stop at the first hit, so a word listed in several rules would apply
        // them all.
        for (const Rule &rule : rules)
            if (rule.words.contains(w)) {
                if (rule.category)
                    add(categories, QString::fromLatin1(rule.category));
                if (rule.contract)
                    add(contracts, QString::fromLatin1(rule.contract));
                used = true;
            }
        if (auto place = places.find(w); place != places.end()) {
            add(countries, QString::fromLatin1(place->second));
            used = true;
        }
        if (w == QLatin1String("anglais") || w == QLatin1String("english"))
            add(languages, QStringLiteral("en"));
        if (w == QLatin1String("francais") || w == QLatin1String("french"))
            add(languages, QStringLiteral("fr"));
        // Level and work mode hold one value and the last mention wins: "licence ou master" ends
        // as master.
        if (w == QLatin1String("master"))
            education = QStringLiteral("master");
        if (w == QLatin1String("doctorat") || w == QLatin1String("phd"))
            education = QStringLiteral("doctorate");
        if (w == QLatin1String("licence") || w == QLatin1String("bachelor"))
            education = QStringLiteral("bachelor");
        if (w == QLatin1String("distance") || w == QLatin1String("remote") || w == QLatin1String("teletravail"))
            workMode = QStringLiteral("remote");
        if (w == QLatin1String("hybride") || w == QLatin1String("hybrid"))
            workMode = QStringLiteral("hybrid");
        if (w == QLatin1String("recent") || w == QLatin1String("recents"))
            recent = true;
        bool number = false;
        const int n = w.toInt(&number);
        // A number counts as experience only when the next word is "ans" or starts with "year".
        // The index test comes first because the number may be the last word.
        if (number && i + 1 < words.size() && (words.at(i + 1) == QLatin1String("ans") || words.at(i + 1).startsWith(QLatin1String("year")))) {
            experience = n;
            used = true;
        }
        // What is left becomes a keyword unless it is a stop word, shorter than three characters
        // or a number.
        if (!used && !stopWords.contains(w) && w.size() >= 3 && !number)
            add(keywords, w);
    }

    json::object filters;
    // The list filters are present even when empty; level, experience, work mode and recency
    // appear only when the sentence named them.
    filters["categories"] = texts(categories);
    filters["countries"] = texts(countries);
    filters["keywords"] = texts(keywords);
    filters["exclude_keywords"] = json::array{};
    filters["contract_types"] = texts(contracts);
    filters["languages"] = texts(languages);
    if (education)
        filters["education"] = utf8(*education);
    if (experience)
        filters["experience_max_years"] = *experience;
    if (workMode)
        filters["work_mode"] = utf8(*workMode);
    filters["include_expired"] = false;
    if (recent)
        filters["posted_within_days"] = 30;
    // The same rules read the sentence either way; use_ai changes the consent check above and the
    // name reported here.
    return SearchAnswer{200, json::object{{"filters", std::move(filters)}, {"interpreter", useAi ? "ai" : "rules"}}, {}, {}};
}

// --- runs

QString SearchDouble::startRun(const QString &queryId)
{
    // The query must be stored already: the lookups below would silently create an empty one for
    // an unknown id. createRun() stores it first and rerun() checks for it.
    Run run;
    run.id = QStringLiteral("run-%1").arg(nextRun_++);
    run.queryId = queryId;
    // Text and filters are copied, so the run keeps what it was started with.
    run.text = queries_[queryId].text;
    run.filters = queries_[queryId].filters;
    run.status = newRunStatus_;
    run.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    run.sources = runSources();
    // Notes what matched at this moment. Comparisons and the history's count use these ids, so
    // they stay put when the catalogue changes later.
    for (const auto &item : matching(run.filters))
        run.resultIds << textAt(item, "id");
    Query &query = queries_[queryId];
    // The last run moves to previous before its id is overwritten; the other way round both would
    // name the new run.
    query.previousRunId = query.lastRunId;
    query.lastRunId = run.id;
    query.lastRunAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    // A counter orders the history, because the time text is exact to the second and two quick
    // runs would tie.
    query.order = ++runOrder_;
    // New runs may be set to start in an ended status. Such a run is not stepped, so its sources
    // get their final status and the full count here.
    if (!isActive(run.status)) {
        for (auto &source : run.sources)
            source.status = source.finalStatus;
        run.sourcesDone = int(run.sources.size());
    }
    lastRunId_ = run.id;
    // Copied before the run is moved into the map, after which run.id can no longer be relied on.
    const QString id = run.id;
    runs_[id] = std::move(run);
    return id;
}

SearchAnswer SearchDouble::createRun(const json::object &body)
{
    const auto *filters = body.if_contains("filters");
    const auto *text = body.if_contains("text");
    // Both keys must be there with the right type, but the text may be empty.
    if (!text || !text->is_string() || !filters || !filters->is_object())
        return searchError(422, "validation_error", QStringLiteral("\"text\" and an object \"filters\" are required"));
    const QString queryId = QStringLiteral("query-%1").arg(nextQuery_++);
    // Stored before startRun() is called below, since that reads text and filters back from the
    // map.
    queries_[queryId] = Query{textAt(body, "text"), filters->as_object()};
    return SearchAnswer{201, json::object{{"run_id", utf8(startRun(queryId))}, {"query_id", utf8(queryId)}}, {}, {}};
}

SearchAnswer SearchDouble::history(const QUrlQuery &query) const
{
    const bool onlySaved = query.queryItemValue(QStringLiteral("saved")) == QLatin1String("true");
    // Order number and query id; sorting these pairs by the number, highest first, puts the latest
    // run query on top.
    std::vector<std::pair<int, QString>> order;
    for (const auto &[id, q] : queries_)
        if (!onlySaved || q.savedName)
            order.emplace_back(q.order, id);
    std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    json::array items;
    // These entries come before the stored queries and are passed through as they stand.
    for (const auto &entry : extraHistory_)
        items.push_back(entry);
    for (const auto &[when, id] : order) {
        const Query &q = queries_.at(id);
        json::object entry{{"id", utf8(id)}, {"raw_text", utf8(q.text)}};
        if (q.savedName)
            entry["saved_name"] = utf8(*q.savedName);
        entry["is_saved"] = q.savedName.has_value();
        if (!q.lastRunAt.isEmpty())
            entry["last_run_at"] = utf8(q.lastRunAt);
        // A last run that can no longer be found leaves the key out. The count is the one noted at
        // its start.
        if (const Run *last = findRun(q.lastRunId))
            entry["last_run"] = json::object{{"id", utf8(last->id)}, {"results_count", int(last->resultIds.size())}};
        // The id alone is enough for the client to ask for a comparison with the last run.
        if (!q.previousRunId.isEmpty())
            entry["previous_run"] = json::object{{"id", utf8(q.previousRunId)}};
        items.push_back(std::move(entry));
    }
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

SearchAnswer SearchDouble::saveQuery(const QString &queryId, const json::object &body)
{
    auto it = queries_.find(queryId);
    if (it == queries_.end())
        return searchError(404, "not_found", QStringLiteral("no such saved query"));
    const auto *name = body.if_contains("name");
    // A missing name is an error, while null is a real request: it takes the name away and makes
    // the query unsaved again.
    if (!name || !(name->is_string() || name->is_null()))
        return searchError(422, "validation_error", QStringLiteral("\"name\" is a text or null"));
    if (name->is_null())
        it->second.savedName.reset();
    else
        it->second.savedName = textAt(body, "name");
    return SearchAnswer{200, json::object{{"id", utf8(queryId)}, {"is_saved", !name->is_null()}}, {}, {}};
}

SearchAnswer SearchDouble::clearHistory()
{
    // erase() returns the next entry, so the loop must not step on by itself after it. The runs of
    // a dropped query stay and can still be read by id.
    for (auto it = queries_.begin(); it != queries_.end();)
        it = it->second.savedName ? std::next(it) : queries_.erase(it);
    extraHistory_.clear();
    return SearchAnswer{204, json::object{}, {}, {}};
}

SearchAnswer SearchDouble::compareRuns(const QUrlQuery &query) const
{
    // A comparison that has been set replaces the computed one and is answered whatever runs are
    // asked for, unknown ones included.
    if (comparison_)
        return SearchAnswer{200, *comparison_, {}, {}};
    const Run *a = findRun(query.queryItemValue(QStringLiteral("a")));
    const Run *b = findRun(query.queryItemValue(QStringLiteral("b")));
    if (!a || !b)
        return searchError(404, "not_found", QStringLiteral("no such search run"));
    // A result that has left the catalogue is answered with its id and no title.
    auto titled = [this](const QString &id) {
        for (const auto &item : items_)
            if (textAt(item, "id") == id)
                return json::object{{"id", utf8(id)}, {"title", utf8(textAt(item, "title"))}};
        return json::object{{"id", utf8(id)}};
    };
    // Run a is the earlier side and b the later one. With a = {1, 2} and b = {2, 3}, 3 is new and
    // 1 has disappeared.
    json::array added, gone;
    for (const QString &id : b->resultIds)
        if (!a->resultIds.contains(id))
            added.push_back(titled(id));
    for (const QString &id : a->resultIds)
        if (!b->resultIds.contains(id))
            gone.push_back(titled(id));
    return SearchAnswer{200, json::object{{"new", std::move(added)}, {"modified", json::array{}}, {"disappeared", std::move(gone)}},
                        {}, {}};
}

SearchAnswer SearchDouble::suggestions() const
{
    json::array items;
    for (const QString &text : suggestions_)
        items.push_back(json::string(utf8(text)));
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

SearchAnswer SearchDouble::rerun(const QString &queryId)
{
    // Keeps startRun() from creating an empty query for an unknown id. The new run reuses the
    // stored filters but matches them against the catalogue as it is now.
    if (!queries_.count(queryId))
        return searchError(404, "not_found", QStringLiteral("no such saved query"));
    return SearchAnswer{201, json::object{{"run_id", utf8(startRun(queryId))}}, {}, {}};
}

// Gives null for an unknown id, which the answers built on it turn into a 404.
const SearchDouble::Run *SearchDouble::findRun(const QString &id) const
{
    auto it = runs_.find(id);
    return it == runs_.end() ? nullptr : &it->second;
}

// The state a client reads when it polls a run: progress counts, the sources with their current
// status, and the query that it came from.
json::object SearchDouble::runJson(const Run &run) const
{
    json::array sources;
    for (const auto &source : run.sources) {
        json::object entry{{"name", utf8(source.name)}, {"status", utf8(source.status)}};
        // Left out when empty, so the key's presence tells the client that there is a link to
        // offer.
        if (!source.officialUrl.isEmpty())
            entry["official_search_url"] = utf8(source.officialUrl);
        sources.push_back(std::move(entry));
    }
    return json::object{
        {"run", json::object{{"id", utf8(run.id)},
                             {"status", utf8(run.status)},
                             {"sources_total", int(run.sources.size())},
                             {"sources_done", run.sourcesDone},
                             {"query_id", utf8(run.queryId)}}},
        {"sources", std::move(sources)},
        {"official_links",
         json::array{json::object{{"name", "Plateforme nationale de l'emploi"},
                                  {"official_search_url", "https://emploi.example.org/recherche"}}}},
        {"query", json::object{{"raw_text", utf8(run.text)}, {"filters", run.filters}}},
    };
}

std::vector<const SearchDouble::Run *> SearchDouble::runsInOrder() const
{
    std::vector<const Run *> out;
    for (const auto &entry : runs_)
        out.push_back(&entry.second);
    // "run-10" comes after "run-9": by the number the id was made with.
    const auto number = [](const Run *r) { return r->id.section(QLatin1Char('-'), -1).toInt(); };
    std::sort(out.begin(), out.end(), [&](const Run *a, const Run *b) { return number(a) < number(b); });
    return out;
}

// Counts what matches now, so it can differ from the count in the history once the catalogue
// changes or a deadline passes. An unknown run counts 0.
int SearchDouble::resultsCount(const QString &runId) const
{
    const Run *run = findRun(runId);
    return run ? int(matching(run->filters).size()) : 0;
}

SearchAnswer SearchDouble::run(const QString &id) const
{
    const Run *run = findRun(id);
    if (!run)
        return searchError(404, "not_found", QStringLiteral("no such search run"));
    return SearchAnswer{200, runJson(*run), {}, {}};
}

// False when there are no runs. The automatic stepping stops its timer on this answer.
bool SearchDouble::anyActive() const
{
    return std::any_of(runs_.begin(), runs_.end(), [](const auto &entry) { return isActive(entry.second.status); });
}

std::vector<SearchEvent> SearchDouble::step(const QString &runId)
{
    auto it = runs_.find(runId);
    // An unknown or ended run gives no events, so stepping too often does no harm.
    if (it == runs_.end() || !isActive(it->second.status))
        return {};
    Run &run = it->second;
    std::vector<SearchEvent> events;
    // The first step just starts the run: the first source is running and none is done. With five
    // sources a queued run therefore needs six steps to end.
    if (run.status == QLatin1String("queued")) {
        run.status = QStringLiteral("running");
        if (!run.sources.empty())
            run.sources.front().status = QStringLiteral("running");
    } else if (run.sourcesDone < int(run.sources.size())) {
        // sourcesDone is also the index of the source being read. That one gets its final status,
        // the count goes up, and the next source, if there is one, starts running.
        Source &done = run.sources[std::size_t(run.sourcesDone)];
        done.status = done.finalStatus;
        ++run.sourcesDone;
        if (run.sourcesDone < int(run.sources.size()))
            run.sources[std::size_t(run.sourcesDone)].status = QStringLiteral("running");
    }
    // Tested after the count went up, so the run ends in the same step as its last source.
    if (run.sourcesDone == int(run.sources.size())) {
        // One source that is not "ok" is enough to make the whole run "partial".
        const bool allOk = std::all_of(run.sources.begin(), run.sources.end(),
                                       [](const Source &x) { return x.finalStatus == QLatin1String("ok"); });
        run.status = allOk ? QStringLiteral("completed") : QStringLiteral("partial");
    }
    // Built after the changes above, so the event carries the new status and count, and the last
    // one already shows the ended run.
    events.push_back({QStringLiteral("job.progress"),
                      json::object{{"run_id", utf8(run.id)},
                                   {"kind", "search_run"},
                                   {"status", utf8(run.status)},
                                   {"sources_done", run.sourcesDone},
                                   {"sources_total", int(run.sources.size())}}});
    // The flag keeps search.completed to one per run until resume() clears it. It is set before
    // the listeners are called.
    if (!isActive(run.status) && !run.completedSent) {
        run.completedSent = true;
        events.push_back({QStringLiteral("search.completed"),
                          json::object{{"run_id", utf8(run.id)}, {"status", utf8(run.status)}}});
        // Listeners see the run in its final state, and their events follow search.completed in
        // the order the listeners were added to the list.
        for (const auto &listener : runEndListeners_)
            for (auto &e : listener(run))
                events.push_back(std::move(e));
    }
    return events;
}

std::vector<SearchEvent> SearchDouble::stepAll()
{
    std::vector<SearchEvent> events;
    // The ids are collected first, so the walk over the runs is finished before step() changes
    // runs and calls the listeners.
    QStringList active;
    for (const auto &[id, run] : runs_)
        if (isActive(run.status))
            active << id;
    for (const QString &id : active)
        for (auto &e : step(id))
            events.push_back(std::move(e));
    return events;
}

void SearchDouble::setRunStatus(const QString &runId, const QString &status)
{
    // An unknown id is ignored. Sources and their count stay as they are, so a run set back to
    // running goes on from where it stood.
    if (auto it = runs_.find(runId); it != runs_.end())
        it->second.status = status;
}

SearchAnswer SearchDouble::cancel(const QString &runId)
{
    auto it = runs_.find(runId);
    if (it == runs_.end())
        return searchError(404, "not_found", QStringLiteral("no such search run"));
    // A run that has ended cannot be cancelled and answers 409, while an unknown one answers 404.
    if (!isActive(it->second.status))
        return searchError(409, "run_not_active", QStringLiteral("the run has already ended"));
    // The count of finished sources is kept, which is what lets resume() go on instead of starting
    // again. The event for it is pushed by the route.
    it->second.status = QStringLiteral("cancelled");
    return SearchAnswer{200, json::object{{"status", "cancelled"}}, {}, {}};
}

SearchAnswer SearchDouble::resume(const QString &runId)
{
    auto it = runs_.find(runId);
    if (it == runs_.end())
        return searchError(404, "not_found", QStringLiteral("no such search run"));
    if (it->second.status != QLatin1String("cancelled"))
        return searchError(409, "run_not_cancelled", QStringLiteral("only a cancelled run can be resumed"));
    // Goes to running and not to queued, so the next step finishes the source at sourcesDone
    // straight away.
    it->second.status = QStringLiteral("running");
    // Cleared so that the end of the resumed run is announced.
    it->second.completedSent = false;
    return SearchAnswer{200, json::object{{"status", "running"}}, {}, {}};
}

// --- results

json::object SearchDouble::summaryOf(const json::object &item) const
{
    // Works on a copy; the stored item keeps no day-dependent keys. Pass the stored item and not
    // an earlier summary, which would receive the deadline badge twice.
    json::object out = item;
    const QString id = textAt(item, "id");
    // Either mark is enough: the id among the saved ones or the flag on the item itself.
    out["is_saved"] = saved_.count(id) > 0 || flagAt(item, "is_saved");
    const QDate deadline = QDate::fromString(textAt(item, "deadline_on"), Qt::ISODate);
    // Without a readable deadline there is no days_left, and matching() then does not treat the
    // listing as expired.
    if (deadline.isValid()) {
        // 0 on the day of the deadline, negative once it has passed.
        const auto left = QDate::currentDate().daysTo(deadline);
        out["days_left"] = left;
        // Today up to seven days ahead: 7 left gets the badge, 8 does not, and neither does an
        // expired listing.
        if (left >= 0 && left <= 7) {
            // Indexing creates a null when the key is missing, so that case starts from an empty
            // list.
            json::array badges = out["badges"].is_array() ? out["badges"].get_array() : json::array{};
            badges.push_back("deadline_soon");
            out["badges"] = std::move(badges);
        }
    }
    return out;
}

// An item must pass every filter that is given; a missing or empty one does not narrow the result.
// Items come out as summaries in catalogue order, unsorted.
std::vector<json::object> SearchDouble::matching(const json::object &filters) const
{
    const QStringList categories = textsAt(filters, "categories");
    QStringList countries = textsAt(filters, "countries");
    // Codes are raised to upper case on both sides, so "cm" finds CM.
    for (QString &c : countries)
        c = c.toUpper();
    const QStringList contracts = textsAt(filters, "contract_types");
    const QStringList languages = textsAt(filters, "languages");
    QStringList excluded = textsAt(filters, "exclude_keywords");
    for (QString &w : excluded)
        w = fold(w);
    const QString workMode = textAt(filters, "work_mode");
    const QString education = textAt(filters, "education");
    const auto experience = intAt(filters, "experience_max_years");
    // Cut to ten characters, so a date-time counts as its day. An unreadable date leaves the
    // filter off.
    const QDate before = QDate::fromString(textAt(filters, "deadline_before").left(10), Qt::ISODate);
    const bool includeExpired = flagAt(filters, "include_expired");
    const auto amountMin = intAt(filters, "amount_min");
    const QString amountCurrency = textAt(filters, "amount_currency");

    std::vector<json::object> out;
    for (const auto &raw : items_) {
        // The summary is made before the tests because the expiry test below reads its days_left.
        const json::object item = summaryOf(raw);
        const QString category = textAt(item, "category");
        // A parent takes in its children but not the reverse: "employment" finds employment.it,
        // while "employment.it" does not find plain employment. The added dot keeps a code from
        // matching a longer word that merely starts the same.
        if (!categories.isEmpty()
            && std::none_of(categories.begin(), categories.end(), [&](const QString &c) {
                   return category == c || category.startsWith(c + QLatin1Char('.'))
                          || category.section(QLatin1Char('.'), 0, 0) == c;
               }))
            continue;
        if (!countries.isEmpty() && !countries.contains(textAt(item, "country_code").toUpper()))
            continue;
        if (!contracts.isEmpty() && !contracts.contains(textAt(item, "contract_type")))
            continue;
        if (!languages.isEmpty() && !languages.contains(textAt(item, "language")))
            continue;
        if (!workMode.isEmpty() && textAt(item, "work_mode") != workMode)
            continue;
        // A listing may ask for the given level or a lower one: with "bachelor", listings for bac
        // pass and those for master drop out.
        if (!education.isEmpty() && educationRank(textAt(item, "education_level")) > educationRank(education))
            continue;
        // A listing that names no experience counts as asking for none.
        if (experience && intAt(item, "experience_years").value_or(0) > *experience)
            continue;
        const auto daysLeft = intAt(item, "days_left");
        // A deadline of today has 0 days left and stays; a listing without a deadline never
        // expires.
        if (!includeExpired && daysLeft && *daysLeft < 0)
            continue;
        if (before.isValid()) {
            const QDate deadline = QDate::fromString(textAt(item, "deadline_on"), Qt::ISODate);
            // The given day itself still passes. With this filter on, a listing without a deadline
            // is dropped, unlike in the expiry test.
            if (!deadline.isValid() || deadline > before)
                continue;
        }
        // The currency is looked at only together with a minimum amount. A listing without an
        // amount cannot meet the minimum and is dropped.
        if (amountMin) {
            const auto *amount = item.if_contains("amount");
            if (!amount || !amount->is_object())
                continue;
            const auto &a = amount->get_object();
            // The upper end of the range decides: a minimum of 3000000 keeps a listing of 2000000
            // to 4000000. Without a maximum the lower end is used, then 0.
            if ((!amountCurrency.isEmpty() && textAt(a, "currency") != amountCurrency)
                || intAt(a, "max_minor").value_or(intAt(a, "min_minor").value_or(0)) < *amountMin)
                continue;
        }
        if (!excluded.isEmpty()) {
            const QString haystack = fold(textAt(item, "title") + QLatin1Char(' ') + textAt(item, "summary"));
            // Words are searched anywhere in title and summary, so "stage" also excludes "stages".
            // An empty word is passed over because any text contains it and the whole catalogue
            // would go.
            if (std::any_of(excluded.begin(), excluded.end(), [&](const QString &w) { return !w.isEmpty() && haystack.contains(w); }))
                continue;
        }
        out.push_back(item);
    }
    return out;
}

namespace {

// Sorts by the key (best first), ties by id, and gives one page with its cursor.
SearchAnswer page(std::vector<json::object> items, const QUrlQuery &query)
{
    const QString sort = query.queryItemValue(QStringLiteral("sort"));
    // A missing number becomes -1 and so sorts behind the real scores.
    auto number = [](const json::object &o, std::string_view key) { return intAt(o, key).value_or(-1); };
    // Takes the upper end of the range, else the lower one, else -1, which puts listings without
    // an amount last.
    auto amount = [](const json::object &o) -> std::int64_t {
        const auto *a = o.if_contains("amount");
        if (!a || !a->is_object())
            return -1;
        return intAt(a->get_object(), "max_minor").value_or(intAt(a->get_object(), "min_minor").value_or(-1));
    };
    // A sort name that is empty or unknown falls through to the score. Equal keys return false,
    // and the stable sort leaves those items in the order they came in.
    std::stable_sort(items.begin(), items.end(), [&](const json::object &a, const json::object &b) {
        if (sort == QLatin1String("deadline")) {
            const QString da = textAt(a, "deadline_on"), db = textAt(b, "deadline_on");
            // With one deadline missing, the item that has one goes first; with both present, the
            // earlier day does.
            if (da != db)
                return db.isEmpty() || (!da.isEmpty() && da < db);
        } else if (sort == QLatin1String("published")) {
            if (textAt(a, "published_on") != textAt(b, "published_on"))
                return textAt(a, "published_on") > textAt(b, "published_on");
        } else if (sort == QLatin1String("amount")) {
            if (amount(a) != amount(b))
                return amount(a) > amount(b);
        } else if (sort == QLatin1String("recent")) {
            if (textAt(a, "added_at") != textAt(b, "added_at"))
                return textAt(a, "added_at") > textAt(b, "added_at");
        } else if (number(a, "score") != number(b, "score")) {
            return number(a, "score") > number(b, "score");
        }
        return false;
    });
    // Shared by the two number checks below; it stays true when no min_score is given, and a bad
    // one returns before the cursor is read.
    bool ok = true;
    const QString minScoreText = query.queryItemValue(QStringLiteral("min_score"));
    if (!minScoreText.isEmpty()) {
        const int minScore = minScoreText.toInt(&ok);
        if (!ok)
            return searchError(422, "validation_error", QStringLiteral("min_score must be a whole number"));
        // Filtering comes before the paging, so the total and the cursors count just the items
        // that remain.
        std::erase_if(items, [&](const json::object &o) { return number(o, "score") < minScore; });
    }
    const QString badge = query.queryItemValue(QStringLiteral("badge"));
    // Works for "deadline_soon" too, since the items handed in are already summaries.
    if (!badge.isEmpty())
        std::erase_if(items, [&](const json::object &o) { return !textsAt(o, "badges").contains(badge); });

    int limit = 30;
    // Text that is not a number reads as 0 and is raised to 1; above 100 it is cut to 100.
    if (const QString l = query.queryItemValue(QStringLiteral("limit")); !l.isEmpty())
        limit = std::clamp(l.toInt(), 1, 100);
    int offset = 0;
    if (const QString cursor = query.queryItemValue(QStringLiteral("cursor")); !cursor.isEmpty()) {
        // A cursor is "p" and the position of the next item, "p30" for the 31st. Anything else
        // becomes -1 and is refused below.
        offset = cursor.startsWith(QLatin1String("p")) ? cursor.mid(1).toInt(&ok) : -1;
        // A position equal to the size is allowed and gives an empty page. The cursor is a plain
        // position, so the client must repeat the same sort and filters for each page.
        if (!ok || offset < 0 || offset > int(items.size()))
            return searchError(422, "invalid_cursor", QStringLiteral("unknown cursor"));
    }
    json::array pageItems;
    for (int i = offset; i < std::min(int(items.size()), offset + limit); ++i)
        pageItems.push_back(items[std::size_t(i)]);
    json::object body{{"items", std::move(pageItems)}, {"total", int(items.size())}};
    // Given only when items remain: 65 items with a limit of 30 give p30, then p60, and no cursor
    // on the third page.
    if (offset + limit < int(items.size()))
        body["next_cursor"] = utf8(QStringLiteral("p%1").arg(offset + limit));
    return SearchAnswer{200, std::move(body), {}, {}};
}

} // namespace

SearchAnswer SearchDouble::results(const QString &runId, const QUrlQuery &query) const
{
    const Run *run = findRun(runId);
    if (!run)
        return searchError(404, "not_found", QStringLiteral("no such search run"));
    // Matches the filters anew and does not look at the run's status, so results can be read while
    // the run is still going.
    return page(matching(run->filters), query);
}

SearchAnswer SearchDouble::localResults(const QUrlQuery &query) const
{
    // Folded and split the same way as a sentence in interpret(), so accents and punctuation make
    // no difference.
    const QStringList words = fold(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded))
                                  .split(QRegularExpression(QStringLiteral("[^\\p{L}\\p{N}]+")), Qt::SkipEmptyParts);
    std::vector<json::object> found;
    for (const auto &raw : items_) {
        const QString haystack = fold(textAt(raw, "title") + QLatin1Char(' ') + textAt(raw, "summary"));
        // One word of three or more characters found anywhere in title or summary is enough. A
        // query without such a word finds nothing. Expired listings are kept, since no filters
        // apply here.
        if (std::any_of(words.begin(), words.end(), [&](const QString &w) { return w.size() >= 3 && haystack.contains(w); }))
            found.push_back(summaryOf(raw));
    }
    // Just the cursor is passed on, so these results come by score, thirty to a page, whatever
    // else the query asks. An empty cursor means the first page.
    QUrlQuery paging;
    paging.addQueryItem(QStringLiteral("cursor"), query.queryItemValue(QStringLiteral("cursor")));
    return page(std::move(found), paging);
}

// --- exporting

SearchAnswer SearchDouble::exportResults(const json::object &body)
{
    const QString format = textAt(body, "format");
    if (textAt(body, "scope") != QLatin1String("filtered_results"))
        return searchError(422, "validation_error", QStringLiteral("unknown scope"));
    const Run *run = findRun(textAt(body, "run_id"));
    if (!run)
        return searchError(404, "not_found", QStringLiteral("no such search run"));
    // The export takes all that matches now, without paging, and sorts it by score itself because
    // matching() does not sort.
    std::vector<json::object> items = matching(run->filters);
    std::stable_sort(items.begin(), items.end(), [](const json::object &a, const json::object &b) {
        return intAt(a, "score").value_or(0) > intAt(b, "score").value_or(0);
    });
    SearchAnswer answer;
    if (format == QLatin1String("csv")) {
        // The column names must stay in the order in which the fields are joined below. Lines end
        // in CRLF, as is usual for CSV.
        QByteArray out = "id,title,organization_name,category,country_code,deadline_on,score\r\n";
        for (const auto &o : items)
            out += csvField(textAt(o, "id")) + ',' + csvField(textAt(o, "title")) + ','
                   + csvField(textAt(o, "organization_name")) + ',' + csvField(textAt(o, "category")) + ','
                   + csvField(textAt(o, "country_code")) + ',' + csvField(textAt(o, "deadline_on")) + ','
                   + QByteArray::number(intAt(o, "score").value_or(0)) + "\r\n";
        answer.bytes = out;
        answer.contentType = "text/csv; charset=utf-8";
    } else if (format == QLatin1String("json")) {
        json::array list;
        for (const auto &o : items)
            list.push_back(o);
        // The list is moved into the object, and the text then travels as file bytes instead of as
        // the answer's JSON body.
        answer.bytes = QByteArray::fromStdString(json::serialize(json::object{{"run_id", utf8(run->id)}, {"items", std::move(list)}}));
        answer.contentType = "application/json";
    } else if (format == QLatin1String("pdf")) {
        QStringList lines;
        for (const auto &o : items)
            lines << QStringLiteral("%1 — %2 — %3").arg(textAt(o, "title"), textAt(o, "organization_name"), textAt(o, "deadline_on"));
        // The run's own text makes the title, with one line below it for each listing.
        answer.bytes = renderPdf(QStringLiteral("Tessaryn — %1").arg(run->text), lines);
        answer.contentType = "application/pdf";
    } else if (format == QLatin1String("xlsx")) {
        // A known format that is not written answers 501, while an unknown one answers 422. Both
        // return here, so the last export is left as it was.
        return searchError(501, "not_implemented", QStringLiteral("The engine double does not write XLSX files."));
    } else {
        return searchError(422, "validation_error", QStringLiteral("unknown format"));
    }
    // Each branch that reaches this point has set the bytes, and a new format must do so too,
    // because an empty optional may not be dereferenced.
    lastExport_ = *answer.bytes;
    return answer;
}

// --- reference data

SearchAnswer SearchDouble::categories()
{
    // A top category with its children, two levels deep. A child is an array of code, French name
    // and English name, in that order.
    struct Node {
        const char *code;
        const char *fr;
        const char *en;
        std::vector<std::array<const char *, 3>> children;
    };
    // Listings are filtered by these codes, so each must be spelt as in the templates; a child's
    // code begins with its parent's and a dot.
    static const std::vector<Node> tree{
        {"employment", "Emploi", "Employment",
         {{"employment.it", "Informatique", "IT"},
          {"employment.health", "Santé", "Health"},
          {"employment.engineering", "Ingénierie", "Engineering"},
          {"employment.finance", "Finance", "Finance"},
          {"employment.education", "Enseignement", "Teaching"}}},
        {"internship", "Stages", "Internships",
         {{"internship.it", "Stages en informatique", "IT internships"},
          {"internship.health", "Stages en santé", "Health internships"}}},
        {"scholarship", "Bourses", "Scholarships",
         {{"scholarship.master", "Bourses de master", "Master's scholarships"},
          {"scholarship.doctorate", "Bourses de doctorat", "PhD scholarships"}}},
        {"grant", "Subventions et financements", "Grants & funding", {}},
        {"tender", "Appels d'offres", "Tenders", {}},
        {"competition", "Concours et prix", "Competitions & awards", {}},
        {"volunteering", "Volontariat", "Volunteering", {}},
    };
    json::array items;
    for (const auto &node : tree) {
        json::array children;
        // Index 2 is the English name and 1 the French. Children carry an empty list of their own,
        // so a client can read both levels the same way.
        for (const auto &c : node.children)
            children.push_back(json::object{{"code", c[0]}, {"name_en", c[2]}, {"name_fr", c[1]}, {"children", json::array{}}});
        items.push_back(json::object{{"code", node.code}, {"name_en", node.en}, {"name_fr", node.fr}, {"children", std::move(children)}});
    }
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

SearchAnswer SearchDouble::countries()
{
    json::array items;
    // Answered from the table the catalogue draws on, so each generated listing's country has a
    // name here.
    for (const auto &c : kCountries)
        items.push_back(json::object{{"code", c.code}, {"name_en", c.en}, {"name_fr", c.fr}});
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

} // namespace tsy::enginedouble
