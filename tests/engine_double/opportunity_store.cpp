/*
 * Answers opportunity requests from two sources: records handed in through setRecord, which win,
 * and records computed from a catalogue entry of the search store at the moment of the request.
 * Computed records are not kept, so a re-check or an analysis only leaves a mark in rechecks_ or
 * analysed_ and the next detail call shows it. recheck, analyze, translate and feedback test the
 * id through known before anything else, so their 404 comes ahead of their own refusals. The
 * search store is passed into the calls that need it, and pointers into its list are used only
 * within one call.
 */
#include "opportunity_store.h"
#include "answer_json.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {


std::int64_t intAt(const json::object &object, std::string_view key, std::int64_t fallback = 0)
{
    const auto *v = object.if_contains(key);
    if (v && v->is_int64())
        return v->get_int64();
    return fallback;
}

SearchAnswer notFound() { return searchError(404, "not_found", QStringLiteral("no such opportunity")); }

// Shared by analyze and translate so that both refuse with the same body. The purpose listed is
// the one the consent must cover, and the provider's name and id come from the search double's
// constants, which keeps the two families in step.
SearchAnswer consentRefusal()
{
    return searchError(403, "ai_consent_required", QStringLiteral("the AI provider needs your consent"),
                       json::object{{"purposes", json::array{OpportunityDouble::kAiPurpose}},
                                    {"provider_name", SearchDouble::kInterpretingProviderName},
                                    {"provider_id", SearchDouble::kInterpretingProvider}});
}

// Builds one entry of the record's "fields" object. The four keys are inserted in a fixed order,
// which boost::json objects keep when they are serialised. An empty excerpt still writes the key,
// with an empty text.
json::object field(const QString &value, const char *extractedBy, const char *provenance, const QString &excerpt)
{
    json::object f;
    f["value_text"] = utf8(value);
    f["extracted_by"] = extractedBy;
    f["provenance"] = provenance;
    f["evidence_excerpt"] = utf8(excerpt);
    return f;
}

// Turns a level code into the wording a listing would use. An unknown or empty code ends on the
// last line, "no diploma required", so the caller gets a text for every code. The results are
// UTF-8 literals, which is why build passes them through fromUtf8 before joining them to a
// QString.
const char *educationText(const QString &code)
{
    if (code == QLatin1String("bac"))
        return "Baccalauréat ou équivalent";
    if (code == QLatin1String("bac_plus_2"))
        return "Bac+2 (BTS, DUT)";
    if (code == QLatin1String("bachelor"))
        return "Licence dans le domaine";
    if (code == QLatin1String("master"))
        return "Master 2";
    if (code == QLatin1String("doctorate"))
        return "Doctorat";
    if (code == QLatin1String("vocational"))
        return "Formation professionnelle";
    return "Aucun diplôme exigé";
}

} // namespace

// Linear search by id. The pointer refers to an element of the search store's own list, so it
// holds only as long as that list isn't changed; nullptr means no match.
const json::object *OpportunityDouble::catalogueEntry(const SearchDouble &search, const QString &id) const
{
    const auto &items = search.opportunities();
    const auto it = std::find_if(items.begin(), items.end(), [&](const json::object &o) { return textAt(o, "id") == id; });
    return it == items.end() ? nullptr : &*it;
}

// An id counts as known from either source, so a record set by hand is accepted by the other calls
// even when the catalogue has no such entry. compare is the exception, as it reads the catalogue
// alone.
bool OpportunityDouble::known(const SearchDouble &search, const QString &id) const
{
    return records_.count(id) > 0 || catalogueEntry(search, id) != nullptr;
}

// Computes the full record from one catalogue entry. `index` is the entry's position in the list
// and serves to vary the location and the deadline's extractor from one entry to the next, in a
// way that stays the same between calls. Insertion order is part of the result here: moving an
// assignment changes the order of keys in the answer.
json::object OpportunityDouble::build(const json::object &entry, int index) const
{
    const QString id = textAt(entry, "id");
    const QString title = textAt(entry, "title");
    const QString organisation = textAt(entry, "organization_name");
    const QString summary = textAt(entry, "summary");
    const QString deadline = textAt(entry, "deadline_on");
    const QString education = textAt(entry, "education_level");
    const std::int64_t years = intAt(entry, "experience_years");
    const std::int64_t score = intAt(entry, "score", 50);
    const QString language = textAt(entry, "language");
    const bool english = language == QLatin1String("en");

    json::object overview;
    overview["title"] = utf8(title);
    overview["summary"] = utf8(summary);
    overview["category"] = json::object{{"code", utf8(textAt(entry, "category"))}};
    // Cycles through three cases: index 0 gives Douala, 1 gives Yaoundé, 2 gives an empty
    // location, and 3 starts again with Douala.
    overview["location_text"] = index % 3 == 0 ? "Douala" : (index % 3 == 1 ? "Yaoundé" : "");
    overview["country_code"] = utf8(textAt(entry, "country_code"));
    overview["work_mode"] = utf8(textAt(entry, "work_mode"));
    overview["published_on"] = utf8(textAt(entry, "published_on"));
    // The closing sentence follows the entry's language. Only "en" gets the English one; any other
    // code, or none, gets the French one.
    overview["description"] = utf8(summary + QStringLiteral("\n\n")
                                + (english ? QStringLiteral("Send your application through the official portal before the deadline.")
                                           : QStringLiteral("Envoyez votre candidature sur le portail officiel avant la date limite.")));
    overview["language_code"] = utf8(language);

    json::object record;
    record["overview"] = std::move(overview);

    // The engine's order: not alphabetical.
    json::object breakdown;
    // The parts of the breakdown are fractions while the overall score stays a whole number: an
    // entry scored 72 has 0.72 here and 72 in "relevance". Without a score the fallback of 50
    // gives 0.5.
    breakdown["skills"] = json::object{{"score", double(score) / 100.0}, {"evaluated", true}};
    breakdown["location"] = json::object{{"score", 1.0}, {"evaluated", true}};
    breakdown["education"] = json::object{{"score", 0.8}, {"evaluated", true}};
    breakdown["experience"] = json::object{{"score", years > 3 ? 0.4 : 0.9}, {"evaluated", true}};
    // A criterion that was not evaluated still has its key, with "evaluated" false beside a score,
    // so a reader must test the flag before using the number. The deadline below does the same
    // with 0.5 when the entry has no date.
    breakdown["language"] = json::object{{"score", 0.0}, {"evaluated", false}};
    breakdown["deadline"] = json::object{{"score", deadline.isEmpty() ? 0.5 : 1.0}, {"evaluated", !deadline.isEmpty()}};
    // Strengths are texts of the form code:detail, such as "experience_ok:2". The experience one
    // is added only above zero years; the skills one is the same for every entry.
    json::array strengths{"skills_match:python, sql", json::string(utf8(QStringLiteral("location:") + textAt(entry, "country_code")))};
    if (years > 0)
        strengths.push_back(json::string(utf8(QStringLiteral("experience_ok:%1").arg(years))));
    strengths.push_back(json::string(utf8(QStringLiteral("education_ok:") + education)));
    // 60 is the first score to count as "likely": 60 gives "likely", 59 and the fallback of 50
    // give "unlikely".
    record["relevance"] = json::object{{"score", score},
                                       {"eligibility", score >= 60 ? "likely" : "unlikely"},
                                       {"breakdown", std::move(breakdown)},
                                       {"strengths", std::move(strengths)}};

    // Fields in the engine's order, with their provenance.
    json::object fields;
    // The excerpt is the first 60 characters of the summary at most; left returns the whole text
    // when it is shorter.
    fields["summary"] = field(summary, "rules", "explicit", summary.left(60));
    if (!deadline.isEmpty())
        fields["deadline_on"] = field(deadline, index % 2 ? "ai" : "rules", "explicit",
                                      QStringLiteral("Date limite de dépôt : ") + deadline);
    // The field only points to the "financial" key written further down, which holds the amount
    // itself. Both depend on the same test, so the pointer and its target appear together or not
    // at all.
    if (entry.if_contains("amount"))
        fields["amount"] = field(QStringLiteral("see financial"), "rules", "explicit", QString());
    fields["work_mode"] = field(textAt(entry, "work_mode"), "ai", "inferred", QString());
    fields["organization_name"] = field(organisation, "ai", "explicit", organisation);
    fields["ai_summary"] = field(english ? QStringLiteral("A listing worth a look for your profile.")
                                         : QStringLiteral("Une annonce qui correspond en partie à votre profil."),
                                 "ai", "generated", QString());
    record["fields"] = std::move(fields);

    record["official_link"] = utf8(QStringLiteral("https://annonces.example.org/opportunites/") + id);
    // The key is present even without badges, as an empty array, so a reader has no missing case
    // to handle.
    record["badges"] = entry.if_contains("badges") ? entry.at("badges") : json::value(json::array{});

    json::array sources;
    // At least one source is made, even for a count of 0 or below, because the first stands for
    // the organisation itself. With a count of 3 the reliabilities are 92.5, 62 and 63, and the
    // last two are named "Relais Annonces 1" and "Relais Annonces 2".
    const std::int64_t count = std::max<std::int64_t>(1, intAt(entry, "sources_count", 1));
    for (std::int64_t i = 0; i < count; ++i) {
        json::object source;
        source["name"] = i == 0 ? json::string(utf8(organisation)) : json::string(utf8(QStringLiteral("Relais Annonces %1").arg(i)));
        source["url"] = utf8(QStringLiteral("https://source%1.example.org/%2").arg(i).arg(id));
        source["is_original"] = i == 0;
        source["is_official"] = i == 0;
        source["reliability"] = i == 0 ? 92.5 : 61.0 + double(i);
        sources.push_back(std::move(source));
    }
    record["publisher"] = json::object{{"organization_name", utf8(organisation)}, {"sources", std::move(sources)}};
    record["fraud_signals"] = json::object{{"high_risk", false}, {"signals", json::array{}}};

    if (!deadline.isEmpty())
        record["deadline"] = json::object{{"date", utf8(deadline)}};
    record["eligibility"] = json::object{
        {"clauses", json::array{"Être âgé de 18 à 35 ans.", "Résider dans le pays de l'annonce.",
                                json::string(utf8(QStringLiteral("Niveau exigé : ") + QString::fromUtf8(educationText(education))))}}};

    // Not alphabetical either.
    json::object qualifications;
    qualifications["skill"] = json::array{json::object{{"label", "Python"}, {"original_text", "Maîtrise de Python"}},
                                          json::object{{"label", "SQL"}, {"original_text", "Bases de données SQL"}}};
    // The label carries the raw code and the original text its wording: "master" goes with "Master
    // 2".
    qualifications["education"] = json::array{
        json::object{{"label", utf8(education)}, {"original_text", educationText(education)}}};
    if (years > 0)
        qualifications["experience"] = json::array{json::object{
            {"label", utf8(QStringLiteral("%1 ans").arg(years))}, {"original_text", utf8(QStringLiteral("Au moins %1 ans d'expérience").arg(years))}}};
    qualifications["language"] = json::array{json::object{{"label", english ? "English" : "Français"}, {"original_text", ""}}};
    record["qualifications"] = std::move(qualifications);

    record["documents_required"] = json::array{
        json::object{{"label", "CV"}, {"original_text", "Un curriculum vitae à jour"}},
        json::object{{"label", "Lettre de motivation"}, {"original_text", "Une lettre adressée au responsable du programme"}}};
    if (const auto *amount = entry.if_contains("amount"))
        record["financial"] = *amount;
    record["procedure"] = json::object{
        {"application_url", utf8(QStringLiteral("https://annonces.example.org/candidater/") + id)},
        {"contact_public", "recrutement@example.org"},
        {"contacts", json::array{json::object{{"kind", "application_email"}, {"value", "candidatures@example.org"}},
                                 json::object{{"kind", "phone"}, {"value", "+237 600 00 00 00"}}}}};

    json::array gaps;
    // The same limit as the experience score above: 3 years gives 0.9 and no gap, 4 years gives
    // 0.4 and "experience_required:4".
    if (years > 3)
        gaps.push_back(json::string(utf8(QStringLiteral("experience_required:%1").arg(years))));
    gaps.push_back("skills_missing:docker");
    gaps.push_back("skills_transferable:react<-vue");
    record["eligibility_gaps"] = json::object{{"gaps", std::move(gaps)}, {"to_verify", json::array{"no_published_criteria"}}};

    // find is used because this method is const and operator[] would insert a count. Before any
    // re-check the record says "pending" with a check two days old; afterwards it says "checked"
    // with the time of this very request, not the time of the re-check.
    const auto rechecked = rechecks_.find(id);
    const QDateTime checkedAt = rechecked != rechecks_.end() ? QDateTime::currentDateTimeUtc()
                                                             : QDateTime::currentDateTimeUtc().addDays(-2);
    record["verification"] = json::object{
        {"status", rechecked != rechecks_.end() ? "checked" : "pending"},
        {"last_checked_at", utf8(checkedAt.toString(Qt::ISODate))},
        {"analysis_method", analysed_.count(id) ? "ai" : "deterministic"},
        {"versions", json::array{json::object{{"detected_at", utf8(QDateTime::currentDateTimeUtc().addDays(-5).toString(Qt::ISODate))},
                                              {"changed_fields", json::array{"deadline_on", "summary"}}}}}};

    // The special entries come last since they replace or extend what was written above. Assigning
    // to "fraud_signals" drops the harmless default set earlier for every record.
    if (id == QLatin1String(kHighRiskId))
        record["fraud_signals"] = json::object{
            {"high_risk", true},
            {"signals", json::array{json::object{{"id", "application_fee"}, {"message", "Fee of 25 000 XAF"}},
                                    json::object{{"id", "mobile_money_transfer"}, {"message", "Pay by Mobile Money"}},
                                    json::object{{"id", "messaging_only_contact"}, {"message", "WhatsApp only"}}}}};
    if (id == QLatin1String(kHighRiskOneId))
        record["fraud_signals"] = json::object{
            {"high_risk", 1}, {"signals", json::array{json::object{{"id", "urgency_pressure"}, {"message", "Reply within 24 h"}}}}};
    // Appends to the list built above, so it must stay after "publisher" is written: as_object and
    // as_array throw when the value is of another kind. One flag is the number 0 and the other a
    // real false.
    if (id == QLatin1String(kOddSourceId))
        record["publisher"].as_object()["sources"].as_array().push_back(json::object{
            {"name", "Copie locale"}, {"url", "file:///etc/passwd"}, {"is_original", 0}, {"is_official", false}, {"reliability", 12}});
    return record;
}

// A record set by hand is returned as it was given, so later re-checks and analyses don't show in
// it. A computed one is rebuilt on each call.
SearchAnswer OpportunityDouble::detail(const SearchDouble &search, const QString &id, std::optional<QString> savedId) const
{
    json::object record;
    if (const auto it = records_.find(id); it != records_.end()) {
        // This is a copy, so the "saved_id" added below stays out of the stored record and
        // disappears once the opportunity is no longer saved.
        record = it->second;
    } else {
        const auto *entry = catalogueEntry(search, id);
        if (!entry)
            return notFound();
        const auto &items = search.opportunities();
        // The index is the distance from the start of the list. This needs contiguous storage, and
        // an entry that points into this same list, not into a copy of it.
        record = build(*entry, int(entry - items.data()));
    }
    if (savedId)
        record["saved_id"] = utf8(*savedId);
    return SearchAnswer{200, std::move(record), {}, {}};
}

SearchAnswer OpportunityDouble::recheck(const SearchDouble &search, const QString &id)
{
    if (!known(search, id))
        return notFound();
    // Refused before the count goes up, so an attempt made offline leaves the record "pending" and
    // rechecks unchanged.
    if (offline_)
        return searchError(503, "connection_required", QStringLiteral("the official site cannot be reached offline"),
                           json::object{{"feature", "source_verification"}, {"queueable", true}});
    ++rechecks_[id];
    return SearchAnswer{200, json::object{{"status", "checked"}}, {}, {}};
}

SearchAnswer OpportunityDouble::analyze(const SearchDouble &search, const QString &id, const json::object &body, bool consented)
{
    if (!known(search, id))
        return notFound();
    if (!consented)
        return consentRefusal();
    // A forced status is still a 200 and returns before the mark is set, so the record keeps
    // "deterministic" as its analysis method. It comes after the consent test: without consent the
    // refusal wins over a forced status.
    if (!aiStatus_.isEmpty())
        return SearchAnswer{200, json::object{{"status", utf8(aiStatus_)}}, {}, {}};
    analysed_[id] = true;
    return SearchAnswer{200,
                        json::object{{"status", "analyzed"},
                                     {"language", utf8(textAt(body, "language"))},
                                     {"applied", json::array{"deadline_on", "amount"}},
                                     {"unverifiable", json::array{}}},
                        {}, {}};
}

SearchAnswer OpportunityDouble::translate(const SearchDouble &search, const QString &id, const json::object &body,
                                          bool consented)
{
    if (!known(search, id))
        return notFound();
    if (!consented)
        return consentRefusal();
    if (!aiStatus_.isEmpty())
        return SearchAnswer{200, json::object{{"status", utf8(aiStatus_)}}, {}, {}};
    // Any language other than "en", including a missing one, is answered in French.
    const bool english = textAt(body, "language") == QLatin1String("en");
    // The title is read through detail, so a record set by hand gives its own title and not the
    // catalogue's. `answer` must stay alive while `overview` is used, because that pointer leads
    // into it. A record without an overview object gives an empty title after the prefix.
    const auto answer = detail(search, id, std::nullopt);
    const auto *overview = answer.json.as_object().if_contains("overview");
    const QString title = overview && overview->is_object() ? textAt(overview->get_object(), "title") : QString();
    return SearchAnswer{
        200,
        json::object{{"status", "translated"},
                     {"title", utf8((english ? QStringLiteral("[EN] ") : QStringLiteral("[FR] ")) + title)},
                     {"summary", english ? json::array{"Open to young graduates.", "Apply on the official portal."}
                                         : json::array{"Ouvert aux jeunes diplômés.", "Candidature sur le portail officiel."}},
                     {"description", english ? "The full listing, translated into English."
                                             : "L'annonce complète, traduite en français."}},
        {}, {}};
}

SearchAnswer OpportunityDouble::feedback(const SearchDouble &search, const QString &id, const json::object &body)
{
    if (!known(search, id))
        return notFound();
    const QString value = textAt(body, "feedback");
    if (value != QLatin1String("relevant") && value != QLatin1String("not_relevant") && value != QLatin1String("dismissed"))
        return searchError(422, "validation_error", QStringLiteral("unknown feedback"));
    // The latest answer replaces the one before it. A value refused above leaves the earlier one
    // in place.
    feedback_[id] = value;
    return SearchAnswer{200, json::object{{"ok", true}}, {}, {}};
}

// All or nothing: the first id the catalogue lacks turns the whole answer into a 404 and drops the
// items gathered so far. An empty list is accepted and gives no items, and an id listed twice
// gives two.
SearchAnswer OpportunityDouble::compare(const SearchDouble &search, const json::object &body) const
{
    const auto *ids = body.if_contains("ids");
    if (!ids || !ids->is_array())
        return searchError(422, "validation_error", QStringLiteral("a list \"ids\" is required"));
    json::array items;
    for (const auto &value : ids->get_array()) {
        // An element that isn't a text becomes an empty id and goes through the same lookup as the
        // others, so it needs no refusal of its own.
        const QString id = value.is_string() ? QString::fromUtf8(value.get_string().c_str()) : QString();
        const auto *entry = catalogueEntry(search, id);
        if (!entry)
            return notFound();
        json::object item;
        item["id"] = utf8(id);
        // at throws when the key is missing, so the title, the organisation and the education
        // level are required in a catalogue entry. The deadline and the amount are optional and
        // are left out when absent.
        item["title"] = entry->at("title");
        item["score"] = intAt(*entry, "score");
        item["organization_name"] = entry->at("organization_name");
        if (const auto *deadline = entry->if_contains("deadline_on"))
            item["deadline_on"] = *deadline;
        if (const auto *amount = entry->if_contains("amount"))
            item["amount"] = *amount;
        item["education_required"] = entry->at("education_level");
        item["experience_min_years"] = double(intAt(*entry, "experience_years"));
        item["eligibility_raw"] = "Être âgé de 18 à 35 ans.\nRésider dans le pays.\nAvoir le niveau demandé.\n"
                                  "Ne pas avoir déjà bénéficié du programme.\nFournir un dossier complet.";
        items.push_back(std::move(item));
    }
    return SearchAnswer{200, json::object{{"items", std::move(items)}}, {}, {}};
}

SearchAnswer OpportunityDouble::addToWorkspace(const SearchDouble &search, const QString &workspaceId, const QString &id)
{
    // The workspace is checked before the opportunity, so when both are unknown the message is
    // about the workspace. The test for an empty id keeps a listed workspace without an id from
    // matching an empty request.
    const bool workspaceKnown = std::any_of(workspaces_.begin(), workspaces_.end(), [&](const json::value &w) {
        return w.is_object() && textAt(w.get_object(), "id") == workspaceId && !workspaceId.isEmpty();
    });
    if (!workspaceKnown)
        return searchError(404, "not_found", QStringLiteral("no such workspace"));
    if (!known(search, id))
        return notFound();
    // Filing the same opportunity again changes nothing and still answers ok; the list keeps the
    // order in which the ids were first filed.
    if (!filed_[workspaceId].contains(id))
        filed_[workspaceId] << id;
    return SearchAnswer{200, json::object{{"ok", true}}, {}, {}};
}

std::optional<QString> OpportunityDouble::feedbackOf(const QString &id) const
{
    const auto it = feedback_.find(id);
    return it == feedback_.end() ? std::nullopt : std::optional<QString>(it->second);
}

// Reads the filings without looking at workspaces_, so what was filed stays readable after
// setWorkspaces has replaced the list.
QStringList OpportunityDouble::workspaceItems(const QString &workspaceId) const
{
    const auto it = filed_.find(workspaceId);
    return it == filed_.end() ? QStringList{} : it->second;
}

// Counts the successful re-checks only. An id never re-checked and an unknown id both give 0.
int OpportunityDouble::rechecks(const QString &id) const
{
    const auto it = rechecks_.find(id);
    return it == rechecks_.end() ? 0 : it->second;
}

} // namespace tsy::enginedouble
