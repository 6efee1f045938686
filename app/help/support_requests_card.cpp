/*
 * Fills a card with one row per request read from supportRequestsProvider, and opens or deletes a
 * request from its row. The provider watch and the language handler both lead to show(), which
 * empties the column and builds it again for the loading, error, empty or filled state. Opening
 * and deleting run as spawned coroutines that hold the card through a QPointer, because the card
 * can be destroyed while they wait. A delete asks first, then runs a screen action that
 * invalidates the provider and emits requestDeleted on success.
 */
#include "help/support_requests_card.h"
#include "kit/dialogs/dialog_frame.h"

#include "engine_connection/api_exception.h"
#include "engine_connection/engine_client.h"
#include "help/support_request_form.h"
#include "kit/a11y/accessibility.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::help {

namespace {


// Serves as both the opening size and the maximum, so the dialog can be made smaller but not
// larger.
constexpr QSize kEditorMaxSize{720, 760};

// One request: a press on it (mouse, Enter or a reader's action) opens it when given `open`.
class RequestRow : public QFrame {
public:
    // With an empty `open` the row stays a plain frame: no focus, no hand cursor, no button role.
    RequestRow(std::function<void()> open) : open_(std::move(open))
    {
        // SupportRequestsCard::rows() finds the rows by this name, so the two must change
        // together.
        setObjectName(QStringLiteral("supportRequestRow"));
        if (open_) {
            setFocusPolicy(Qt::StrongFocus);
            setCursor(Qt::PointingHandCursor);
            kit::a11y::setKind(this, kit::a11y::Kind::button);
            // Enter and a reader's press run the copy of open_ stored here; the mouse uses the
            // member in mouseReleaseEvent().
            kit::a11y::setPressAction(this, open_);
        }
    }
    bool opens() const { return bool(open_); }

protected:
    // The release must fall inside the row, so dragging off it before letting go cancels the
    // press.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (open_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            open_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> open_;
};

// The error as its own text says it.
QString errorTextForm(std::exception_ptr error)
{
    // Rethrowing is how the type behind the pointer is recovered. `error` must hold an exception,
    // as rethrowing a null pointer is undefined; show() calls this only after hasError().
    try {
        std::rethrow_exception(error);
    } catch (const engine::ApiException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// The editor of a draft in a dialog over the window; Escape closes it and discards
// what was not saved.
void openEditor(QWidget *over, cells::Container &container, SupportCatalogue catalogue, SupportRequest request)
{
    // The dialog is given the top-level window, not the card, whose rows may be rebuilt while the
    // editor is open.
    auto *dialog = new kit::Dialog(over->window());
    dialog->setObjectName(QStringLiteral("SupportRequestDialog"));
    // No one keeps the pointer after this function, so the dialog must delete itself on closing,
    // and the form inside it goes too.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setMaximumSize(kEditorMaxSize);
    dialog->resize(kEditorMaxSize);
    auto *form = new SupportRequestForm(container, std::move(catalogue), std::move(request));
    auto *scroll = new QScrollArea;
    // The form follows the viewport's width, which matters because the horizontal bar is off;
    // extra height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(form);
    kit::layout::Column{scroll}.padding({16, 16, 16, 16}).attachTo(dialog);
    text::onLanguageChanged(dialog, [dialog] { dialog->setWindowTitle(text::tx("Modifier le brouillon", "Edit draft")); });
    // open() returns at once, so the calling coroutine ends while the dialog is still on screen.
    dialog->open();
}

} // namespace

// The content widget is made here because the base class and the delegated constructor's body need
// the same pointer.
SupportRequestsCard::SupportRequestsCard(cells::Container &container, QWidget *parent)
    : SupportRequestsCard(container, new QWidget, parent)
{
}

SupportRequestsCard::SupportRequestsCard(cells::Container &container, QWidget *content, QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "), .child = content}, parent), container_(container)
{
    setObjectName(QStringLiteral("SupportRequestsCard"));
    // Must be set before the two registrations below, since both lead to show(), which uses
    // column_.
    column_ = kit::layout::Column{}.spacing(kit::layout::Gap::dense).attachTo(content);
    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Vos demandes", "Your requests"));
        // The row texts are fixed when built, so a new language needs the list built again from
        // the value held now.
        show(container_.read(supportRequestsProvider));
    });
    cells::watch(this, container_, supportRequestsProvider,
                 [this](const cells::AsyncValue<SupportRequests> &value) { show(value); });
}

// RequestRow has no Q_OBJECT, so qobject_cast cannot target it. QLabel is a QFrame too, so the
// object name is what keeps the error and empty-list labels out.
QList<QWidget *> SupportRequestsCard::rows() const
{
    QList<QWidget *> rows;
    for (int i = 0; i < column_->count(); ++i)
        if (auto *row = qobject_cast<QFrame *>(column_->itemAt(i)->widget());
            row && row->objectName() == QLatin1String("supportRequestRow"))
            rows << row;
    return rows;
}

void SupportRequestsCard::clear()
{
    // takeAt() hands over the layout item but not its widget, so each is freed separately.
    // deleteLater() keeps a widget alive until its running event handler has returned.
    while (QLayoutItem *item = column_->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

void SupportRequestsCard::show(const cells::AsyncValue<SupportRequests> &value)
{
    // A refresh keeps the list shown until the new one comes.
    if (value.isRefreshing())
        return;
    clear();
    const text::AppLocalizations l = text::current();
    if (value.isLoading()) {
        auto *bar = new QProgressBar;
        // A range of 0 to 0 makes Qt show a moving busy bar instead of a share done.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        column_->addWidget(bar);
        return;
    }
    if (value.hasError()) {
        auto *error = text::plainLabel(errorTextForm(value.error()));
        error->setObjectName(QStringLiteral("requestsError"));
        error->setWordWrap(true);
        column_->addWidget(error);
        return;
    }
    // Read only here, once loading and error have been ruled out.
    const SupportRequests &requests = value.value();
    if (requests.empty()) {
        auto *none = kit::styledLabel(l.pick("Aucune demande pour le moment.", "No request yet."),
                                      &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        none->setObjectName(QStringLiteral("noRequests"));
        column_->addWidget(none);
        return;
    }
    kit::addRows(column_, requests, [&](const SupportRequest &request) -> QWidget * {
        // Stays empty for a sent request, whose row can then be deleted but not opened. The
        // handlers copy the request, because the list it comes from may be replaced before a
        // click.
        std::function<void()> open;
        if (!request.sent)
            open = [this, request] { openSupportRequest(request); };
        auto *row = new RequestRow(open);
        auto *title = kit::styledLabel(text::oneLine(request.subject), &kit::TextStyles::titleSmall);
        title->setObjectName(QStringLiteral("requestSubject"));
        auto *subtitle = kit::styledLabel(deliveryStatusLabel(l, request.status) + QStringLiteral(" · ")
                                              + text::oneLine(createdDateText(request.createdAt)),
                                          &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        subtitle->setObjectName(QStringLiteral("requestStatus"));
        auto *remove = kit::makeButton(kit::ButtonWeight::text);
        remove->setObjectName(QStringLiteral("deleteRequest"));
        remove->setIcon(kit::glyphIcon(kit::icons::remove, 18, kit::currentTheme().scheme.onSurfaceVariant));
        remove->setToolTip(l.pick("Supprimer", "Delete"));
        // The subject tells the delete buttons of different rows apart: for "Printer" a reader
        // says "Delete Printer".
        remove->setAccessibleName(l.pick("Supprimer", "Delete") + QLatin1Char(' ') + title->text());
        connect(remove, &QPushButton::clicked, this, [this, request] { deleteSupportRequest(request); });
        using namespace kit::layout;
        Row{new kit::IconGlyph(request.sent ? kit::icons::doneAll : kit::icons::drafts, 20,
                               request.sent ? &kit::ColorScheme::primary : &kit::ColorScheme::onSurfaceVariant),
            Grow{Column{title, subtitle}.spacing(Gap::hairline).build(), 1}, remove}
            .spacing(Gap::field)
            .padding({8, 6, 8, 6})
            .attachTo(row);
        // The row is neither a label nor a button widget, so without this name KindAccessible
        // would give an empty one.
        row->setAccessibleName(title->text() + QStringLiteral(", ") + subtitle->text());
        return row;
    });
}

// Does not check request.sent itself; show() makes that choice by giving sent rows no handler.
void SupportRequestsCard::openSupportRequest(const SupportRequest &request)
{
    QPointer<SupportRequestsCard> self(this);
    cells::Container *c = &container_;
    async::spawn(QStringLiteral("open a support request"), [self, c, request]() -> QCoro::Task<> {
        std::optional<SupportCatalogue> catalogue;
        if (const auto held = c->read(supportCatalogueProvider); held.hasData())
            catalogue = held.value();
        if (!catalogue) {
            // Not held: asked once; a failure is not shown, and nothing opens.
            try {
                // The client lookup is inside the try as well, so an exception from it also ends
                // with no editor.
                catalogue = co_await api::fetchSupportCatalogue(engine::requireEngineClientForScreen(*c));
            } catch (...) {
            }
        }
        // The card may have gone during the fetch, and openEditor() needs it to find the window.
        if (!self || !catalogue)
            co_return;
        openEditor(self, *c, *catalogue, request);
    });
}

void SupportRequestsCard::deleteSupportRequest(const SupportRequest &request)
{
    QPointer<SupportRequestsCard> self(this);
    cells::Container *c = &container_;
    // Copied out before the coroutine starts, since the caller's reference may not last through
    // the confirmation.
    const QString id = request.id.value_or(QString());
    const QString subject = request.subject;
    async::spawn(QStringLiteral("delete a support request"), [self, c, id, subject]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool confirmed = co_await kit::confirmAction(
            self, text::tx("Supprimer la demande ?", "Delete the request?"),
            text::tx("La demande « %1 » sera supprimée de cet ordinateur.", "The request “%1” will be removed from this computer.")
                .arg(text::oneLine(subject, 80)),
            text::tx("Supprimer", "Delete"), {.destructive = true});
        // Stops when the user declines, and also when the card was destroyed while the question
        // was open.
        if (!self || !confirmed)
            co_return;
        kit::runScreenAction(self, *c,
                             {.what = QStringLiteral("delete a support request"),
                              .invalidate = {&supportRequestsProvider},
                              .onSuccess =
                                  [self, id] {
                                      // Carries the id so that a holder of this request can let go
                                      // of it, as SupportRequestForm::forgetRequest() takes one.
                                      if (self)
                                          Q_EMIT self->requestDeleted(id);
                                  }},
                             [c, id]() -> QCoro::Task<> {
                                 // The api:: prefix is needed: the bare name would find the card's
                                 // own method. The task captures the container and id, not the
                                 // card.
                                 co_await api::deleteSupportRequest(engine::requireEngineClientForScreen(*c), id);
                             });
    });
}

} // namespace tsy::help
