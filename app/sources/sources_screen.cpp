/*
 * Shows the list read from sourcesProvider as filtered rows and runs the user's changes against
 * the engine. Data goes one way: a list reaches showSources, is kept in sources_, and showRows
 * rebuilds the rows from it with filter_ and filterText_. Changes don't touch the rows; they call
 * the engine and invalidate sourcesProvider, so a new list redraws them. Rows can therefore
 * disappear while a dialog or request is open, which is why actions carry ids, copies and guarded
 * pointers instead of relying on a row.
 */
#include "sources/sources_screen.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/card.h"
#include "kit/a11y/accessibility.h"
#include "kit/actions/external_url.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "kit/a11y/row_focus.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "sources/add_source_dialog.h"
#include "sources/source_row.h"
#include "sources/source_settings_dialog.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::sources {


SourcesScreen::SourcesScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("SourcesScreen"));
    add_ = kit::makeButton(kit::ButtonWeight::primary);
    add_->setObjectName(QStringLiteral("addSource"));
    connect(add_, &QPushButton::clicked, this, &SourcesScreen::addSource);
    // The first callback builds the whole catalogue. The update callback ignores the widget it is
    // given and refills the rows through the members, so the search field and the chips stay as
    // they are when another list arrives.
    view_ = new kit::AsyncView(container, sourcesProvider,
                               [this](const SourceList &sources) { return buildCatalogue(sources); },
                               {.update = [this](QWidget *, const SourceList &sources) { showSources(sources); }});
    auto *page = new kit::PageScaffold({.title = QStringLiteral("Sources"), .body = view_, .actions = {add_}});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    // The glyph is drawn in a fixed colour, so it has to be made again for each theme.
    kit::onThemeChanged(add_, [this] { add_->setIcon(kit::glyphIcon(kit::icons::add, 18, kit::currentTheme().scheme.onPrimary)); });
    text::onLanguageChanged(this, [this, page] {
        page->setSubtitle(text::tx("Catalogue des sources publiques interrogées lors des recherches",
                                   "Catalogue of public sources queried during searches"));
        add_->setText(text::tx("Ajouter une source", "Add a source"));
        applyTexts();
    });
}

// May run more than once in a screen's life, so the filter is read from filter_ and filterText_
// and not from the widgets. It replaces the member pointers to the catalogue's parts, which the
// other methods use from then on.
QWidget *SourcesScreen::buildCatalogue(const SourceList &sources)
{
    auto *catalogue = new QWidget;
    catalogue->setObjectName(QStringLiteral("sourcesCatalogue"));
    search_ = new QLineEdit(catalogue);
    search_->setObjectName(QStringLiteral("sourcesSearch"));
    search_->setFixedWidth(260);
    search_->setClearButtonEnabled(true);
    // Set before textChanged is connected: putting the kept text back must not start showRows
    // while the rest of the catalogue is still being built.
    search_->setText(filterText_);
    auto *glass = new QAction(search_);
    glass->setIcon(kit::glyphIcon(kit::icons::search, 18, kit::currentTheme().scheme.onSurfaceVariant));
    search_->addAction(glass, QLineEdit::LeadingPosition);
    kit::a11y::showOnlyIcon(search_, glass);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &typed) {
        filterText_ = typed;
        showRows();
    });
    auto *filters = new kit::FlowLayout(nullptr, kit::Spacing::item, kit::Spacing::item);
    filters->addWidget(search_);
    // Chips of an earlier catalogue are forgotten here; otherwise the indexes below would no
    // longer match kSourceFilters.
    chips_.clear();
    // The chips are appended in the order of kSourceFilters. setFilter and applyTexts pair
    // chips_[i] with kSourceFilters[i], so this order must be kept.
    for (const SourceFilter key : kSourceFilters) {
        auto *chip = new kit::Chip(kit::Chip::Kind::filter, {}, catalogue);
        chip->setObjectName(QStringLiteral("sourceFilter%1").arg(int(key)));
        chip->setChecked(key == filter_);
        // Tapping the chosen chip keeps it chosen.
        connect(chip, &kit::Chip::clicked, this, [this, key] { setFilter(key); });
        filters->addWidget(chip);
        chips_ << chip;
    }
    count_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, catalogue);
    count_->setObjectName(QStringLiteral("sourcesCount"));
    filters->addWidget(count_);

    auto *card = new QFrame(catalogue);
    kit::markCard(card);
    card->setObjectName(QStringLiteral("sourcesCard"));
    rowsCard_ = card;
    rowsLayout_ = new QVBoxLayout(card);
    rowsLayout_->setContentsMargins(0, kit::Spacing::dense, 0, kit::Spacing::dense);
    rowsLayout_->setSpacing(0);

    closing_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, catalogue);
    closing_->setWordWrap(true);

    auto *column = new QVBoxLayout(catalogue);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::section);
    column->addLayout(filters);
    column->addWidget(card);
    column->addWidget(closing_);
    column->addStretch(1);
    // Needs search_, chips_, count_ and closing_ in place. As count_ exists by now, this call
    // already runs showRows with the previous sources_; showSources then replaces those rows with
    // the list passed in.
    applyTexts();
    showSources(sources);
    return catalogue;
}

void SourcesScreen::showSources(const SourceList &sources)
{
    // The list is copied because a change of filter or language rebuilds the rows later, without a
    // new read.
    sources_ = sources;
    showRows();
}

void SourcesScreen::setFilter(SourceFilter filter)
{
    // Every chip is set again, not just the old and the new one. This also checks the chosen chip
    // again when a click on it has unchecked it.
    filter_ = filter;
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setChecked(kSourceFilters[i] == filter_);
    showRows();
}

// Rebuilds the rows from nothing on each call: note the focus, clear the layout, add what passes,
// write the count, give the focus back. Pointers to rows obtained before a call must not be used
// after it.
void SourcesScreen::showRows()
{
    // Null until a catalogue has been built, and again once its card is destroyed.
    if (!rowsLayout_)
        return;
    // Rows are matched by source id across the rebuild, since the widgets themselves are replaced.
    const auto idOf = [](SourceRow *r) { return r->source().id; };
    // The row's control that had the focus has it again in the new row.
    const kit::RowFocus focus = kit::RowFocus::of(rows(), idOf);
    kit::layout::clearLayout(rowsLayout_);
    int shown = 0;
    QPointer<SourcesScreen> self(this);
    for (const auto &entry : sources_) {
        const SourceRecord *read = kit::recordOf(entry);
        if (!read) {
            // An item that could not be read passes no condition but is there in the whole list.
            if (filter_ == SourceFilter::all && filterText_.isEmpty()) {
                // Counted like a readable row. With five items, one of them unreadable, and no
                // filter, shown is 5 of 5. If typed text then matches two sources, the unreadable
                // item drops out and shown is 2, while the total stays 5.
                ++shown;
                rowsLayout_->addWidget(new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry), rowsCard_));
            }
            // The code below needs a record, and an unreadable item has none to match or to act
            // on.
            continue;
        }
        const SourceRecord &source = *read;
        if (!sourceMatchesFilter(source, filter_, filterText_))
            continue;
        ++shown;
        // The row's actions find it again by its id: the list may have been rebuilt meanwhile.
        const QString id = source.id;
        // Each action looks the row up when it is used. The lookup gives null if the source has
        // left the list or is filtered out: the switch then still sends its change from the
        // screen, while settings, deletion and the link do nothing.
        SourceRow::Actions actions{
            .onToggle = [self, id](bool on) {
                if (self)
                    self->patchSource(self->row(id), id, SourceChange{.enabled = on});
            },
            .onSettings = [self, id] { if (self) self->editSourceSettings(self->row(id)); },
            .onDelete = [self, id] { if (self) self->deleteSource(self->row(id)); },
            .onOfficialLink = [self, id] {
                SourceRow *r = self ? self->row(id) : nullptr;
                // The link is optional in the record, so it is tested before it is dereferenced.
                if (r && r->source().officialSearchUrl)
                    kit::openExternalUrl(self->container_, *r->source().officialSearchUrl);
            }};
        auto *row = new SourceRow(source, std::move(actions), rowsCard_);
        rowsLayout_->addWidget(row);
        // Each source row is followed by its own divider, so the layout holds more items than
        // there are sources, and an index in it is not an index in sources_.
        auto *divider = new QFrame(rowsCard_);
        divider->setFrameShape(QFrame::HLine);
        divider->setObjectName(QStringLiteral("sourceDivider"));
        rowsLayout_->addWidget(divider);
    }
    if (count_)
        text::setPlainText(count_, sourceCountText(text::current(), shown, int(sources_.size())));
    // Must come after the loop, as it looks for the focused source among the new rows. A source
    // that no longer passes the filter has no row here.
    focus.restore(rows(), idOf);
}

// Reads the rows back from the layout, in display order, so there is no separate list to keep in
// step with showRows.
QList<SourceRow *> SourcesScreen::rows() const
{
    QList<SourceRow *> out;
    if (!rowsLayout_)
        return out;
    // The layout also holds dividers and unreadable rows; the cast gives null for these and skips
    // them.
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto *row = qobject_cast<SourceRow *>(rowsLayout_->itemAt(i)->widget()))
            out << row;
    return out;
}

// Searches the displayed rows only: null means that the source is filtered out or gone, not
// necessarily that it doesn't exist.
SourceRow *SourcesScreen::row(const QString &sourceId) const
{
    for (SourceRow *r : rows())
        if (r->source().id == sourceId)
            return r;
    return nullptr;
}

// Also called on a language change before any list has come. chips_ is then empty and the other
// parts are null, hence the tests.
void SourcesScreen::applyTexts()
{
    const text::AppLocalizations l = text::current();
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setLabel(sourceFilterLabel(l, kSourceFilters[i]));
    if (search_) {
        search_->setPlaceholderText(l.pick("Rechercher", "Search"));
        search_->setAccessibleName(search_->placeholderText());
    }
    if (closing_)
        closing_->setText(l.pick("Tessaryn n'interroge que des sources publiques, respecte robots.txt et les conditions "
                                 "d'utilisation, et espace ses requêtes. Les portails sans flux sont proposés sous forme "
                                 "de lien officiel.",
                                 "Tessaryn only queries public sources, respects robots.txt and terms of use, and spaces "
                                 "out its requests. Portals without a feed are offered as an official link."));
    if (count_)
        showRows();
}

// Accepts a null row: the change is then run by the screen, with no buttons to mark as busy. The
// id and the change are taken by value because the request outlasts this call.
void SourcesScreen::patchSource(SourceRow *row, QString id, SourceChange change)
{
    // The task captures the container and not the screen, so it can finish without using any
    // member of a screen that has closed.
    cells::Container *container = &container_;
    // The row runs its own action (its controls are busy); the snackbar goes to the screen.
    QWidget *runner = row ? static_cast<QWidget *>(row) : this;
    std::vector<QAbstractButton *> buttons;
    if (row) {
        for (QAbstractButton *b : row->findChildren<QAbstractButton *>())
            buttons.push_back(b);
    }
    kit::runScreenAction(runner, container_,
                         {.what = QStringLiteral("change a source"), .buttons = buttons, .snackbarHost = this,
                          .invalidate = {&sourcesProvider}},
                         [container, id, change]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*container);
                             co_await sources::updateSource(client, id, change);
                         });
}

void SourcesScreen::editSourceSettings(SourceRow *row)
{
    if (!row)
        return;
    QPointer<SourcesScreen> self(this);
    QPointer<SourceRow> rowGuard(row);
    // A copy, because a new list can delete the row while the dialog is open.
    const SourceRecord source = row->source();
    async::spawn(QStringLiteral("edit a source's settings"), [self, rowGuard, source]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The dialog is a child of the screen and goes with it, so the guarded pointer can be null
        // after the wait.
        QPointer<SourceSettingsDialog> dialog = new SourceSettingsDialog(self->container_, source, self);
        const int result = co_await async::openAndWait(dialog.data());
        if (!dialog)
            co_return;
        // The values are taken before the dialog is handed over for deletion, and the deletion
        // comes before the test of the result so that a cancelled dialog is removed too.
        const int interval = dialog->interval();
        const QStringList categories = dialog->categoriesToSave();
        dialog->deleteLater();
        if (!self || result != QDialog::Accepted)
            co_return;
        // If the row was replaced meanwhile, rowGuard is null and patchSource falls back to the
        // screen; the id still names the right source.
        self->patchSource(rowGuard, source.id, SourceChange{.minIntervalMinutes = interval, .categories = categories});
    });
}

void SourcesScreen::deleteSource(SourceRow *row)
{
    if (!row)
        return;
    QPointer<SourcesScreen> self(this);
    QPointer<SourceRow> rowGuard(row);
    // The name for the question and the id for the request come from this copy, so neither depends
    // on the row surviving the wait.
    const SourceRecord source = row->source();
    async::spawn(QStringLiteral("delete a source"), [self, rowGuard, source]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // Nothing is sent before the answer. The screen may have closed while the question was
        // open, so self is tested again afterwards.
        const bool confirmed = co_await kit::confirmAction(self, text::tx("Supprimer", "Delete"), source.name,
                                                           text::tx("Supprimer", "Delete"), {.destructive = true});
        if (!confirmed || !self)
            co_return;
        cells::Container *container = &self->container_;
        // The row runs the action if it is still there, otherwise the screen does. Either way the
        // snackbar belongs to the screen, which outlives a rebuild of the rows.
        QWidget *runner = rowGuard ? static_cast<QWidget *>(rowGuard.data()) : self.data();
        // A failed delete is told: the source is still there and the user should know why.
        kit::runScreenAction(runner, *container,
                             {.what = QStringLiteral("delete a source"), .snackbarHost = self,
                              .invalidate = {&sourcesProvider}},
                             [container, id = source.id]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*container);
                                 co_await sources::deleteSource(client, id);
                             });
    });
}

void SourcesScreen::addSource()
{
    QPointer<SourcesScreen> self(this);
    async::spawn(QStringLiteral("add a source"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QPointer<AddSourceDialog> dialog = new AddSourceDialog(self);
        const int result = co_await async::openAndWait(dialog.data());
        if (!dialog)
            co_return;
        // Text and typed fields are collected while the dialog exists. Trimming makes an address
        // of three spaces empty, which ends the action below without a request; an empty name is
        // passed on as it is.
        const QString url = dialog->urlField()->text().trimmed();
        const QString name = dialog->nameField()->text().trimmed();
        const std::vector<kit::TypedText> typed = kit::typedTexts({dialog.data()});
        dialog->deleteLater();
        if (!self || result != QDialog::Accepted || url.isEmpty())
            co_return;
        cells::Container *container = &self->container_;
        // A second guard for the inner task: the screen can close during the request, and then
        // just the snackbar is left out.
        QPointer<SourcesScreen> screen = self;
        kit::runScreenAction(self, *container, {.what = QStringLiteral("add a source"), .buttons = {self->add_}, .sends = typed},
                             [container, screen, url, name]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*container);
                                 const int previews = co_await sources::createSource(client, url, name);
                                 // Reached only when createSource has not thrown, so a failed
                                 // request neither reads the list again from here nor announces a
                                 // new source.
                                 container->invalidate(sourcesProvider);
                                 if (screen)
                                     kit::showMessageSnackbar(screen, addedSourceText(text::current(), previews));
                             });
    });
}

} // namespace tsy::sources
