/*
 * Tests the connection to an AI provider, shows the outcome and lets the user switch to one of the
 * models the provider listed. testAiProvider runs the test, invalidates the provider list, opens
 * AiProviderTestDialog and, if another model was picked, stores it and invalidates the list again.
 * The dialog reports the choice through chosen_, set by a press on a model's chip and left alone
 * by the close button. Each wait may outlast the screen or the container, so both are held by
 * QPointer and tested before further use.
 */
#include "ai/ai_provider_test_dialog.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::ai {

// The result decides which widgets exist: an error text for a failed test, otherwise a count and
// the models, with a warning above them if the configured model is not listed. applyTexts tests
// error_, warning_ and count_ before writing, so a label left out here needs no other handling.
AiProviderTestDialog::AiProviderTestDialog(ProviderTestResult result, AiProviderRecord provider, QWidget *parent)
    : kit::Dialog(parent), result_(std::move(result)), provider_(std::move(provider))
{
    setObjectName(QStringLiteral("aiProviderTestDialog"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);
    title_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title_);
    column->addWidget(title_);
    auto *content = new QWidget(this);
    content->setFixedWidth(480);
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins({});
    body->setSpacing(kit::Spacing::field);
    if (!result_.ok) {
        error_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, content);
        error_->setObjectName(QStringLiteral("aiProviderTestError"));
        error_->setWordWrap(true);
        body->addWidget(error_);
    } else {
        // A connection can succeed although the configured model is missing from the answer. The
        // list is still shown, since picking from it is how the user puts that right.
        if (!result_.modelListed) {
            warning_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::error, content);
            warning_->setObjectName(QStringLiteral("aiProviderTestWarning"));
            warning_->setWordWrap(true);
            body->addWidget(warning_);
        }
        count_ = kit::styledLabel({}, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface, content);
        count_->setObjectName(QStringLiteral("aiProviderTestCount"));
        body->addWidget(count_);
        auto *wrap = new QWidget;
        auto *flow = new kit::FlowLayout(wrap, kit::Spacing::item, kit::Spacing::item);
        // Every model gets a chip, and the configured one is marked with a check. That chip can be
        // pressed too: it closes the dialog, but testAiProvider sees the same model and sends
        // nothing.
        for (const QString &model : result_.models) {
            auto *chip = new kit::Chip(kit::Chip::Kind::action, model);
            chip->setObjectName(QStringLiteral("aiProviderTestModel"));
            if (model == provider_.model)
                chip->setLeadingIcon(kit::icons::check);
            // The model is captured by value, because the loop's reference is gone by the time the
            // chip is pressed. It is stored before accept, which ends the wait in testAiProvider,
            // where the choice is read.
            connect(chip, &QAbstractButton::clicked, this, [this, model] {
                chosen_ = model;
                accept();
            });
            flow->addWidget(chip);
            chips_ << chip;
        }
        auto *area = kit::scrollArea(wrap);
        // A long list scrolls within this height instead of stretching the dialog.
        area->setMaximumHeight(280);
        body->addWidget(area);
    }
    column->addWidget(content);
    close_ = kit::makeButton(kit::ButtonWeight::text, this);
    close_->setObjectName(QStringLiteral("aiProviderTestClose"));
    // Closing this way stores no choice, so the provider keeps its model.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    column->addLayout(kit::layout::Row{kit::layout::Stretch{}, close_}.build());
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// All texts are worked out from the stored result and record, so a change of language rewrites the
// dialog without another test.
void AiProviderTestDialog::applyTexts()
{
    const text::AppLocalizations l = text::current();
    const QString heading = result_.ok ? l.pick("Connexion réussie", "Connection successful") : l.pick("échec du test", "test failed");
    setWindowTitle(heading);
    title_->setText(heading);
    if (error_)
        error_->setText(providerTestErrorText(l, result_.error));
    if (warning_)
        warning_->setText(l.pick(QStringLiteral("Le modèle « %1 » n'apparaît pas dans la liste : choisissez-en un ci-dessous."),
                                 QStringLiteral("The model \"%1\" is not in the list: pick one below."))
                              .arg(provider_.model));
    if (count_)
        count_->setText(providerModelCountText(l, result_.models.size()));
    close_->setText(l.pick("Fermer", "Close"));
}

// Nothing is returned to the caller: the outcome reaches the user through the dialog, and the list
// through its invalidation. The provider is a copy taken at the press, and the later comparison of
// models is made against that copy.
void testAiProvider(QWidget *screen, cells::Container &container, AiProviderRecord provider)
{
    QPointer<QWidget> self(screen);
    QPointer<cells::Container> c(&container);
    kit::runScreenAction(screen, container, {.what = QStringLiteral("test an AI provider"), .noAnswerCode = QStringLiteral("provider_timeout")},
                         [self, c, provider]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*c);
                             // A test that fails with an answer is an ordinary result with ok
                             // false and goes on to the dialog. An exception leaves the coroutine
                             // here, so neither the list nor the dialog is reached.
                             const ProviderTestResult result = co_await runProviderTestResult(client, provider.id);
                             if (!c)
                                 co_return;
                             // The row shows the outcome as the engine recorded it.
                             c->invalidate(aiProvidersProvider);
                             // The list has been invalidated by now even if the screen has gone;
                             // what is skipped is the dialog, which would have no parent to open
                             // on.
                             if (!self)
                                 co_return;
                             QPointer<AiProviderTestDialog> dialog = new AiProviderTestDialog(result, provider, self);
                             co_await async::openAndWait(dialog.data());
                             // The choice is copied out before the dialog is scheduled for
                             // deletion. If the dialog went away with its screen, that counts as
                             // no choice.
                             const std::optional<QString> chosen = dialog ? dialog->chosenModel() : std::nullopt;
                             if (dialog)
                                 dialog->deleteLater();
                             // With "a" configured, picking "a" or closing the dialog ends here
                             // without a request, while picking "b" goes on to the update.
                             if (!c || !chosen || *chosen == provider.model)
                                 co_return;
                             // The dialog may have stayed open for a long time, so the client is
                             // asked for again instead of using the one from before the test.
                             client = engine::requireEngineClientForScreen(*c);
                             co_await updateAiProviderModel(client, provider.id, *chosen);
                             // The container is tested once more because it may have gone during
                             // the update. Invalidating after the update lets the row show the new
                             // model.
                             if (c)
                                 c->invalidate(aiProvidersProvider);
                         });
}

} // namespace tsy::ai
