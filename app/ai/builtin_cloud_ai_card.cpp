/*
 * Shows the status of the built-in AI and sends the user's changes to the engine. The constructor
 * puts an AsyncView into an empty card body; the view calls build() with a status, and build()
 * creates the switch, the notice, the consent button and the quota part. Presses go through
 * runBuiltinAiAction(), whose success invalidates builtinAiStatusProvider, so a change becomes
 * visible only through a newly read status. The card keeps no pointers to the built widgets; its
 * accessors search the view for them.
 */
#include "ai/builtin_cloud_ai_card.h"

#include "ai/builtin_ai_quota_card.h"
#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/async_view.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/format/isolate.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::ai {

bool runBuiltinAiAction(QWidget *screen, cells::Container &container, QString what,
                        std::function<QCoro::Task<>(std::shared_ptr<engine::EngineClient>)> action,
                        std::vector<QAbstractButton *> buttons)
{
    // The lambda below holds this pointer and the action. Captures live in the lambda object and
    // not in the coroutine's frame, so that object has to exist until the coroutine has ended.
    cells::Container *c = &container;
    return kit::runScreenAction(screen, container,
                                {.what = std::move(what), .buttons = std::move(buttons), .invalidate = {&builtinAiStatusProvider}},
                                [c, action = std::move(action)]() -> QCoro::Task<> {
                                    auto client = engine::requireEngineClientForScreen(*c);
                                    co_await action(client);
                                });
}

// The layout is left empty on purpose of use: the caller adds its view through layout(). The
// widget has no parent until the card that receives it takes it over.
QWidget *aiCardBody(const QString &objectName)
{
    auto *body = new QWidget;
    body->setObjectName(objectName);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins({});
    return body;
}

QFrame *aiDivider()
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("aiDivider"));
    line->setFrameShape(QFrame::HLine);
    // The rule selects by object name, so the name set above and the one in the selector must stay
    // the same.
    kit::themedStyleSheet(line, [](const kit::Theme &t) {
        return QStringLiteral("QFrame#aiDivider { border: none; max-height: 1px; background: %1; }").arg(t.scheme.outlineVariant.name());
    });
    return line;
}

BuiltinCloudAiCard::BuiltinCloudAiCard(cells::Container &container, QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "), .child = aiCardBody(QStringLiteral("builtinCloudAiBody"))}, parent), container_(container)
{
    setObjectName(QStringLiteral("builtinCloudAiCard"));
    // Made in the card's body, where it stays (the builder may run at once, inside it).
    QWidget *body = findChild<QWidget *>(QStringLiteral("builtinCloudAiBody"));
    // The builder captures this; the view sits inside the card's body and is therefore destroyed
    // together with the card.
    view_ = new kit::AsyncView(
        container_, builtinAiStatusProvider, [this](const BuiltinAiStatus &s, QWidget *view) { return build(s, view); }, {}, body);
    body->layout()->addWidget(view_);
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("IA cloud intégrée (Tessaryn)", "Built-in Cloud AI (Tessaryn)"));
        setSubtitle(text::tx("Modèles cloud fournis avec l'application (Gemini, Groq, Ollama Cloud).",
                             "Cloud models bundled with the application (Gemini, Groq, Ollama Cloud)."));
    });
}

// Made in the view that shows it, where it stays.
QWidget *BuiltinCloudAiCard::build(const BuiltinAiStatus &status, QWidget *parent)
{
    // Each call makes a new body that owns everything below it. The language listeners are
    // registered on body and not on the card, because they hold pointers to widgets that live only
    // as long as body does.
    auto *body = new QWidget(parent);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins({});
    column->setSpacing(kit::Spacing::field);
    // The early return leaves out the switch, the consent and the quota, so the accessors for
    // those parts return null in this state.
    if (!status.available) {
        QLabel *text = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        text->setObjectName(QStringLiteral("builtinUnavailable"));
        column->addWidget(text);
        text::onLanguageChanged(body, [text] {
            text->setText(text::tx("Aucune clé d'IA intégrée dans cette version. Utilisez vos propres clés ou un modèle local.",
                                   "No built-in AI credentials in this build. Use personal keys or a local model."));
        });
        return body;
    }
    auto *toggle = new kit::ToggleSwitch;
    toggle->setObjectName(QStringLiteral("builtinEnabled"));
    toggle->setChecked(status.enabled);
    // Each name isolated: a right-to-left override in one name reorders only that name.
    QStringList names = status.providerLabels;
    // Unreadable entries are only counted, so their placeholders come last: two labels and one
    // unreadable entry give three names.
    for (std::size_t i = 0; i < status.unreadableProviders; ++i)
        names << kit::unreadableItemText();
    auto *row = new kit::ListRow({.subtitle = kit::joinLine(names), .trailing = {toggle}, .wrapTitle = true});
    column->addWidget(row);
    connect(toggle, &QAbstractButton::clicked, this, [this, toggle](bool wanted) {
        // The click has already flipped the switch, so it is put back to keep showing the engine's
        // state. With the switch on, a press gives wanted = false, the switch returns to on, and
        // false is sent; success reads the status again and a new switch shows it. setChecked()
        // does not emit clicked, so this does not start a second action.
        toggle->setChecked(!wanted);
        runBuiltinAiAction(this, container_, QStringLiteral("switch the built-in cloud AI"),
                           [wanted](auto client) { return updateBuiltinAiEnabled(client, wanted); });
    });
    // Both stay null while AI is enabled in the settings, and both are set together below.
    QLabel *off = nullptr;
    QPushButton *openSettings = nullptr;
    if (!status.aiEnabled) {
        off = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface);
        openSettings = kit::makeButton(kit::ButtonWeight::text);
        openSettings->setObjectName(QStringLiteral("builtinOpenAiSettings"));
        column->addLayout(kit::layout::Row{new kit::IconGlyph(kit::icons::info, 20, &kit::ColorScheme::tertiary),
                                           kit::layout::Grow{off, 1}, openSettings}
                              .spacing(kit::layout::Gap::item)
                              .build());
        connect(openSettings, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::settings(3)); });
    }
    column->addWidget(aiDivider());
    QLabel *heading = kit::styledLabel({}, &kit::TextStyles::titleSmall, &kit::ColorScheme::onSurface);
    kit::markHeading(heading);
    QLabel *explain = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    column->addWidget(heading);
    column->addWidget(explain);
    // Fixed for the life of this body: the button's look, its action and its text all follow this
    // one value. After a successful change, the status read again leads to another button.
    const bool given = status.consentGiven();
    QPushButton *consent = given ? kit::makeButton(kit::ButtonWeight::text, kit::icons::block)
                                 : kit::makeButton(kit::ButtonWeight::primary, kit::icons::check);
    // Both forms share this name, which lets consentButton() find whichever one was made.
    consent->setObjectName(QStringLiteral("builtinConsent"));
    column->addWidget(consent, 0, Qt::AlignLeft);
    // The button itself is handed over as the one to disable, so it cannot be pressed again while
    // its request runs.
    connect(consent, &QPushButton::clicked, this, [this, consent, given] {
        if (given)
            runBuiltinAiAction(this, container_, QStringLiteral("revoke the built-in AI consent"),
                               [](auto client) { return deleteBuiltinAiConsent(client); }, {consent});
        else
            runBuiltinAiAction(this, container_, QStringLiteral("give the built-in AI consent"),
                               [](auto client) { return createBuiltinAiConsent(client); }, {consent});
    });
    // Without a quota in the status, neither the divider nor the card is made, and quotaCard()
    // returns null.
    if (status.quota) {
        column->addSpacing(kit::Spacing::field);
        column->addWidget(aiDivider());
        column->addSpacing(kit::Spacing::field);
        column->addWidget(new BuiltinAiQuotaCard(*status.quota));
    }
    // Writes all the texts of the body in one place; the widgets above were created without any.
    text::onLanguageChanged(body, [row, toggle, off, openSettings, heading, explain, consent, given] {
        const text::AppLocalizations l = text::current();
        row->setTitle(l.pick("Activer le fournisseur cloud intégré", "Enable built-in cloud provider"));
        // Read back from the row, so the title has to be set first.
        toggle->setAccessibleName(row->title());
        // Testing off is enough, since openSettings is created in the same branch.
        if (off) {
            off->setText(l.pick("L'IA est actuellement désactivée dans vos paramètres.",
                                "AI features are currently disabled in your settings."));
            openSettings->setText(l.pick("Ouvrir les paramètres IA", "Open AI settings"));
        }
        heading->setText(l.pick("Consentement de traitement cloud", "Cloud processing consent"));
        explain->setText(l.pick("L'utilisation de l'IA cloud intégrée nécessite l'envoi de requêtes anonymisées à nos "
                                "partenaires (Google, Groq, Ollama). Vos données personnelles sont nettoyées avant envoi.",
                                "Using built-in cloud AI requires transmitting anonymized queries to our partners (Google, "
                                "Groq, Ollama). Personal identifiers are sanitized before submission."));
        consent->setText(given ? l.pick("Révoquer le consentement", "Revoke consent")
                               : l.pick("Activer l'IA cloud intégrée", "Enable built-in cloud AI"));
    });
    return body;
}

// Like the accessors below, this searches on each call, because another status brings other
// widgets. A caller should not keep the pointer across a status change.
QLabel *BuiltinCloudAiCard::unavailableLabel() const { return view_->findChild<QLabel *>(QStringLiteral("builtinUnavailable")); }

kit::ToggleSwitch *BuiltinCloudAiCard::enabledSwitch() const
{
    return view_->findChild<kit::ToggleSwitch *>(QStringLiteral("builtinEnabled"));
}

QPushButton *BuiltinCloudAiCard::openSettingsButton() const
{
    return view_->findChild<QPushButton *>(QStringLiteral("builtinOpenAiSettings"));
}

QPushButton *BuiltinCloudAiCard::consentButton() const { return view_->findChild<QPushButton *>(QStringLiteral("builtinConsent")); }

// Found by type, not by object name, which works because build() adds one quota card at most.
BuiltinAiQuotaCard *BuiltinCloudAiCard::quotaCard() const { return view_->findChild<BuiltinAiQuotaCard *>(); }

} // namespace tsy::ai
