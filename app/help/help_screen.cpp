/*
 * Builds the help page around a support catalogue that is read asynchronously. The AsyncView calls
 * its builder with the catalogue, and only then do the address banner, the request form and the
 * list of earlier requests exist. Form and list share the container, and the form also takes the
 * catalogue. Deleting a request in the list reaches the form through a signal, so the form can let
 * go of a request it still holds.
 */
#include "help/help_screen.h"

#include "help/help_api.h"
#include "help/support_request_form.h"
#include "help/support_requests_card.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "platform/text/text.h"

namespace tsy::help {

HelpScreen::HelpScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("HelpScreen"));
    setProperty("tsyPage", true);
    // A QWidget subclass paints no style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);

    auto *body = new kit::AsyncView(
        container_, supportCatalogueProvider,
        [this](const SupportCatalogue &catalogue) -> QWidget * {
            auto *column = new QWidget;
            // The members are QPointers, so the accessors return null again if this content is
            // destroyed.
            noAddress_ = new kit::InfoBanner(kit::icons::errorOutline, {}, &kit::ColorScheme::error);
            noAddress_->setObjectName(QStringLiteral("noSupportAddress"));
            // Follows the same flag as the form's mail and send buttons, which stay disabled while
            // no address is configured.
            noAddress_->setVisible(!catalogue.addressConfigured);
            text::onLanguageChanged(noAddress_, [banner = noAddress_.data()] {
                banner->setText(text::tx("Cette version n’a pas d’adresse de support configurée : les demandes ne peuvent "
                                         "être qu’enregistrées en brouillon.",
                                         "This build has no support address configured, so requests can only be saved as "
                                         "drafts."));
            });
            form_ = new SupportRequestForm(container_, catalogue);
            requests_ = new SupportRequestsCard(container_);
            // A request deleted from the list is gone from the form too.
            connect(requests_, &SupportRequestsCard::requestDeleted, form_, &SupportRequestForm::forgetRequest);
            using namespace kit::layout;
            Column{noAddress_.data(), form_.data(), Gap::page, requests_.data(), Stretch{}}
                .spacing(Gap::section)
                .attachTo(column);
            return column;
        },
        // A catalogue read again keeps the form and what was typed in it.
        {.update = [](QWidget *, const SupportCatalogue &) {}});

    auto *page = new kit::PageScaffold({.body = body});
    kit::layout::Column{page}.attachTo(this);
    text::onLanguageChanged(this, [page] {
        page->setTitle(text::tx("Aide & services", "Help & services"));
        page->setSubtitle(text::tx("Contactez Brenlow Labs : assistance, bogues, nouvelles fonctionnalités et services sur "
                                   "mesure pour entreprises, associations et institutions.",
                                   "Contact Brenlow Labs: support, bug reports, feature requests, and custom services for "
                                   "companies, associations and institutions."));
    });
}

} // namespace tsy::help
