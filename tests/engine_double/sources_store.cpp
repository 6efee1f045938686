/*
 * Keeps sources as JSON objects in one vector, filled by the constructor and changed in place
 * afterwards. Listing, lookup and patching go through the shared helpers for listed items, while
 * removal and addition do their own checks here. Removal answers with a bare status number and
 * addition with a JSON answer or nothing, so the caller turns both into responses. Ids of added
 * sources come from a counter that only goes up, so an id is not handed out again after its source
 * was removed.
 */
#include "sources_store.h"
#include "answer_json.h"

#include "listed_items.h"

#include <QUrl>

#include <optional>

namespace tsy::enginedouble {

namespace json = boost::json;

namespace {
} // namespace

SourcesDouble::SourcesDouble()
{
    // Flags are mixed here: some items write true or false, others 1 or 0, and keys such as
    // "custom", "reliability_score" or "min_interval_minutes" are missing in places. Code that
    // reads an item has to cope with both forms and with a missing key, as remove does for
    // "custom".
    items_ = {
        json::object{{"id", "src-france-travail"}, {"name", "France Travail"}, {"domain", "francetravail.fr"},
                     {"is_official", true}, {"custom", false}, {"enabled", true}, {"access_method", "api"},
                     {"min_interval_minutes", 1440}, {"reliability_score", 0.874},
                     {"last_success_at", "2026-12-15T08:30:00Z"}, {"consecutive_failures", 0},
                     {"opportunities_count", 128}, {"categories", json::array{"employment", "employment.it", "internship"}}},
        json::object{{"id", "src-reliefweb"}, {"name", "ReliefWeb Jobs"}, {"domain", "reliefweb.int"},
                     {"is_official", 1}, {"custom", 0}, {"enabled", 1}, {"access_method", "rss"},
                     {"min_interval_minutes", 720}, {"reliability_score", 0.92}, {"opportunities_count", 1},
                     {"categories", json::array{"employment", "volunteering"}}},
        json::object{{"id", "src-campus-france"}, {"name", "Campus France"}, {"domain", "campusfrance.org"},
                     {"is_official", true}, {"enabled", true}, {"access_method", "atom"},
                     {"min_interval_minutes", 10080}, {"reliability_score", 0.61},
                     {"last_error", "HTTP 503"}, {"consecutive_failures", 3},
                     {"categories", json::array{"scholarship", "scholarship.master", "scholarship.doctorate"}}},
        json::object{{"id", "src-marches-publics"}, {"name", "Marchés publics"}, {"domain", "marchespublics.cm"},
                     {"is_official", true}, {"enabled", true}, {"access_method", "manual_link"},
                     {"official_search_url", "https://marchespublics.cm/recherche"}, {"reliability_score", 0.5},
                     {"categories", json::array{"tender"}}},
        json::object{{"id", "src-grants-blog"}, {"name", "Grants blog"}, {"domain", "grants.example.org"},
                     {"custom", true}, {"enabled", false}, {"access_method", "rss"},
                     {"min_interval_minutes", 2880}, {"consecutive_failures", 1},
                     {"categories", json::array{"grant", "grant.research"}}},
        json::object{{"id", "src-startup-feed"}, {"name", "Startup competitions"}, {"domain", "prix.example.com"},
                     {"custom", 1}, {"enabled", true}, {"access_method", "scraper"},
                     {"min_interval_minutes", 90}, {"reliability_score", 0.3}},
    };
}

json::object SourcesDouble::list() const { return itemsAnswer(items_); }

const json::object *SourcesDouble::find(const QString &id) const { return findListed(items_, id); }

const json::object *SourcesDouble::patch(const QString &id, const json::object &body) { return patchListed(items_, id, body); }

int SourcesDouble::remove(const QString &id)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        // The first item with this id settles the answer, and later ones are not looked at.
        if (listedId(*it) != id)
            continue;
        const auto *custom = it->if_contains("custom");
        // Only true or the integer 1 marks a custom source; a missing key or another type counts
        // as built-in. So "src-startup-feed" with 1 can go, while "src-campus-france", which has
        // no such key, gives 409.
        const bool isCustom = custom && ((custom->is_bool() && custom->get_bool()) || (custom->is_int64() && custom->get_int64() == 1));
        if (!isCustom)
            return 409;
        // Erasing makes the iterator invalid, so the function must leave the loop at once.
        items_.erase(it);
        return 204;
    }
    return 404;
}

std::optional<json::object> SourcesDouble::add(const json::object &body)
{
    const auto *urlValue = body.if_contains("url");
    // The type is tested before get_string, which may only be called on a string value.
    if (!urlValue || !urlValue->is_string() || urlValue->get_string().empty())
        return std::nullopt;
    const QString url = QString::fromUtf8(urlValue->get_string().data(), qsizetype(urlValue->get_string().size()));
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || address.host().isEmpty())
        return std::nullopt;
    const QString domain = address.host();
    const auto *nameValue = body.if_contains("name");
    // A missing name or one that is not a string falls back to the host; an empty string is kept
    // as it is.
    const QString name = nameValue && nameValue->is_string()
                             ? QString::fromUtf8(nameValue->get_string().data(), qsizetype(nameValue->get_string().size()))
                             : domain;
    const QString id = QStringLiteral("custom-%1").arg(nextId_++);
    json::object source{{"id", utf8(id)},         {"name", utf8(name)},          {"domain", utf8(domain)},
                        {"custom", true},      {"enabled", true},          {"access_method", "rss"},
                        {"min_interval_minutes", 1440}, {"consecutive_failures", 0}};
    // Stored as a copy because the answer below carries the source too; a later patch does not
    // reach an answer already given.
    items_.push_back(source);
    json::object answer{{"source", source}};
    // Titles count from 1, so a count of 3 gives "Item 1" to "Item 3"; a negative count leaves the
    // key out just as 0 does.
    if (previewCount_ > 0) {
        json::array preview;
        for (int i = 0; i < previewCount_; ++i)
            preview.push_back(json::object{{"title", utf8(QStringLiteral("Item %1").arg(i + 1))}});
        answer["preview"] = std::move(preview);
    }
    return answer;
}

} // namespace tsy::enginedouble
