/*
 * Turns a background operation into a row of text and, while its state allows it, offers to cancel
 * it. Free functions map the kind and state strings to localized labels, with a fallback for
 * strings they do not know. The tile keeps its own copy of the operation and writes its labels
 * from it in the language callback. Cancelling calls the engine with the operation's id and names
 * the operations provider for invalidation; the tile does not edit its own state.
 */
#include "connection/operation_tile.h"

#include "connection/connection_api.h"
#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "engine_connection/path_encoding.h"
#include "kit/widgets/buttons.h"
#include "platform/async/async.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <stdexcept>

namespace tsy::connection {

QString operationKindLabel(const text::AppLocalizations &l, const engine::BackgroundOperation &operation)
{
    const QString &kind = operation.kind;
    if (kind == QLatin1String("source_refresh")) {
        QString query;
        // The payload is checked for both presence and type. A missing or non-string "text" leaves
        // the query empty, and the label then shows empty quotation marks.
        if (const auto *t = operation.payload.if_contains("text"); t && t->is_string())
            query = text::fromUtf8Text(t->get_string());
        const QString fr = QStringLiteral("Recherche différée : « ") + query + QStringLiteral(" »");
        const QString en = QStringLiteral("Deferred search: “") + query + QStringLiteral("”");
        return l.pick(fr, en);
    }
    if (kind == QLatin1String("source_verification"))
        return l.pick("Vérification d’une annonce", "Checking a listing");
    if (kind == QLatin1String("update_check"))
        return l.pick("Recherche de mises à jour", "Checking for updates");
    // Any other kind ends here, so a kind added to the engine reads as a notification until it
    // gets its own branch.
    return l.pick("Notification", "Notification");
}

QString operationStateLabel(const text::AppLocalizations &l, const QString &state)
{
    if (state == QLatin1String("running"))
        return l.pick("En cours", "Running");
    if (state == QLatin1String("requires_user_action"))
        return l.pick("Action requise", "Action required");
    if (state == QLatin1String("failed"))
        return l.pick("Échec", "Failed");
    if (state == QLatin1String("completed"))
        return l.pick("Terminé", "Completed");
    if (state == QLatin1String("cancelled"))
        return l.pick("Annulé", "Cancelled");
    // Reached by "pending" and by every state not matched above.
    return l.pick("En attente de connexion", "Waiting for connection");
}

bool operationCancellable(const QString &state)
{
    // A "running" operation is excluded, as are the finished states and unknown ones.
    return state == QLatin1String("pending") || state == QLatin1String("requires_user_action");
}

namespace {

kit::Icon kindIcon(const QString &kind)
{
    if (kind == QLatin1String("source_refresh"))
        return kit::icons::search;
    if (kind == QLatin1String("source_verification"))
        return kit::icons::checkCircle;
    if (kind == QLatin1String("update_check"))
        return kit::icons::refresh;
    return kit::icons::info;
}
} // namespace

OperationTile::OperationTile(cells::Container &container, engine::BackgroundOperation operation, QWidget *parent)
    : QWidget(parent), container_(container), operation_(std::move(operation))
{
    // The parameter has been moved from by now; the body must read operation_.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(kit::Spacing::field);
    row->addWidget(new kit::IconGlyph(kindIcon(operation_.kind), 20, &kit::ColorScheme::onSurfaceVariant, this));

    auto *texts = new QVBoxLayout();
    texts->setSpacing(kit::Spacing::none);
    // Both labels start empty and get their text only in the language callback at the end of the
    // constructor.
    title_ = kit::styledLabel(QString(), &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, this);
    state_ = kit::styledLabel(QString(), &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    title_->setTextFormat(Qt::PlainText);
    state_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    texts->addWidget(state_);
    row->addLayout(texts, 1);

    // Decided once, from the state the tile was built with. A tile whose operation changes state
    // has to be rebuilt for the button to appear or go; cancel_ stays null otherwise.
    if (operationCancellable(operation_.state)) {
        cancel_ = kit::makeButton(kit::ButtonWeight::text, kit::icons::close, this);
        row->addWidget(cancel_);
        connect(cancel_, &QPushButton::clicked, this, [this] {
            // Disabled while the call runs, so a second click sends no second DELETE.
            kit::runScreenAction(this, container_,
                                 {.what = QStringLiteral("cancel an operation"), .buttons = {cancel_},
                                  .invalidate = {&engine::operationsProvider}},
                                 [&container = container_, id = operation_.id]() {
                                     // The id is captured by copy, so the call itself reads
                                     // nothing from the tile.
                                     return cancelOperation(engine::requireEngineClientForScreen(container), id);
                                 });
        });
    }

    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        text::setPlainText(title_, operationKindLabel(l, operation_));
        text::setPlainText(state_, operationStateLabel(l, operation_.state));
        if (cancel_)
            cancel_->setText(l.pick("Annuler", "Cancel"));
    });
}

} // namespace tsy::connection
