/*
 * Ties each JSON file of a folder to two functions, one that takes a store's content and one that
 * gives it back. At start every file that can be read is given to its store and its text is
 * remembered. From then on each answered request that is not a GET or HEAD takes all stores again,
 * compares the texts and rewrites the files that differ. The functions hold the stores by
 * reference, so the stores must live as long as the double can answer.
 */
#include "store_files.h"

#include "ai_store.h"
#include "auth_store.h"
#include "drafts_store.h"
#include "engine_double.h"
#include "orgs_store.h"
#include "profile_scopes.h"
#include "search_store.h"
#include "settings_store.h"
#include "sync_store.h"
#include "tracking_store.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <boost/json.hpp>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {

// The text is empty until a file was read or written. Serialised JSON is never empty, so the first
// writing request creates a missing file even when its store holds nothing new.
struct StoreFile {
    QString path;
    std::function<json::object()> take;
    std::string written; // what the file holds now
};

// The file's object; none when there is no file. A file that is not a JSON object is moved aside.
std::optional<json::object> readStoreFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    // A file that exists but cannot be opened takes the same way out as one that does not parse.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        file.close();
        boost::system::error_code ec;
        // With an error code the parser reports bad text there instead of throwing.
        auto value = json::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), ec);
        if (!ec && value.is_object())
            return std::move(value.get_object());
    }
    const QString aside = path + QStringLiteral(".unreadable");
    // QFile::rename does not replace an existing file, so an older set-aside copy has to go first;
    // only the latest one is kept.
    QFile::remove(aside);
    QFile::rename(path, aside);
    std::fprintf(stderr, "engine double: %s cannot be read, set aside as %s\n", qPrintable(path), qPrintable(aside));
    return std::nullopt;
}

void writeIfChanged(StoreFile &file)
{
    std::string text = json::serialize(file.take());
    if (text == file.written)
        return;
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
    // leaves the previous file whole.
    QSaveFile out(file.path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) != qint64(text.size()) || !out.commit()) {
        std::fprintf(stderr, "engine double: cannot write %s: %s\n", qPrintable(file.path), qPrintable(out.errorString()));
        return;
    }
    // Remembered only after the commit, so a write that failed is tried again at the next writing
    // request.
    file.written = std::move(text);
}

} // namespace

bool keepStoresIn(EngineDouble &d, const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return false;
    }
    const QDir dir(folder);
    auto &auth = d.data<AuthDouble>();
    auto &settings = d.data<SettingsDouble>();
    auto &tracking = d.data<TrackingDouble>();
    auto &drafts = d.data<DraftsDouble>();
    auto &search = d.data<SearchDouble>();
    auto &ai = d.data<AiStore>();
    auto &sync = d.data<SyncDouble>();
    auto &orgs = d.data<OrgsDouble>();
    auto &scopes = profileScopes(d);
    // A store of the profiles' own: every profile's content under its id.
    const auto perProfile = [&scopes](const char *store) {
        // Both functions keep the pointer to the store's name, not a copy of its text, so the name
        // must outlive them; the calls below pass literals.
        return std::pair{std::function<json::object()>([&scopes, store] { return scopes.snapshot(store); }),
                         std::function<void(const json::object &)>([&scopes, store](const json::object &o) { scopes.restore(store, o); })};
    };
    const auto [takeProfiles, giveProfiles] = perProfile("profile");
    const auto [takeCvs, giveCvs] = perProfile("cv");
    const auto [takeAutomation, giveAutomation] = perProfile("automation");
    const auto [takeWorkspaces, giveWorkspaces] = perProfile("workspaces");

    // Needed only while starting: the restoring function is called once at most, and the taking
    // function is copied into the StoreFile that stays.
    struct Kept {
        const char *name;
        std::function<json::object()> take;
        std::function<void(const json::object &)> give;
    };
    // The files are read and their stores restored in the order of this table.
    const Kept kept[] = {
        {"auth.json", [&auth] { return auth.snapshot(); }, [&auth](const json::object &o) { auth.restore(o); }},
        {"settings.json", [&settings] { return settings.snapshot(); }, [&settings](const json::object &o) { settings.restore(o); }},
        {"tracking.json", [&tracking] { return tracking.snapshot(); },
         [&tracking, &search](const json::object &o) { tracking.restore(o, search); }},
        {"drafts.json", [&drafts] { return drafts.snapshot(); }, [&drafts](const json::object &o) { drafts.restore(o); }},
        {"profile.json", takeProfiles, giveProfiles},
        {"cvs.json", takeCvs, giveCvs},
        {"ai.json", [&scopes, &ai] { return json::object{{"profiles", scopes.snapshot("ai")}, {"local", ai.localSnapshot()}}; },
         [&scopes, &ai](const json::object &o) {
             // The two parts are restored independently: one that is missing or is not an object
             // is skipped and the other still goes in.
             if (const auto *profiles = o.if_contains("profiles"); profiles && profiles->is_object())
                 scopes.restore("ai", profiles->get_object());
             if (const auto *local = o.if_contains("local"); local && local->is_object())
                 ai.restoreLocal(local->get_object());
         }},
        {"automation.json", takeAutomation, giveAutomation},
        {"workspaces.json", takeWorkspaces, giveWorkspaces},
        {"sync.json", [&sync] { return sync.snapshot(); }, [&sync](const json::object &o) { sync.restore(o); }},
        {"orgs.json", [&orgs] { return orgs.snapshot(); }, [&orgs](const json::object &o) { orgs.restore(o); }},
    };
    // Shared with the signal handler below, which keeps the list alive after this function has
    // returned.
    auto files = std::make_shared<std::vector<StoreFile>>();
    for (const Kept &k : kept) {
        StoreFile file{dir.filePath(QString::fromLatin1(k.name)), k.take, {}};
        if (const auto stored = readStoreFile(file.path)) {
            k.give(*stored);
            // Text from the same serialiser is compared later, so mere spacing in a file edited by
            // hand causes no rewrite, while another key order or a new key does.
            file.written = json::serialize(*stored);
        }
        files->push_back(std::move(file));
    }
    const auto writeAll = [files] {
        for (StoreFile &file : *files)
            writeIfChanged(file);
    };
    // Every store is compared, whichever path was called, so a handler need not say what it
    // changed. A change made while answering a GET stays in memory until the next POST, PUT, PATCH
    // or DELETE. With the double as context object the connection ends when it is destroyed.
    QObject::connect(&d, &EngineDouble::answering, &d, [writeAll](const QByteArray &method) {
        if (method != "GET" && method != "HEAD")
            writeAll();
    });
    return true;
}

} // namespace tsy::enginedouble
