/*
 * Swaps the contents of the registered stores when the open profile changes, so that
 * single-content stores serve several profiles. AuthDouble reports each change to the listener set
 * at the end, which runs switchProfile over the stores added just before it. Contents of profiles
 * that are not open are held in kept_, while the open profile's current content lives in the store
 * itself, so snapshot and restore must deal with both places.
 */
#include "profile_scopes.h"

#include "ai_store.h"
#include "auth_store.h"
#include "automation_store.h"
#include "cv_store.h"
#include "engine_double.h"
#include "profile_store.h"
#include "workspaces_store.h"

namespace tsy::enginedouble {

namespace json = boost::json;

void ProfileScopes::add(Scoped scoped) { scoped_.push_back(std::move(scoped)); }

const ProfileScopes::Scoped *ProfileScopes::find(const std::string &name) const
{
    for (const Scoped &s : scoped_)
        if (s.name == name)
            return &s;
    return nullptr;
}

void ProfileScopes::switchProfile(const std::optional<QString> &before, const std::optional<QString> &after, bool deleted)
{
    for (const Scoped &s : scoped_) {
        auto &kept = kept_[s.name];
        // The leaving content is taken before anything is given, since give overwrites it.
        if (before && !deleted)
            kept[*before] = s.take();
        if (before && deleted)
            kept.erase(*before);
        // Going from A to a new B gives B a fresh content; going from no profile to a new B gives
        // nothing, so B inherits what the store holds.
        if (after) {
            const auto it = kept.find(*after);
            if (it != kept.end())
                s.give(it->second);
            else if (before)
                s.give(json::object{}); // a fresh content, not the leaving profile's
            // else: what the store holds while no profile is open becomes this profile's
        } else {
            s.give(json::object{});
        }
    }
    open_ = after;
}

json::object ProfileScopes::snapshot(const std::string &name) const
{
    json::object out;
    if (const auto it = kept_.find(name); it != kept_.end())
        for (const auto &[id, content] : it->second)
            out[id.toStdString()] = content;
    // The entry kept for the open profile dates from when it last left, so the store's live
    // content replaces it.
    if (const Scoped *s = find(name); s && open_)
        out[open_->toStdString()] = s->take();
    return out;
}

void ProfileScopes::restore(const std::string &name, const json::object &snapshot)
{
    // Merges into what is kept: profiles absent from the snapshot stay, and values that are not
    // objects are skipped.
    auto &kept = kept_[name];
    for (const auto &kv : snapshot)
        if (const auto *o = kv.value().if_object())
            kept[QString::fromUtf8(kv.key().data(), qsizetype(kv.key().size()))] = *o;
    if (const Scoped *s = find(name); s && open_)
        if (const auto it = kept.find(*open_); it != kept.end())
            s->give(it->second);
}

ProfileScopes &profileScopes(EngineDouble &d) { return d.data<ProfileScopes>(); }

namespace {

template <class Store>
ProfileScopes::Scoped scopedStore(EngineDouble &d, const char *name)
{
    // The store is looked up at each call, and the double must outlive both functions.
    return {name, [&d] { return d.data<Store>().snapshot(); }, [&d](const json::object &o) { d.data<Store>().restore(o); }};
}

const RouteSet scopes{"profile-scopes", [](EngineDouble &d) {
    ProfileScopes &s = profileScopes(d);
    s.add(scopedStore<ProfileDouble>(d, "profile"));
    s.add(scopedStore<CvDouble>(d, "cv"));
    s.add(scopedStore<AiStore>(d, "ai"));
    s.add(scopedStore<AutomationDouble>(d, "automation"));
    s.add(scopedStore<WorkspacesDouble>(d, "workspaces"));
    d.data<AuthDouble>().setOpenProfileListener(
        [&s](const std::optional<QString> &before, const std::optional<QString> &after, bool deleted) {
            s.switchProfile(before, after, deleted);
        });
}};

} // namespace

} // namespace tsy::enginedouble
