/*
 * Keeps the AI state of the engine double in memory, mostly as JSON objects that are returned with
 * little reshaping. Provider methods look entries up by "id" in one ordered array, and the first
 * enabled entry is the one that serves AI and whose consents count. A key is judged once, when it
 * is given, and only the verdict is stored for later connection tests. Downloads have no timer: a
 * job moves on only when its status is read or it is cancelled, and finishing one updates the
 * installed models. Profile state and local runtime state are saved and restored by separate pairs
 * of methods.
 */
#include "ai_store.h"
#include "answer_json.h"

#include <QDateTime>

#include <algorithm>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {
// Accepts the two forms of "on" that JSON may carry: true and the integer 1. A missing key, the
// text "true" and the double 1.0 all count as off.
bool trueOf(const json::object &o, const char *key)
{
    const auto *v = o.if_contains(key);
    return v && ((v->is_bool() && v->get_bool()) || (v->is_int64() && v->get_int64() == 1));
}
} // namespace

json::object AiStore::settings() const
{
    // A value set through setEnabledValue goes out unchanged and hides enabled_ for as long as it
    // is set.
    return {{"enabled", enabledValue_ ? *enabledValue_ : json::value(enabled_)}, {"routing", routing_}};
}

// Reads the same object that settings() gives out, so the switch and the reported answer cannot
// disagree, even with an overriding value.
bool AiStore::switchedOn() const { return trueOf(settings(), "enabled"); }

void AiStore::setRouting(const QString &task, std::optional<QString> providerId)
{
    // No provider is stored as an explicit null, so the task stays listed in the routing instead
    // of disappearing from it.
    routing_[task.toStdString()] = providerId ? json::value(providerId->toStdString()) : json::value(nullptr);
}

// The pointer leads into providers_, so adding, removing or reordering providers can leave it
// dangling. Use it before any such change.
json::object *AiStore::find(const QString &id)
{
    for (auto &p : providers_)
        if (p.is_object() && textAt(p.get_object(), "id") == id)
            return &p.get_object();
    return nullptr;
}

// The cast lets both versions share one search. It is sound because the search changes nothing and
// the result is const again.
const json::object *AiStore::find(const QString &id) const { return const_cast<AiStore *>(this)->find(id); }

// Takes the provider as given and fills in only what is missing. With nextId_ at 1 and a seeded
// "prov-1", the loop moves on to 2, the new provider becomes "prov-2" and nextId_ ends at 3.
QString AiStore::seedProvider(json::object provider)
{
    // An id never given twice, even beside the ids a test seeded.
    while (!provider.contains("id") && find(QStringLiteral("prov-%1").arg(nextId_)))
        ++nextId_;
    if (!provider.contains("id"))
        provider["id"] = "prov-" + std::to_string(nextId_++);
    if (!provider.contains("consents"))
        provider["consents"] = json::array{};
    // The id has to be read before the object is moved into the array.
    const QString id = textAt(provider, "id");
    providers_.push_back(std::move(provider));
    return id;
}

// Builds the stored provider from the editor's fields, then hands it to seedProvider for its id
// and empty consents. For kind "ollama" the defaults are is_local true and key_required false; for
// any kind not known as local they are the reverse. Values the caller sent for these two win.
std::optional<QString> AiStore::addProvider(const json::object &fields)
{
    if (textAt(fields, "kind").isEmpty())
        return std::nullopt;
    json::object provider = fields;
    // The caller can neither choose the id nor arrive with consents already granted, and the key
    // must not end up in the stored object.
    provider.erase("id");
    provider.erase("api_key");
    provider.erase("consents");
    provider["has_key"] = fields.contains("api_key");
    const bool local = isLocalKind(textAt(fields, "kind"));
    if (!provider.contains("is_local"))
        provider["is_local"] = local;
    if (!provider.contains("key_required"))
        provider["key_required"] = !local;
    if (!provider.contains("enabled"))
        provider["enabled"] = true;
    const QString id = seedProvider(std::move(provider));
    // The key is read from fields because it was erased from the copy. The verdict is filed under
    // the id, so this has to follow seedProvider.
    keyOk_[id] = keyAccepted(textAt(fields, "api_key"));
    return id;
}

bool AiStore::isLocalKind(const QString &kind) { return kind == QLatin1String("ollama") || kind == QLatin1String("lmstudio"); }

bool AiStore::isLocal(const QString &id) const
{
    const json::object *p = find(id);
    if (!p)
        return false;
    // An explicit boolean or integer decides, even against the kind. A missing value or one of
    // another type falls back to the kind.
    if (const auto *v = p->if_contains("is_local"); v && (v->is_bool() || v->is_int64()))
        return trueOf(*p, "is_local");
    return isLocalKind(textAt(*p, "kind"));
}

bool AiStore::keyAccepted(const QString &key) const
{
    // An empty key is refused even if it was put on the accepted list.
    return key.startsWith(QLatin1String("tsy-ok-")) || (!key.isEmpty() && acceptedKeys_.contains(key));
}

// Merges field by field: keys not sent keep their value, and a null is stored as null rather than
// removing the key. The id and the consents are passed over, so consents change through
// grantConsent.
bool AiStore::updateProvider(const QString &id, const json::object &fields)
{
    auto *p = find(id);
    if (!p)
        return false;
    for (const auto &[key, value] : fields)
        if (key == "api_key") {
            (*p)["has_key"] = true; // the key itself is never kept
            // A key that is not a text is judged as an empty one, so the next test of an online
            // provider fails.
            keyOk_[id] = keyAccepted(value.is_string() ? QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size())) : QString());
        } else if (key != "id" && key != "consents")
            (*p)[key] = value;
    return true;
}

bool AiStore::deleteProvider(const QString &id)
{
    for (auto it = providers_.begin(); it != providers_.end(); ++it)
        if (it->is_object() && textAt(it->get_object(), "id") == id) {
            providers_.erase(it);
            return true;
        }
    return false;
}

bool AiStore::reorder(const QStringList &ids)
{
    // The new order is built aside, so an unknown id returns false with providers_ untouched. With
    // A, B, C stored and C, A asked for, the result is C, A, B.
    json::array ordered;
    for (const auto &id : ids) {
        const auto *p = find(id);
        if (!p)
            return false;
        ordered.push_back(*p);
    }
    // Providers that were not listed keep their relative order behind the listed ones, so a
    // partial list loses none.
    for (const auto &p : providers_)
        if (p.is_object() && !ids.contains(textAt(p.get_object(), "id")))
            ordered.push_back(p);
    providers_ = std::move(ordered);
    return true;
}

bool AiStore::grantConsent(const QString &id, const QStringList &purposes)
{
    auto *p = find(id);
    if (!p)
        return false;
    auto &consents = (*p)["consents"];
    // A seeded or updated provider may hold something other than an array here, and get_array
    // below needs one.
    if (!consents.is_array())
        consents = json::array{};
    for (const auto &purpose : purposes) {
        const json::value code(purpose.toStdString());
        auto &list = consents.get_array();
        // The list is searched again for each purpose, so a purpose repeated within one call is
        // also stored once.
        if (std::find(list.begin(), list.end(), code) == list.end())
            list.push_back(code);
    }
    return true;
}

// Array order is the fallback order, so reorder can change which provider this returns. The
// pointer has the same short life as the one from find.
const json::object *AiStore::activeProvider() const
{
    for (const auto &p : providers_)
        if (p.is_object() && trueOf(p.get_object(), "enabled"))
            return &p.get_object();
    return nullptr;
}

std::optional<AiStore::ProviderConsent> AiStore::activeProviderConsent(const QString &purpose) const
{
    const json::object *provider = activeProvider();
    if (!provider)
        return std::nullopt;
    ProviderConsent consent;
    consent.providerId = textAt(*provider, "id");
    consent.providerName = textAt(*provider, "display_name");
    // "display_name" is preferred, and "name" stands in when it is missing, empty or not a text.
    if (consent.providerName.isEmpty())
        consent.providerName = textAt(*provider, "name");
    consent.given = hasConsent(purpose, consent.providerId);
    return consent;
}

bool AiStore::hasConsent(const QString &purpose, std::optional<QString> providerId) const
{
    // A provider named by id is checked whether or not it is enabled; only the search without an
    // id requires that.
    const json::object *p = providerId ? find(*providerId) : activeProvider();
    if (!p)
        return false;
    if (trueOf(*p, "is_local"))
        return true;
    const auto *consents = p->if_contains("consents");
    if (!consents || !consents->is_array())
        return false;
    const json::value code(purpose.toStdString());
    const auto &list = consents->get_array();
    return std::find(list.begin(), list.end(), code) != list.end();
}

} // namespace tsy::enginedouble

namespace tsy::enginedouble {

namespace {
json::array textArray(const QStringList &texts)
{
    json::array a;
    for (const auto &t : texts)
        a.emplace_back(t.toStdString());
    return a;
}
} // namespace

std::optional<json::object> AiStore::runTest(const QString &id)
{
    // An answer set by the test comes first. Otherwise a local provider depends on the runtime and
    // fails with "network", while an online one depends on its key verdict and fails with "auth".
    // A provider seeded without a key has no verdict, and the map lookup then yields false.
    auto *p = find(id);
    if (!p)
        return std::nullopt;
    json::object answer;
    if (const auto it = testAnswers_.find(id); it != testAnswers_.end())
        answer = it->second;
    else if (isLocal(id) ? runtimeRunning() : keyOk_[id])
        answer = json::object{{"ok", true}, {"model_listed", true}, {"models", json::array{(*p)["model"]}}};
    else
        answer = json::object{{"ok", false}, {"error", isLocal(id) ? "network" : "auth"}, {"model_listed", false}, {"models", json::array{}}};
    // The recorded result is taken from the answer itself, so an answer set by a test is recorded
    // too. An "ok" that is missing or not a boolean counts as a failure.
    const auto *ok = answer.if_contains("ok");
    (*p)["last_test_at"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    (*p)["last_test_ok"] = ok && ok->is_bool() && ok->get_bool();
    return answer;
}

void AiStore::seedDemoUsage()
{
    // Remembered so that restore can add these rows again when it is given an empty snapshot.
    demoUsage_ = true;
    usage_.push_back(json::object{{"day", "2026-12-14"}, {"provider_id", nullptr}, {"calls", 12}, {"errors", 0},
                                  {"cache_hits", 3}, {"prompt_tokens", 0}});
    // Only this row has "completion_tokens", and the next one lacks "cache_hits", so readers of
    // the rows meet absent fields as well.
    usage_.push_back(json::object{{"day", "2026-12-15"}, {"provider_id", "prov-gone"}, {"calls", 4}, {"errors", 1},
                                  {"cache_hits", 0}, {"prompt_tokens", 900}, {"completion_tokens", 300}});
    usage_.push_back(json::object{{"day", "2026-12-16"}, {"provider_id", nullptr}, {"calls", 2.7}, {"errors", 0},
                                  {"prompt_tokens", 1200}});
}

json::object AiStore::initialBuiltin()
{
    return {{"available", true},
            {"enabled", false},
            {"consents", json::array{}},
            {"providers", json::array{json::object{{"id", "gemini"}, {"label", "Google Gemini"}},
                                      json::object{{"id", "groq"}, {"label", "Groq"}}, json::object{{"id", "ollama_cloud"}}}},
            {"quota", json::object{{"limit", 200}, {"used", 38}, {"resets_at", "2026-12-21T00:00:00Z"},
                                   {"exhausted", false}, {"warning", false}}}};
}

json::object AiStore::builtin() const
{
    json::object answer = builtin_;
    // Worked out on each call from the master switch, so it follows changes to it and overrides
    // any "ai_enabled" patched in.
    answer["ai_enabled"] = enabledValue_ ? *enabledValue_ : json::value(enabled_);
    // patchBuiltin stores a null quota as it is; the key is dropped only here, from the copy that
    // goes out.
    if (const auto *q = answer.if_contains("quota"); q && q->is_null())
        answer.erase("quota");
    return answer;
}

void AiStore::setBuiltinConsents(const QStringList &purposes) { builtin_["consents"] = textArray(purposes); }

void AiStore::patchBuiltin(const json::object &fields)
{
    for (const auto &[key, value] : fields)
        builtin_[key] = value;
}

json::object AiStore::initialLocal()
{
    // The fit flags are passed in by hand, not computed, so they must be kept in step with the
    // hardware below: 16 GB of memory rules out the 48 GB model, and 40.5 GB of free disk takes
    // the 40 GB one but not the 80 GB one.
    const auto entry = [](const char *name, const char *family, bool recommended, int ram, bool fitsRam, bool fitsDisk,
                          bool installed, double size, const char *en, const char *fr, const char *licence) {
        return json::object{{"name", name},         {"family", family},       {"recommended", recommended},
                            {"ram_gb", ram},        {"fits_ram", fitsRam},    {"fits_disk", fitsDisk},
                            {"installed", installed}, {"size_gb", size},      {"strengths", json::object{{"en", en}, {"fr", fr}}},
                            {"licence", licence}};
    };
    return {{"runtime", "running"},
            {"version", "0.5.7"},
            {"install_url", "https://ollama.example/download"},
            {"hardware", json::object{{"ram_gb", 16}, {"free_disk_gb", 40.5}}},
            {"installed", json::array{json::object{{"name", "qwen2.5:7b"}}}},
            {"selected_model", "qwen2.5:7b"},
            {"catalog",
             json::array{entry("qwen2.5:7b", "Qwen", true, 8, true, true, true, 4.4, "Good at French and English.",
                               "Bon en français et en anglais.", "Apache-2.0"),
                         entry("llama3.2:3b", "Llama", true, 4, true, true, false, 4.7, "Small and fast.",
                               "Petit et rapide.", "MIT"),
                         entry("llama3.1:70b", "Llama", false, 48, false, true, false, 40, "Best quality.",
                               "Meilleure qualité.", "Llama Community"),
                         entry("mixtral:8x22b", "Mistral", false, 12, true, false, false, 80, "Many languages.",
                               "Nombreuses langues.", "Apache-2.0")}},
            {"jobs", json::array{}}};
}

void AiStore::patchLocal(const json::object &fields)
{
    // Unlike patchBuiltin, a null removes the key at once.
    for (const auto &[key, value] : fields)
        if (value.is_null())
            local_.erase(key);
        else
            local_[key] = value;
}

// Keeps two records in step: the "installed" list and the flag on the catalogue entry. A model
// outside the catalogue changes only the list.
void AiStore::markInstalled(const QString &name, bool installed)
{
    auto &list = local_["installed"];
    if (!list.is_array())
        list = json::array{};
    auto &items = list.get_array();
    // Every entry of that name is removed first, so installing a model twice still leaves one
    // entry.
    for (auto it = items.begin(); it != items.end();)
        if (it->is_object() && textAt(it->get_object(), "name") == name)
            it = items.erase(it);
        else
            ++it;
    if (installed)
        items.push_back(json::object{{"name", name.toStdString()}});
    if (auto *catalog = local_.if_contains("catalog"); catalog && catalog->is_array())
        for (auto &e : catalog->get_array())
            if (e.is_object() && textAt(e.get_object(), "name") == name)
                e.get_object()["installed"] = installed;
}

// Not const, because reading the status is what moves the jobs on.
json::object AiStore::localStatus()
{
    json::array jobs;
    for (auto &j : jobs_) {
        advance(j);
        jobs.push_back(jobObject(j));
    }
    // Copied after the loop: a job that completes there changes local_, and an earlier copy would
    // show it completed with its model not yet installed.
    json::object answer = local_;
    answer["jobs"] = std::move(jobs);
    return answer;
}

// Only a model in the "installed" list can be selected, and no value clears the selection. Jobs
// are not advanced here, so a download whose time has passed counts only once its status has been
// read.
bool AiStore::selectLocalModel(std::optional<QString> name)
{
    if (name) {
        bool known = false;
        if (const auto *list = local_.if_contains("installed"); list && list->is_array())
            for (const auto &e : list->get_array())
                known = known || (e.is_object() && textAt(e.get_object(), "name") == *name);
        if (!known)
            return false;
        local_["selected_model"] = name->toStdString();
    } else
        local_.erase("selected_model");
    return true;
}

bool AiStore::deleteLocalModel(const QString &name)
{
    bool known = false;
    if (const auto *list = local_.if_contains("installed"); list && list->is_array())
        for (const auto &e : list->get_array())
            known = known || (e.is_object() && textAt(e.get_object(), "name") == name);
    if (!known)
        return false;
    markInstalled(name, false);
    // The selection must not go on naming a model that is no longer installed.
    if (textAt(local_, "selected_model") == name)
        local_.erase("selected_model");
    return true;
}

bool AiStore::runtimeRunning() const { return textAt(local_, "runtime") == QLatin1String("running"); }

std::optional<json::object> AiStore::pullModel(const QString &name)
{
    bool known = false;
    if (const auto *catalog = local_.if_contains("catalog"); catalog && catalog->is_array())
        for (const auto &e : catalog->get_array())
            known = known || (e.is_object() && textAt(e.get_object(), "name") == name);
    if (!known)
        return std::nullopt;
    Job job;
    job.id = QStringLiteral("job-%1").arg(nextJob_++);
    job.model = name;
    // Mode and head start are fixed when the job begins, whereas the duration is read at each
    // check, so changing it also affects running jobs.
    job.mode = jobMode_;
    job.started.start();
    job.head = jobHeadMs_;
    jobs_.push_back(job);
    return jobObject(jobs_.back());
}

// Settles a running job by the clock; a job in any other state stays as it is. With a duration of
// 3000 ms, a "fail" job fails from 1500 ms on and the others complete from 3000 ms on. Completion
// is also what installs the model.
void AiStore::advance(Job &job)
{
    if (job.state != QLatin1String("running"))
        return;
    const qint64 elapsed = job.elapsed();
    if (job.mode == QLatin1String("fail") && elapsed * 2 >= jobDurationMs_)
        job.state = QStringLiteral("failed");
    else if (elapsed >= jobDurationMs_) {
        job.state = QStringLiteral("completed");
        markInstalled(job.model, true);
    }
}

// Reports the job as it stands without moving it on, so callers that need the current state call
// advance first.
json::object AiStore::jobObject(const Job &job) const
{
    json::object o{{"id", job.id.toStdString()}, {"state", job.state.toStdString()}};
    if (job.mode != QLatin1String("no-model"))
        o["model"] = job.model.toStdString();
    if (job.state == QLatin1String("failed"))
        o["error"] = "connection reset by the model registry";
    else if (job.mode == QLatin1String("status"))
        o["status"] = "verifying sha256 digest";
    else {
        const qint64 elapsed = job.state == QLatin1String("running") ? job.elapsed() : jobDurationMs_;
        // The limit matters when a head start exceeds the duration: 4000 of 3000 ms would give
        // 133. At 750 ms the result is 25. A zero duration gives 100 without dividing.
        o["percent"] = jobDurationMs_ > 0 ? std::min<qint64>(100, elapsed * 100 / jobDurationMs_) : 100;
    }
    return o;
}

std::optional<json::object> AiStore::job(const QString &id)
{
    for (auto &j : jobs_)
        if (j.id == id) {
            advance(j);
            return jobObject(j);
        }
    return std::nullopt;
}

bool AiStore::cancelJob(const QString &id)
{
    for (auto &j : jobs_)
        if (j.id == id) {
            // Brought up to date first, so a download whose time has already run out ends as
            // completed or failed, not cancelled. The result is true for any known id, even if
            // nothing was left to cancel.
            advance(j);
            if (j.state == QLatin1String("running"))
                j.state = QStringLiteral("cancelled");
            return true;
        }
    return false;
}

} // namespace tsy::enginedouble

namespace tsy::enginedouble {

// Saves the profile's part only. Test answers, accepted keys, jobs and the built-in quota are left
// out, and the local runtime goes through localSnapshot.
json::object AiStore::snapshot() const
{
    json::object keys;
    for (const auto &[id, ok] : keyOk_)
        keys[id.toStdString()] = ok;
    return json::object{{"enabled", enabled_},
                        {"enabled_value", enabledValue_ ? *enabledValue_ : json::value(nullptr)},
                        {"routing", routing_},
                        {"providers", providers_},
                        {"usage", usage_},
                        {"next_id", nextId_},
                        {"keys_accepted", std::move(keys)},
                        {"builtin", json::object{{"enabled", builtin_.contains("enabled") ? builtin_.at("enabled") : json::value(false)},
                                                 {"consents", builtin_.contains("consents") ? builtin_.at("consents") : json::value(json::array{})}}}};
}

// Replaces the state instead of merging: a part that is missing or of the wrong type returns to
// its default, so nothing carries over from the previous profile in the fields handled here.
void AiStore::restore(const json::object &snapshot)
{
    const auto *enabled = snapshot.if_contains("enabled");
    enabled_ = enabled && enabled->is_bool() && enabled->get_bool();
    const auto *value = snapshot.if_contains("enabled_value");
    enabledValue_ = value && !value->is_null() ? std::optional(*value) : std::nullopt;
    const auto *routing = snapshot.if_contains("routing");
    routing_ = routing && routing->is_object() ? routing->get_object() : json::object{};
    const auto *providers = snapshot.if_contains("providers");
    providers_ = providers && providers->is_array() ? providers->get_array() : json::array{};
    usage_.clear();
    // A snapshot with an empty "usage" array keeps it empty. The demo rows come back only for an
    // entirely empty snapshot, and only if they were seeded before.
    if (const auto *usage = snapshot.if_contains("usage"); usage && usage->is_array())
        usage_ = usage->get_array();
    else if (snapshot.empty() && demoUsage_) {
        demoUsage_ = false;
        seedDemoUsage();
    }
    const auto *next = snapshot.if_contains("next_id");
    // The counter is restored with the providers, so ids already given out before the snapshot are
    // not handed out again.
    nextId_ = next && next->is_int64() ? int(next->get_int64()) : 1;
    keyOk_.clear();
    if (const auto *keys = snapshot.if_contains("keys_accepted"); keys && keys->is_object())
        for (const auto &kv : keys->get_object())
            keyOk_[QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size()))] = kv.value().is_bool() && kv.value().get_bool();
    // Starts from the initial state because the snapshot holds just the switch and the consents;
    // the quota and provider list return to their initial values.
    builtin_ = initialBuiltin();
    if (const auto *b = snapshot.if_contains("builtin"); b && b->is_object())
        for (const auto &kv : b->get_object())
            builtin_[kv.key()] = kv.value();
}

json::object AiStore::localSnapshot() const
{
    json::object out = local_;
    // Jobs depend on a running clock and live in jobs_; the array under this key is a placeholder
    // that localStatus fills.
    out.erase("jobs");
    return out;
}

// Lays the saved keys over the current state, so a key missing from the snapshot keeps its present
// value. A "jobs" key is ignored even if the snapshot has one.
void AiStore::restoreLocal(const json::object &snapshot)
{
    for (const auto &kv : snapshot)
        if (kv.key() != "jobs")
            local_[kv.key()] = kv.value();
}

} // namespace tsy::enginedouble
