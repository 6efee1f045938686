/*
 * Turns typed arguments into location strings. Ids become path segments through withId(), which
 * can fail and then gives nothing; free text becomes query values through queryValue(); tab
 * numbers go through withTab(). No state is kept between calls, so each result depends only on the
 * arguments and the constant patterns.
 */
#include "kit/navigation/locations.h"

#include "engine_connection/path_encoding.h"

#include <QUrl>

#include <stdexcept>

namespace tsy::kit::locations {
namespace {

// Percent-encoding leaves only ASCII, so fromLatin1() loses nothing. A "&" inside a value cannot
// split the query: "a&b" becomes "a%26b".
QString queryValue(const QString &value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

// Turns the encoder's std::invalid_argument into an empty result; another kind of exception still
// reaches the caller.
std::optional<QString> withId(const QString &prefix, const QString &id)
{
    try {
        return prefix + engine::encodePathSegment(id);
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

QString withTab(const QString &path, int tab)
{
    return tab == 0 ? path : path + QStringLiteral("?tab=") + QString::number(tab);
}

} // namespace

// Asks the same encoder as the builders, so the answer cannot differ from theirs.
bool isOneSegment(const QString &id) { return withId({}, id).has_value(); }

QString login(const std::optional<QString> &profileId)
{
    if (!profileId)
        return patterns::login;
    return patterns::login + QStringLiteral("?profile=") + queryValue(*profileId);
}

QString search(const std::optional<QString> &q, const std::optional<QString> &run)
{
    QString location = patterns::search;
    // "?" until a value is written, "&" after: run "7" alone gives "/search?run=7", with q "a" it
    // gives "/search?q=a&run=7".
    QChar separator = QLatin1Char('?');
    for (const auto &[key, value] : {std::pair{QStringLiteral("q"), q}, std::pair{QStringLiteral("run"), run}}) {
        if (!value)
            continue;
        location += separator + key + QLatin1Char('=') + queryValue(*value);
        separator = QLatin1Char('&');
    }
    return location;
}

std::optional<QString> packet(const QString &savedId) { return withId(QStringLiteral("/packet/"), savedId); }
std::optional<QString> opportunity(const QString &id) { return withId(QStringLiteral("/opportunities/"), id); }
QString saved(int tab) { return withTab(patterns::saved, tab); }
std::optional<QString> savedItem(const QString &id) { return withId(QStringLiteral("/saved/"), id); }
std::optional<QString> workspace(const QString &id) { return withId(QStringLiteral("/workspaces/"), id); }
std::optional<QString> organisation(const QString &id) { return withId(QStringLiteral("/orgs/"), id); }
QString settings(int tab) { return withTab(patterns::settings, tab); }

} // namespace tsy::kit::locations
