// Opening an address that came from the engine.
#pragma once

#include "platform/cells/cells.h"
#include "platform/plugins/plugins.h"

#include <QString>
#include <QUrl>

namespace tsy::kit {

// True for an absolute http, https or mailto address: the only ones opened for the engine.
bool isOpenableExternalUrl(const QUrl &url);

// Opens an http, https or mailto address with the system's URL opener. Anything else
// (file, javascript, data, a relative or empty address) is refused and logged, and so
// is an address when there is no opener; false then, and when the system refused.
bool openExternalUrl(plugins::UrlOpener *opener, const QUrl &url);
bool openExternalUrl(cells::Container &container, const QUrl &url);
bool openExternalUrl(cells::Container &container, const QString &address);

} // namespace tsy::kit
