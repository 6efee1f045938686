// Every location of the application, built in one place: no route is written as a
// literal anywhere else. Ids are percent-encoded as one path segment; a builder that
// takes an id gives nothing when the id cannot stand as one ("", "." or ".."), and
// the caller then opens nothing.
#pragma once

#include <QString>

#include <optional>

namespace tsy::kit::locations {

// The route patterns, for the route table and the registrations.
namespace patterns {
inline const QString startup = QStringLiteral("/startup");
inline const QString welcome = QStringLiteral("/welcome");
inline const QString login = QStringLiteral("/login");
inline const QString registration = QStringLiteral("/register");
inline const QString recover = QStringLiteral("/recover");
inline const QString importProfile = QStringLiteral("/import-profile");
inline const QString legal = QStringLiteral("/legal");
inline const QString onboarding = QStringLiteral("/onboarding");
inline const QString dashboard = QStringLiteral("/dashboard");
inline const QString search = QStringLiteral("/search");
inline const QString cvDocuments = QStringLiteral("/cv");
inline const QString automation = QStringLiteral("/automation");
inline const QString packet = QStringLiteral("/packet/:id");
inline const QString opportunity = QStringLiteral("/opportunities/:id");
inline const QString saved = QStringLiteral("/saved");
inline const QString savedItem = QStringLiteral("/saved/:id");
inline const QString monitors = QStringLiteral("/monitors");
inline const QString workspaces = QStringLiteral("/workspaces");
inline const QString workspace = QStringLiteral("/workspaces/:id");
inline const QString organisations = QStringLiteral("/orgs");
inline const QString organisation = QStringLiteral("/orgs/:id");
inline const QString sources = QStringLiteral("/sources");
inline const QString profile = QStringLiteral("/profile");
inline const QString profileCv = QStringLiteral("/profile/cv");
inline const QString localAi = QStringLiteral("/ai");
inline const QString help = QStringLiteral("/help");
inline const QString settings = QStringLiteral("/settings");
} // namespace patterns

// Whether `id` can stand as one path segment (not "", "." or "..").
bool isOneSegment(const QString &id);

inline QString home() { return QStringLiteral("/"); }
inline QString startup() { return patterns::startup; }
inline QString welcome() { return patterns::welcome; }
// "/login", or "/login?profile=<id>" with the id query-encoded.
QString login(const std::optional<QString> &profileId = std::nullopt);
inline QString registration() { return patterns::registration; }
inline QString recover() { return patterns::recover; }
inline QString importProfile() { return patterns::importProfile; }
inline QString legal() { return patterns::legal; }
inline QString onboarding() { return patterns::onboarding; }
inline QString dashboard() { return patterns::dashboard; }
// "/search", with "q" and "run" query-encoded when given.
QString search(const std::optional<QString> &q = std::nullopt, const std::optional<QString> &run = std::nullopt);
inline QString cvDocuments() { return patterns::cvDocuments; }
inline QString automation() { return patterns::automation; }
std::optional<QString> packet(const QString &savedId);
std::optional<QString> opportunity(const QString &id);
// "/saved", or "/saved?tab=N" for a tab other than the first.
QString saved(int tab = 0);
std::optional<QString> savedItem(const QString &id);
inline QString monitors() { return patterns::monitors; }
inline QString workspaces() { return patterns::workspaces; }
std::optional<QString> workspace(const QString &id);
inline QString organisations() { return patterns::organisations; }
std::optional<QString> organisation(const QString &id);
inline QString sources() { return patterns::sources; }
inline QString profile() { return patterns::profile; }
inline QString profileCv() { return patterns::profileCv; }
inline QString localAi() { return patterns::localAi; }
inline QString help() { return patterns::help; }
// "/settings", or "/settings?tab=N" for a tab other than the first.
QString settings(int tab = 0);

} // namespace tsy::kit::locations
