/*
 * Builds the summary card and keeps its approve button in step with the text. The button's label
 * and icon follow from two things, the profile last given in `profile_` and the text now in the
 * field, which showApproval() compares after an edit, a new profile, or a change of language or
 * theme. compose() puts the engine's text into the field without approving it; approve() sends
 * what the field holds. The widgets exist only after fill() has run, so refill() comes first in
 * the constructor.
 */
#include "profile/summary_card.h"

#include "engine_connection/engine_client.h"

#include "kit/actions/screen_action.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "profile/profile_catalogue.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::profile {

SummaryCard::SummaryCard(cells::Container &container, Profile profile, QWidget *parent)
    : ProfileCard(container, std::move(profile), QStringLiteral("summaryCard"), parent)
{
    // Called here, not left to the base constructor: until this constructor runs, a virtual call
    // would not reach this class's fill(), and the callbacks below need the buttons it makes.
    refill();
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Résumé du profil", "Profile summary"));
        setSubtitle(text::tx("Résumé composé uniquement à partir de vos informations. Modifiez-le puis validez-le.",
                             "Summary composed only from your information. Edit it, then approve it."));
        compose_->setText(text::tx("Composer à partir du profil", "Compose from profile"));
        showApproval();
    });
    // The tick is drawn in a colour of the current theme, so it has to be made again when the
    // theme changes.
    kit::onThemeChanged(approve_, [this] { showApproval(); });
}

void SummaryCard::fill(QVBoxLayout *body)
{
    // Named for readers after the card; the card's title already shows above it.
    auto *frame = new kit::MultiLineField([] { return text::tx("Résumé du profil", "Profile summary"); }, 3, 8, body_);
    frame->label()->hide();
    field_ = frame->edit();
    field_->setObjectName(QStringLiteral("summaryText"));
    frame->setSavedText(profile_.summaryText());
    compose_ = kit::makeButton(kit::ButtonWeight::secondary, body_);
    compose_->setObjectName(QStringLiteral("composeSummary"));
    approve_ = kit::makeButton(kit::ButtonWeight::primary, body_);
    approve_->setObjectName(QStringLiteral("approveSummary"));
    // Connected once `approve_` exists: showApproval() writes to that button, and a text change
    // arriving earlier would go through a null pointer.
    connect(field_, &QPlainTextEdit::textChanged, this, &SummaryCard::showApproval);
    connect(compose_, &QPushButton::clicked, this, &SummaryCard::compose);
    connect(approve_, &QPushButton::clicked, this, &SummaryCard::approve);
    body->addWidget(frame);
    body->addSpacing(kit::Spacing::item - kit::Spacing::dense);
    using namespace kit::layout;
    body->addLayout(Row{compose_, approve_, Stretch{}}.spacing(Gap::item).build());
}

// Only the comparison is redone, the field is not written: unsent typing survives, and the button
// may change because the stored text or its approval did.
void SummaryCard::setProfile(const Profile &profile)
{
    profile_ = profile;
    showApproval();
}

// An exact comparison: with "Nurse" stored as approved, typing "Nurse." gives false and deleting
// the dot gives true again, with no request.
bool SummaryCard::showsApproved() const { return profile_.summaryApproved() && field_->toPlainText() == profile_.summaryText(); }

void SummaryCard::showApproval()
{
    const bool approved = showsApproved();
    approve_->setText(approved ? text::tx("Résumé validé", "Summary approved") : text::tx("Valider ce résumé", "Approve this summary"));
    approve_->setIcon(approved ? kit::buttonGlyphIcon(kit::icons::check, 18, kit::currentTheme().scheme.onPrimary) : QIcon());
}

void SummaryCard::compose()
{
    // The card may be destroyed while the engine composes, so the result is written only if it
    // still exists.
    QPointer<SummaryCard> self(this);
    const QString lang = uiLanguageCode(text::current());
    kit::runScreenAction(this, container_, {.what = QStringLiteral("compose the profile summary"), .length = kit::ActionLength::lengthy},
                         [self, lang, c = &container_]() -> QCoro::Task<> {
                             const QString composed = co_await composeProfileSummary(engine::requireEngineClientForScreen(*c), lang);
                             if (!self)
                                 co_return;
                             // Replaces whatever the field held. The change signal then runs
                             // showApproval(), so the button is up to date without a call here.
                             self->field_->setPlainText(composed);
                         });
}

void SummaryCard::approve()
{
    // The text is copied at the click, so typing during the request does not alter what is
    // approved.
    change([text = field_->toPlainText()](std::shared_ptr<engine::EngineClient> client, Profile) { return updateSummary(client, text, true); },
           kit::typedTexts({field_}));
}

} // namespace tsy::profile
