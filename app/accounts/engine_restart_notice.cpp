/*
 * Shows a banner while a session lost to an engine restart has not been followed by a sign-in.
 * Changes of the sign-in state lead to refresh(), which decides the visibility; a language change
 * only replaces the words.
 */
#include "accounts/engine_restart_notice.h"

#include "accounts/auth_controller.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"

#include <QLabel>

namespace tsy::accounts {

namespace {
QString noticeText()
{
    return text::tx("Le moteur a redémarré : déverrouillez de nouveau votre profil pour continuer.",
                    "The engine restarted: unlock your profile again to continue.");
}
} // namespace

EngineRestartNotice::EngineRestartNotice(cells::Container &container, QWidget *parent)
    : kit::InfoBanner(kit::icons::info, noticeText(), &kit::ColorScheme::primary, parent), container_(container)
{
    setObjectName(QStringLiteral("engineRestartNotice"));
    // SessionContinuity is a plain object that announces no changes, so its flag is read again
    // whenever the sign-in state changes.
    cells::watch(this, container_, authStateProvider, [this](const AuthState &) { refresh(); });
    text::onLanguageChanged(this, [this] {
        setText(noticeText());
        setAccessibleName(noticeText());
    });
}

QString EngineRestartNotice::text() const
{
    // The banner's text is its last label; the first one is its icon.
    const auto labels = findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.constLast()->text();
}

void EngineRestartNotice::refresh()
{
    // The flag and the state are separate values: a signed-in state hides the banner even if the
    // flag is still set.
    const bool due = container_.read(sessionContinuityProvider)->engineRestartedWhileOpen()
                     && !isSignedIn(container_.read(authStateProvider));
    setVisible(due);
}

} // namespace tsy::accounts
