// The user's AI configuration in the double: the master switch (off until the user turns it
// on) and routing, the providers in fallback order with their consents, the usage rows and the
// built-in cloud AI's switch and consents, all of the open profile (profile_scopes.h); and the
// computer's local model runtime with its installed models, shared by every profile.
//
// A provider's connection test passes only when the provider can be reached as configured: a
// provider on this computer while the local runtime runs, an online one whose API key the
// double accepts (a key that starts with "tsy-ok-", or one a test told it to accept with
// acceptKey). Any other key fails with "auth", a missing one too.
#pragma once

#include <QString>
#include <QStringList>

#include <boost/json.hpp>

#include <QElapsedTimer>

#include <map>
#include <optional>

namespace tsy::enginedouble {

class AiStore {
public:
    // {"enabled": …, "routing": {…}}.
    boost::json::object settings() const;
    void setEnabled(bool enabled) { enabled_ = enabled; }
    void setEnabledValue(boost::json::value enabled) { enabledValue_ = std::move(enabled); }
    // Whether the master switch is on, as GET /ai/settings answers it (true, or the number 1).
    // While it is off every AI action is refused with kSwitchedOffCode (ai_routes.cpp).
    bool switchedOn() const;
    static constexpr const char *kSwitchedOffCode = "ai_disabled";
    // A provider id or nothing (automatic) for the task.
    void setRouting(const QString &task, std::optional<QString> providerId);

    // {"items": [...]} in fallback order.
    boost::json::object providers() const { return {{"items", providers_}}; }
    // Adds the provider as it is (an "id" and an empty "consents" are added when missing); its id.
    QString seedProvider(boost::json::object provider);
    // The editor's object; the new provider's id, or nothing without a text "kind".
    std::optional<QString> addProvider(const boost::json::object &fields);
    // Copies the fields over the provider; false when there is none with that id.
    bool updateProvider(const QString &id, const boost::json::object &fields);
    bool deleteProvider(const QString &id);
    bool contains(const QString &id) const { return find(id) != nullptr; }
    // Puts the listed providers first in that order; false when an id is unknown.
    bool reorder(const QStringList &ids);
    // Adds the purposes to the provider's "consents" (each once); false when the id is unknown.
    bool grantConsent(const QString &id, const QStringList &purposes);

    // Whether consent for `purpose` was given: to the provider `providerId`, or, without one,
    // to the provider that would serve AI now (the first enabled one). A provider that runs on
    // this computer needs none.
    bool hasConsent(const QString &purpose, std::optional<QString> providerId = {}) const;
    // The first enabled provider, or null when there is none.
    // The provider that would serve AI now, and whether it may see what `purpose` sends; none
    // when no provider is on.
    struct ProviderConsent {
        bool given = false;
        QString providerId;
        QString providerName;
    };
    std::optional<ProviderConsent> activeProviderConsent(const QString &purpose) const;
    const boost::json::object *activeProvider() const;

    boost::json::object usage() const { return {{"items", usage_}}; }
    void seedUsage(boost::json::value row) { usage_.push_back(std::move(row)); }

    // The answer of the next connection tests of a provider, as it is; without one the test
    // follows the rule above and, when it passes, lists the provider's own model.
    void setTestAnswer(const QString &id, boost::json::object answer) { testAnswers_[id] = std::move(answer); }
    // Keys given to providers from now on pass the test.
    void acceptKey(const QString &key) { acceptedKeys_ << key; }
    bool keyAccepted(const QString &key) const;
    // Whether the provider runs on this computer (its "is_local", else its kind).
    bool isLocal(const QString &id) const;
    static bool isLocalKind(const QString &kind);
    // Runs the test: records "last_test_at" and "last_test_ok"; nothing when the id is unknown.
    std::optional<boost::json::object> runTest(const QString &id);
    // The rows a fresh double starts with: the fallback without AI, a provider deleted since,
    // and a fractional count.
    void seedDemoUsage();

    // The built-in cloud AI: {"available", "enabled", "ai_enabled", "consents", "providers", "quota"}.
    boost::json::object builtin() const;
    void setBuiltinEnabled(bool enabled) { builtin_["enabled"] = enabled; }
    void setBuiltinConsents(const QStringList &purposes);
    // Copies the keys over the built-in state ("quota": null removes the quota).
    void patchBuiltin(const boost::json::object &fields);

    // The local runtime: GET /ai/local/status, with the jobs as they stand now.
    boost::json::object localStatus();
    void patchLocal(const boost::json::object &fields);
    bool selectLocalModel(std::optional<QString> name);
    bool deleteLocalModel(const QString &name);
    bool runtimeRunning() const;
    // A new running job for a catalogue model; nothing when the model is not in the catalogue.
    std::optional<boost::json::object> pullModel(const QString &name);
    std::optional<boost::json::object> job(const QString &id);
    bool cancelJob(const QString &id);
    // How jobs run: "fail" (they fail at half way), "status" (a status text, no percent),
    // "no-model" (answers without "model"), anything else the normal way.
    void setJobMode(const QString &mode) { jobMode_ = mode; }
    // How long a download takes from start to end.
    void setJobDuration(qint64 ms) { jobDurationMs_ = ms; }
    // The downloads started next begin this far along (a picture of one half way).
    void setJobHead(qint64 ms) { jobHeadMs_ = ms; }

    // --- the open profile's configuration (profile_scopes.h): an empty object gives a fresh one
    boost::json::object snapshot() const;
    void restore(const boost::json::object &snapshot);
    // --- the computer's runtime and models (store_files.cpp), the jobs left out
    boost::json::object localSnapshot() const;
    void restoreLocal(const boost::json::object &snapshot);

private:
    struct Job {
        QString id;
        QString model;
        QString state = QStringLiteral("running");
        QElapsedTimer started;
        qint64 head = 0; // how far along it started
        qint64 elapsed() const { return started.elapsed() + head; }
        QString mode;
    };
    void advance(Job &job);
    boost::json::object jobObject(const Job &job) const;
    void markInstalled(const QString &name, bool installed);

    boost::json::object *find(const QString &id);
    const boost::json::object *find(const QString &id) const;

    bool enabled_ = false;
    std::optional<boost::json::value> enabledValue_; // sent as it is when set (e.g. the number 1)
    boost::json::object routing_;
    boost::json::array providers_;
    boost::json::array usage_;
    int nextId_ = 1;
    std::map<QString, boost::json::object> testAnswers_;
    QStringList acceptedKeys_;
    std::map<QString, bool> keyOk_; // by provider id: whether its stored key passes the test (the key itself is never kept)
    bool demoUsage_ = false;
    boost::json::object builtin_ = initialBuiltin();
    boost::json::object local_ = initialLocal();
    std::vector<Job> jobs_;
    QString jobMode_;
    qint64 jobDurationMs_ = 3000;
    qint64 jobHeadMs_ = 0;
    int nextJob_ = 1;
    static boost::json::object initialBuiltin();
    static boost::json::object initialLocal();
};

} // namespace tsy::enginedouble
