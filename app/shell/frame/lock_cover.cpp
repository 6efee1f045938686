/*
 * Shows one of two faces, chosen by the last progress received: a busy bar while the lock runs, or
 * two buttons once it has failed. The constructor builds the widgets for both, and setProgress
 * then shows or hides them and has applyTexts fill in the wording. A language change goes through
 * applyTexts too, which reads the stored progress and so keeps the current face. The cover does no
 * locking itself: it reports clicks as signals and waits for the next setProgress.
 */
#include "shell/frame/lock_cover.h"

#include "connection/busy_bar.h"
#include "kit/a11y/accessibility.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>

namespace tsy::shell {

LockCover::LockCover(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("lockCover"));
    setProperty("tsyPage", true);
    setAttribute(Qt::WA_StyledBackground);
    // Read out when it appears and when it changes (locking, then a failure).
    kit::a11y::setKind(this, kit::a11y::Kind::notification);
    auto *icon = new kit::IconGlyph(kit::icons::lock, 48, &kit::ColorScheme::primary);
    title_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall);
    title_->setObjectName(QStringLiteral("lockCoverTitle"));
    title_->setAlignment(Qt::AlignHCenter);
    kit::markHeading(title_);
    title_->setWordWrap(true);
    text_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    text_->setAlignment(Qt::AlignHCenter);
    text_->setWordWrap(true);
    busy_ = new connection::BusyBar;
    retry_ = kit::makeButton(kit::ButtonWeight::primary);
    retry_->setObjectName(QStringLiteral("lockRetry"));
    back_ = kit::makeButton(kit::ButtonWeight::text);
    back_->setObjectName(QStringLiteral("lockBack"));
    // A click changes nothing here. Whoever handles the signal has to call setProgress for the
    // busy bar to return.
    connect(retry_, &QPushButton::clicked, this, &LockCover::retryRequested);
    connect(back_, &QPushButton::clicked, this, &LockCover::backRequested);

    using namespace kit::layout;
    auto *buttons = new QWidget;
    Row{Stretch{}, back_, retry_, Stretch{}}.spacing(Gap::item).attachTo(buttons);
    // The texts take the whole width, centred and wrapped: held to their first size
    // hint they would be cut when the text changes.
    Column{Stretch{}, Align{icon, Qt::AlignHCenter}, title_, text_, Align{busy_, Qt::AlignHCenter}, buttons, Stretch{}}
        .spacing(Gap::field)
        .padding(kit::Padding::page)
        .attachTo(this);
    text::onLanguageChanged(this, [this] { applyTexts(); });
    // Moves progress_ from none to locking, so that the cover starts with the busy bar shown, both
    // buttons hidden and its texts set.
    setProgress(accounts::LockProgress::locking);
}

void LockCover::setProgress(accounts::LockProgress progress)
{
    // Compared before progress_ is overwritten, since the focus step at the end needs to know
    // whether this is a new state.
    const bool changed = progress_ != progress;
    progress_ = progress;
    const bool failed = progress == accounts::LockProgress::failed;
    // Every value but failed gets the busy face, none included.
    busy_->setVisible(!failed);
    retry_->setVisible(failed);
    back_->setVisible(failed);
    applyTexts();
    // Focus moves only on entering failed: a second failed in a row leaves it where the user put
    // it, for instance on the back button. A retry that goes failed, locking, failed brings it to
    // the retry button again. A cover that is not visible takes no focus.
    if (changed && failed && isVisible())
        retry_->setFocus(Qt::OtherFocusReason);
}

void LockCover::applyTexts()
{
    const bool failed = progress_ == accounts::LockProgress::failed;
    title_->setText(failed ? text::tx("Le profil n’a pas pu être verrouillé", "The profile could not be locked")
                           : text::tx("Verrouillage…", "Locking…"));
    text_->setText(failed ? text::tx("Ses données restent masquées. Réessayez, ou revenez à la page si vous êtes bien "
                                     "devant l’écran.",
                                     "Its data stay hidden. Try again, or go back to the page if you are at the screen.")
                          : text::tx("Les données du profil sont masquées pendant le verrouillage.",
                                     "The profile's data are hidden while it is being locked."));
    retry_->setText(text::tx("Réessayer", "Try again"));
    back_->setText(text::tx("Revenir à la page", "Back to the page"));
    // Taken from the labels just set, so assistive tools get the same words as the screen, in the
    // same language.
    setAccessibleName(title_->text());
    setAccessibleDescription(text_->text());
}

} // namespace tsy::shell
