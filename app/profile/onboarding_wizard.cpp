#include "profile/onboarding_wizard.h"

#include "accounts/auth_controller.h"
#include "kit/forms/form_parts.h"
#include "platform/text/text.h"
#include "kit/pageparts/frames.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/theme/theme.h"
#include "kit/layout/layout.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::profile {

OnboardingWizard::OnboardingWizard(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("onboardingWizard"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setSpacing(kit::Spacing::section);
    title_ = new QLabel;
    title_->setFont(kit::textStylesOf().headlineSmall);
    title_->setWordWrap(true);
    message_ = new QLabel;
    message_->setWordWrap(true);
    finish_ = kit::makeButton(kit::ButtonWeight::primary);
    column->addWidget(title_);
    column->addWidget(message_);
    column->addWidget(finish_, 0, Qt::AlignRight);

    kit::layout::Column{new kit::NarrowPage(content)}.attachTo(this);

    text::onLanguageChanged(this, [this] {
        title_->setText(text::tx("Votre profil est prêt", "Your profile is ready"));
        message_->setText(text::tx("Vous pourrez compléter votre profil et vos CV à tout moment depuis le menu.",
                                   "You can fill in your profile and your CVs at any time from the menu."));
        finish_->setText(text::tx("Aller au tableau de bord", "Go to the dashboard"));
    });
    connect(finish_, &QPushButton::clicked, this, &OnboardingWizard::finish);
}

void OnboardingWizard::finish()
{
    container_.notifier(accounts::authStateProvider)->markOnboardingCompleted();
    kit::goTo(container_, kit::locations::dashboard());
}

} // namespace tsy::profile
