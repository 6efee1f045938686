// What the engine reports of the external services it can reach, and the texts that
// explain it. Pure values and functions; the cell and the widgets build on them.
#pragma once

#include "platform/text/text.h"

#include <QString>

#include <boost/json/value.hpp>

#include <optional>
#include <vector>

namespace tsy::engine {

enum class NetState { online, limited, offline };

// "NetState.online", "NetState.limited", "NetState.offline".
QString toString(NetState state);

struct ServiceStatus {
    QString id;
    QString state = QStringLiteral("unknown");
    bool configured = false;
    std::optional<int> retryAfterSeconds;

    bool operator==(const ServiceStatus &) const = default;
};

struct ConnectivityStatus {
    NetState state = NetState::online;
    std::optional<bool> internetUp;
    bool captivePortal = false;
    std::optional<QString> lastSuccessAt;
    std::vector<ServiceStatus> services;
    bool loaded = false;

    bool operator==(const ConnectivityStatus &) const = default;
};

// Reads an answer of /system/connectivity, its recheck, or a "connectivity.changed" event's data.
// Values of unexpected types read as absent; the result is always loaded.
ConnectivityStatus readConnectivityStatus(const boost::json::value &answer);
ServiceStatus readServiceStatus(const boost::json::object &entry);

// The configured services first; otherwise the engine's order.
std::vector<ServiceStatus> servicesForDisplay(const std::vector<ServiceStatus> &services);

// The Internet tile's status code: "internet_unavailable", "captive_portal", "ok" or "unknown".
QString internetTileStatus(const ConnectivityStatus &status);

QString netStateLabel(NetState state, const text::AppLocalizations &l10n);
QString connectivityFeatureLabel(const QString &feature, const text::AppLocalizations &l10n);
// None for an unknown key.
std::optional<QString> fallbackActionLabel(const QString &fallback, const text::AppLocalizations &l10n);
QString serviceLabel(const QString &service, const text::AppLocalizations &l10n);
QString serviceStateLabel(const QString &state, const text::AppLocalizations &l10n);
// The state label, then " · Try again in <n> s." when the service gave a delay.
QString serviceSubtitle(const ServiceStatus &service, const text::AppLocalizations &l10n);

} // namespace tsy::engine
