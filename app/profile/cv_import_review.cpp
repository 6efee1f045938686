/*
 * Shows an import's items as cards grouped by type, each item a tile with accept, edit and reject
 * buttons. A tile does not change its own decision: it passes the item and the choice to
 * `onDecide_`, and what it shows changes when setItem() gives it an item. setImport() keeps the
 * widgets while the items are the same and otherwise builds a new content widget. `tiles_` and
 * `groupTitles_` point into the current content, so build() clears them before filling it.
 */
#include "profile/cv_import_review.h"

#include "profile/cv_import_edit_dialog.h"

#include "kit/a11y/focus_carry.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/theme.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsy::profile {

namespace {

// "accepted" and "edited" share the check mark, as both mean the item is kept. Anything else that
// is not "rejected", an unknown code included, gets the open circle.
kit::Icon decisionIcon(const QString &decision)
{
    if (decision == QLatin1String("accepted") || decision == QLatin1String("edited"))
        return kit::icons::checkCircle;
    if (decision == QLatin1String("rejected"))
        return kit::icons::cancel;
    return kit::icons::radioButtonUnchecked;
}

// Gives a pointer to a member of the colour scheme, not a colour, so the role is independent of
// the scheme in use.
kit::SchemeRole decisionRole(const QString &decision)
{
    if (decision == QLatin1String("rejected"))
        return &kit::ColorScheme::error;
    if (decision == QLatin1String("pending"))
        return &kit::ColorScheme::onSurfaceVariant;
    return &kit::ColorScheme::primary;
}

// The same items in the same order: a decision's answer then only changes what they show.
bool sameItems(const CvImport &a, const CvImport &b)
{
    // Payload, decision and confidence are not compared, since a tile can take new ones without
    // being rebuilt. The type is, because it decides which card an item is in. Two empty imports
    // with the same id count as the same.
    if (a.id != b.id || a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i)
        if (a.items[i].id != b.items[i].id || a.items[i].itemType != b.items[i].itemType)
            return false;
    return true;
}

} // namespace

CvImportItemTile::CvImportItemTile(CvImportItem item, CvImportDecide onDecide, LanguageName languageName, QWidget *parent)
    : QWidget(parent), item_(std::move(item)), onDecide_(std::move(onDecide)), languageName_(std::move(languageName))
{
    const QString key = item_.id ? QString::number(*item_.id) : QString();
    setObjectName(QStringLiteral("cvImportItem:") + key);
    mark_ = new kit::IconGlyph(decisionIcon(item_.decision), 22, decisionRole(item_.decision));
    accept_ = new kit::IconButton(kit::icons::check, QString());
    accept_->setObjectName(QStringLiteral("acceptItem"));
    edit_ = new kit::IconButton(kit::icons::edit, QString());
    edit_->setObjectName(QStringLiteral("editItem"));
    reject_ = new kit::IconButton(kit::icons::close, QString());
    reject_->setObjectName(QStringLiteral("rejectItem"));
    auto *actions = new QWidget;
    kit::layout::Row{accept_, edit_, reject_}.spacing(kit::layout::Gap::dense).attachTo(actions);
    row_ = new kit::ListRow({.leading = mark_, .trailing = {actions}, .wrapTitle = true});
    kit::layout::Column{row_}.attachTo(this);

    // `item_` is read at the click, so the decision is about the item the tile holds then, not the
    // one it was built with. No payload means the values were not corrected.
    connect(accept_, &QAbstractButton::clicked, this, [this] { onDecide_(item_, QStringLiteral("accepted"), std::nullopt); });
    connect(reject_, &QAbstractButton::clicked, this, [this] { onDecide_(item_, QStringLiteral("rejected"), std::nullopt); });
    connect(edit_, &QAbstractButton::clicked, this, [this] {
        // The tile is the dialog's parent, so deleting the tile in a rebuild also ends the edit
        // without a decision. The coroutine takes its own copies of the item and the callback.
        async::spawn(QStringLiteral("edit a CV import item"), [this] { return editCvImportItem(this, item_, onDecide_); });
    });
    // The constructor leaves the title, subtitle and button names empty; refresh() is what fills
    // them.
    text::onLanguageChanged(this, [this] { refresh(); });
}

void CvImportItemTile::setItem(CvImportItem item)
{
    item_ = std::move(item);
    refresh();
}

void CvImportItemTile::refresh()
{
    const text::AppLocalizations l = text::current();
    // Codes read as their labels in the active language: "French · C2", not "fr · C2".
    const QString line = cvImportItemLine(item_.payload, [this](const QString &key, const QString &text) {
        return cvImportValueText(item_.itemType, key, text, languageName_);
    });
    row_->setTitle(line);
    row_->setSubtitle(cvImportConfidenceText(l, item_.confidence));
    mark_->setIcon(decisionIcon(item_.decision));
    mark_->setRole(decisionRole(item_.decision));
    // The tooltip is the bare action; readers hear which item it is about.
    const QString about = text::oneLine(line);
    const auto name = [&about](kit::IconButton *button, const char *fr, const char *en, const char *frNamed, const char *enNamed) {
        button->setName(text::tx(fr, en));
        button->setAccessibleName(text::tx(frNamed, enNamed).arg(about));
    };
    name(accept_, "Accepter", "Accept", "Accepter « %1 »", "Accept '%1'");
    name(edit_, "Modifier", "Edit", "Modifier « %1 »", "Edit '%1'");
    name(reject_, "Rejeter", "Reject", "Rejeter « %1 »", "Reject '%1'");
}

CvImportReviewList::CvImportReviewList(CvImport import, CvImportDecide onDecide, LanguageName languageName, QWidget *parent)
    : QWidget(parent), import_(std::move(import)), onDecide_(std::move(onDecide)), languageName_(std::move(languageName))
{
    setObjectName(QStringLiteral("cvImportReview"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    build();
    // Grouping the same items again gives the same order as in build(), so the index pairs each
    // title with its type. With no items there are no titles and the loop does nothing.
    text::onLanguageChanged(this, [this] {
        const text::AppLocalizations l = text::current();
        const auto groups = groupCvImportItems(import_.items);
        for (std::size_t i = 0; i < groups.size() && i < groupTitles_.size(); ++i)
            groupTitles_[i]->setText(cvImportGroupTitle(l, groups[i].first));
    });
}

void CvImportReviewList::refreshTexts()
{
    // Giving each tile its own item again runs refresh(), which asks `languageName_` anew for the
    // language names.
    for (CvImportItemTile *tile : tiles_)
        tile->setItem(tile->item());
}

void CvImportReviewList::setImport(CvImport import)
{
    if (sameItems(import_, import)) {
        import_ = std::move(import);
        for (std::size_t i = 0; i < tiles_.size(); ++i)
            tiles_[i]->setItem(import_.items[i]);
        return;
    }
    import_ = std::move(import);
    // The order matters here: the focus is noted while the old content is still current, build()
    // then replaces `content_`, and the focus is handed to the new widgets before the old ones are
    // deleted. `old` is kept because build() overwrites the only other pointer to them.
    const kit::a11y::FocusCarry carry(content_);
    QWidget *old = content_;
    build();
    carry.giveTo(content_);
    delete old;
}

void CvImportReviewList::build()
{
    using namespace kit::layout;
    tiles_.clear();
    groupTitles_.clear();
    content_ = new QWidget(this);
    column_->addWidget(content_);
    // With nothing extracted, the content is just the message, and both lists stay empty.
    if (import_.items.empty()) {
        auto *empty = new kit::EmptyState(kit::icons::uploadFile, QString(), QString(), nullptr, content_);
        text::onLanguageChanged(empty, [empty] {
            empty->setTitle(text::tx("Rien n'a pu être extrait", "Nothing could be extracted"));
            empty->setMessage(text::tx("Le document est peut-être scanné (image) ou protégé. Vous pouvez remplir votre profil manuellement.",
                                       "The document may be scanned (image) or protected. You can fill in your profile manually."));
        });
        Column{empty}.attachTo(content_);
        return;
    }
    auto *intro = text::plainLabel(QString(), content_);
    intro->setObjectName(QStringLiteral("cvImportIntro"));
    intro->setWordWrap(true);
    text::onLanguageChanged(intro, [intro] {
        intro->setText(text::tx("Vérifiez chaque élément détecté : acceptez, corrigez ou rejetez. Seuls les éléments acceptés seront ajoutés.",
                                "Check each detected item: accept, correct or reject it. Only accepted items will be added."));
    });
    auto *column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(intro);
    column->addSpacing(kit::Spacing::section);
    for (const auto &[type, items] : groupCvImportItems(import_.items)) {
        auto *body = new QWidget;
        auto *rows = Column{}.spacing(Gap::item).attachTo(body);
        for (const CvImportItem &item : items) {
            // Each tile gets its own copy of the item and of both callbacks, so it does not depend
            // on the temporary groups of this loop.
            auto *tile = new CvImportItemTile(item, onDecide_, languageName_, body);
            rows->addWidget(tile);
            tiles_.push_back(tile);
        }
        auto *card = new kit::SectionCard({.title = cvImportGroupTitle(text::current(), type), .child = body}, content_);
        card->setObjectName(QStringLiteral("cvImportGroup:") + type);
        // The card's own label is kept so that a change of language can set a new title without a
        // rebuild.
        groupTitles_.push_back(card->titleLabel());
        column->addWidget(card);
        column->addSpacing(kit::Spacing::section);
    }
}

// Read from the labels themselves, so the result is the text on screen, in the order of the cards.
QStringList CvImportReviewList::groupTitles() const
{
    QStringList out;
    for (const QLabel *title : groupTitles_)
        out << title->text();
    return out;
}

} // namespace tsy::profile
