/*
 * Checks an address and hands it to the system's URL opener. Text is parsed, the container
 * supplies the opener, and the pointer overload does the checking, opening and logging. Each way
 * to fail leaves one warning and returns false.
 */
#include "kit/actions/external_url.h"

#include "platform/logging/logging.h"
#include "platform/plugins/plugins_provider.h"

namespace tsy::kit {

namespace {
const log::Logger &urlLog()
{
    static const log::Logger logger(QStringLiteral("external_url"));
    return logger;
}
} // namespace

bool isOpenableExternalUrl(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host: its recipient is the path, so a bare "mailto:" is refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool openExternalUrl(plugins::UrlOpener *opener, const QUrl &url)
{
    // The address is logged without its query: it may carry a token.
    const QString shown = url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    // Checked before the opener, so a bad address is logged as refused even when there is no
    // opener.
    if (!isOpenableExternalUrl(url)) {
        urlLog().warning(QStringLiteral("refused to open an address that is not http, https or mailto: \"%1\"")
                             .arg(shown.left(200)));
        return false;
    }
    if (!opener) {
        urlLog().warning(QStringLiteral("no URL opener to open %1").arg(shown));
        return false;
    }
    if (!opener->open(url)) {
        urlLog().warning(QStringLiteral("the system did not open %1").arg(shown));
        return false;
    }
    return true;
}

bool openExternalUrl(cells::Container &container, const QUrl &url)
{
    return openExternalUrl(container.read(plugins::pluginsProvider).urlOpener.get(), url);
}

bool openExternalUrl(cells::Container &container, const QString &address)
{
    // Strict parsing turns malformed text into an invalid QUrl, which the check refuses.
    return openExternalUrl(container, QUrl(address, QUrl::StrictMode));
}

} // namespace tsy::kit
