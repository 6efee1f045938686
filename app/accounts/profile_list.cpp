/*
 * Shows the local profiles as a keyboard- and mouse-driven list of painted cards. The model holds
 * the records and answers roles for name, id and initial; the delegate reads those roles and draws
 * each card with the current theme. Replacing the rows resets the model, which makes the view
 * recompute its size and pick a current row. Clicks, activation and key presses meet in
 * activateRow(), which passes the profile's id to the callback.
 */
#include "accounts/profile_list.h"

#include "kit/theme/icons.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBoundaryFinder>

namespace tsy::accounts {

QString profileInitial(const QString &displayName)
{
    // Only the start matters: a name of megabytes is not walked whole.
    const QString trimmed = displayName.left(64).trimmed();
    // Also reached by a name of blanks alone, or one whose first 64 characters are blank.
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // Cutting at a grapheme boundary keeps a letter with its combining accent, or a character
    // stored as a surrogate pair, in one piece. For "élodie" the boundary follows the first letter
    // and the result is "É".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

// ---------------------------------------------------------------------------

void ProfileListModel::setProfiles(std::vector<LocalProfile> profiles)
{
    if (profiles == profiles_)
        return;
    // The rows must change between the begin and end calls. The end call emits modelReset, on
    // which the view updates its height and current row.
    beginResetModel();
    profiles_ = std::move(profiles);
    endResetModel();
}

int ProfileListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(profiles_.size());
}

QVariant ProfileListModel::data(const QModelIndex &index, int role) const
{
    // An index kept from before a reset may point past the end of a shorter list, so the row is
    // checked as well.
    if (!index.isValid() || index.row() >= int(profiles_.size()))
        return {};
    const LocalProfile &p = profiles_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return text::oneLine(p.displayName);
    case IdRole:
        return p.id;
    case InitialRole:
        return profileInitial(p.displayName);
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------

QSize ProfileCardDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // Each row is 64 + 12 = 76 high, the card plus its gap. The width of 320 serves only while the
    // option carries no width yet.
    return {option.rect.width() > 0 ? option.rect.width() : 320, kRowHeight + kGap};
}

void ProfileCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto &theme = kit::currentTheme();
    const auto &c = theme.scheme;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Each row is a card and the gap under it.
    const QRect row = option.rect.adjusted(0, 0, 0, -kGap);
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the border inside
    // the row and on whole pixels.
    const QRectF card = QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool lit = option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    painter->setPen(QPen(lit ? c.primary : c.outlineVariant, 1));
    painter->setBrush(c.surface);
    painter->drawRoundedRect(card, 14, 14);

    const QMargins padding = kit::Padding::tile;
    const QRect inner = row.marginsRemoved(padding);
    // A square of 40 starting 20 above the row's centre, so the circle is centred vertically on
    // the card rather than on the row with its gap.
    const QRect avatar(inner.left(), row.center().y() - 20, 40, 40);
    painter->setPen(Qt::NoPen);
    painter->setBrush(c.primaryContainer);
    painter->drawEllipse(avatar);
    QFont initialFont = theme.text.titleMedium;
    initialFont.setWeight(QFont::DemiBold);
    painter->setFont(initialFont);
    painter->setPen(c.onPrimaryContainer);
    painter->drawText(avatar, Qt::AlignCenter, index.data(ProfileListModel::InitialRole).toString());

    constexpr int chevron = 22;
    const QRect arrow(inner.right() - chevron, row.center().y() - chevron / 2, chevron, chevron);
    kit::glyphIcon(kit::icons::chevronRight, chevron, c.onSurfaceVariant).paint(painter, arrow);

    QFont nameFont = theme.text.bodyLarge;
    nameFont.setWeight(QFont::DemiBold);
    painter->setFont(nameFont);
    painter->setPen(c.onSurface);
    const int nameLeft = avatar.right() + kit::Spacing::field;
    // The name gets what is left between avatar and chevron, less one field spacing on each side.
    const QRect nameRect(nameLeft, inner.top(), arrow.left() - kit::Spacing::field - nameLeft, inner.height());
    // Measured with the same font that is set on the painter; another one would cut the name too
    // early or too late.
    const QString name = QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameRect.width());
    painter->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, name);
    painter->restore();
}

// ---------------------------------------------------------------------------

ProfileListView::ProfileListView(QWidget *parent) : QListView(parent), model_(new ProfileListModel(this))
{
    setObjectName(QStringLiteral("profileList"));
    setModel(model_);
    setItemDelegate(new ProfileCardDelegate(this));
    // Uniform rows: the view lays out only what it shows, whatever the row count.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Nothing is selected, but the view still has a current row, which the focus border and the
    // keys rely on.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    verticalScrollBar()->setSingleStep(ProfileCardDelegate::kRowHeight / 3);
    // Each row carries the gap under its card; the last one's falls below the view, so that a
    // list as tall as its cards has nothing to scroll.
    setViewportMargins(0, 0, 0, -ProfileCardDelegate::kGap);
    connect(this, &QListView::clicked, this, &ProfileListView::activateRow);
    connect(this, &QListView::activated, this, &ProfileListView::activateRow);
    // A reset clears the current index. The first row is made current again so that the keyboard
    // has a target, and the geometry is refreshed because sizeHint() depends on the row count.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        updateGeometry();
        if (model_->rowCount() > 0 && !currentIndex().isValid())
            setCurrentIndex(model_->index(0));
    });
    // The delegate reads the theme while painting, so a repaint is enough to apply a new one.
    kit::onThemeChanged(this, [this] { viewport()->update(); });
}

QSize ProfileListView::sizeHint() const
{
    const int rows = std::min(model_->rowCount(), kRowsInSight);
    // The last card's gap is left out, matching the negative bottom margin. Three rows give 3 * 76
    // - 12 = 216; five or more stop at 5 * 76 - 12 = 368; an empty list takes no height instead of
    // a negative one.
    const int height = rows == 0 ? 0 : rows * (ProfileCardDelegate::kRowHeight + ProfileCardDelegate::kGap) - ProfileCardDelegate::kGap;
    return {320, height + 2 * frameWidth()};
}

void ProfileListView::keyPressEvent(QKeyEvent *event)
{
    // Handled without calling the base class, which could answer Enter with the activated signal
    // and so run activateRow() a second time. With no current row the key goes on to the base
    // class.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        activateRow(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void ProfileListView::activateRow(const QModelIndex &index)
{
    // Hands over the profile id, not the row number, which a later reset could give to another
    // profile.
    if (index.isValid() && activate_)
        activate_(index.data(ProfileListModel::IdRole).toString());
}

} // namespace tsy::accounts
