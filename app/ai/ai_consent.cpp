/*
 * Asks in a modal dialog whether data may go to an online AI provider, and records a yes with the
 * engine. askAiConsent builds AiConsentDialog from the details it is given and waits for it; only
 * acceptance leads to createAiConsent and to a fresh read of the provider list. The dialog creates
 * its labels empty, and a single language callback writes all their texts, so the rows and the
 * purposes must keep the same order. The boolean goes back to runWithAiConsent, which runs its
 * action again on true and turns to its fallback on false.
 */
#include "ai/ai_consent.h"

#include "engine_connection/engine_client.h"
#include "kit/format/isolate.h"
#include "kit/format/labelled.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "platform/async/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::ai {

// Any code gives a sentence, so no purpose leaves an empty row in the dialog. For the purposes
// cv_parsing_ai and then an unknown code, the user reads the CV sentence followed by the generic
// one; two unknown codes would show the generic one twice.
QString consentPurposeText(const text::AppLocalizations &l, const QString &purpose)
{
    if (purpose == QLatin1String("profile_to_ai"))
        return l.pick("Votre profil anonymisé (formations, expériences, compétences, langues)",
                      "Your anonymised profile (education, experience, skills, languages)");
    if (purpose == QLatin1String("cv_parsing_ai"))
        return l.pick("Le texte de votre CV, sans nom, courriel, téléphone ni liens",
                      "Your CV text, without name, e-mail, phone or links");
    return l.pick("Le texte nécessaire à la tâche (requête ou annonce publique)",
                  "The text needed for the task (query or public announcement)");
}

AiConsentDialog::AiConsentDialog(AiConsentDetails details, QWidget *parent)
    : kit::Dialog(parent), details_(std::move(details))
{
    setObjectName(QStringLiteral("aiConsentDialog"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);
    // The dialog takes the size its content asks for and cannot be resized by hand, so it follows
    // the texts when another language makes them longer or shorter.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *icon = new kit::IconGlyph(kit::icons::shield, 32, &kit::ColorScheme::primary, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    title_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    kit::markHeading(title_);
    column->addWidget(title_);

    auto *content = new QWidget(this);
    content->setMaximumWidth(520);
    content->setMinimumWidth(360);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(kit::Spacing::item);
    intro_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, content);
    intro_->setWordWrap(true);
    contentColumn->addWidget(intro_);
    // Each row's label is kept in purposes_ at the index of its purpose in details_. The language
    // callback relies on that pairing to find the text of each row.
    for (int i = 0; i < details_.purposes.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(kit::Spacing::item);
        row->addWidget(new kit::IconGlyph(kit::icons::description, 18, &kit::ColorScheme::primary, content), 0,
                       Qt::AlignTop);
        auto *label = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, content);
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("aiConsentPurpose"));
        row->addWidget(label, 1);
        contentColumn->addLayout(row);
        purposes_ << label;
    }
    contentColumn->addSpacing(kit::Spacing::dense);
    never_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurface, content);
    never_->setWordWrap(true);
    contentColumn->addWidget(never_);
    withdraw_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, content);
    withdraw_->setWordWrap(true);
    contentColumn->addWidget(withdraw_);
    column->addWidget(content);

    const auto buttons = kit::dialogButtons(this);
    decline_ = buttons.dismiss;
    allow_ = buttons.confirm;
    // Enter must never send the profile away: going on without AI is the default, and the
    // focus starts there. Allowing takes a move to its button (Tab) or a click.
    allow_->setDefault(false);
    decline_->setDefault(true);
    column->addLayout(buttons.row);

    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        // The provider's name is the engine's: isolated, it cannot reorder our words around it.
        const QString name = kit::isolate(details_.providerName);
        // The name is appended to the translated words instead of being part of them, and the
        // finished title serves both the window and the heading label.
        const QString title = kit::withMark(l, l.pick("Envoyer des données à ", "Send data to ") + name, QLatin1Char('?'));
        setWindowTitle(title);
        // The title and the introduction contain a name that is not our wording, so they go in as
        // plain text: a QLabel left to itself may take a string with tags for rich text. The
        // labels below hold fixed sentences and use setText.
        text::setPlainText(title_, title);
        text::setPlainText(intro_, l.pick("Pour cette action, Tessaryn doit envoyer des données à ",
                                          "For this action, Tessaryn must send data to ")
                                       + name + l.pick(", un service en ligne :", ", an online service:"));
        for (int i = 0; i < purposes_.size(); ++i)
            purposes_[i]->setText(consentPurposeText(l, details_.purposes[i]));
        never_->setText(l.pick("Votre nom, vos coordonnées, vos liens et vos identifiants ne sont jamais envoyés. "
                               "Chaque envoi est inscrit dans le tableau de bord de confidentialité.",
                               "Your name, contact details, links and identifiers are never sent. "
                               "Every send is listed in the privacy dashboard."));
        withdraw_->setText(l.pick("Vous pourrez retirer ce consentement à tout moment dans Paramètres > Confidentialité.",
                                  "You can withdraw this consent at any time in Settings > Privacy."));
        decline_->setText(l.pick("Continuer sans IA", "Continue without AI"));
        allow_->setText(l.pick("Autoriser", "Allow"));
    });
}

QCoro::Task<bool> askAiConsent(QWidget *context, cells::Container *container, AiConsentDetails details)
{
    // The false given here looks the same to runWithAiConsent as a refusal by the user: it runs
    // the fallback, or returns nothing without one.
    if (!details.providerId || details.purposes.isEmpty() || !context)
        co_return false;
    // Both values are copied before details is moved into the dialog, because they are needed
    // again once the dialog has closed.
    const QString providerId = *details.providerId;
    const QStringList purposes = details.purposes;
    // The dialog is a child of the asking screen and is destroyed with it, possibly during the
    // wait. The QPointer then becomes null, which is why it is tested before deleteLater.
    QPointer<AiConsentDialog> dialog = new AiConsentDialog(std::move(details), context);
    const int result = co_await async::openAndWait(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return false;
    // The user allowed: record it even if the screen has gone meanwhile, the container
    // (and the engine) outlive it and the answer is the user's.
    auto client = engine::requireEngineClientForScreen(*container);
    // The list is invalidated after the recording has finished, so that the next read can include
    // the new consent. If the recording throws, the invalidation is skipped and the exception also
    // leaves runWithAiConsent, whose try block covers the action but not the question.
    co_await createAiConsent(client, providerId, purposes);
    container->invalidate(aiProvidersProvider);
    co_return true;
}

} // namespace tsy::ai
