#include "kit/theme/styled.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QHash>
#include <QHashFunctions>
#include <QPalette>

#include <algorithm>
#include <limits>


namespace tsy::kit {

// Found by the store's QHash next to the Layout it hashes.
size_t qHash(const WrappedLabel::Layout &l, size_t seed = 0)
{
    return qHashMulti(seed, l.text, l.font, l.margins.left(), l.margins.top(), l.margins.right(), l.margins.bottom(),
                      l.margin, l.indent, l.frameWidth, int(l.format), int(l.alignment), l.wordWrap, int(l.direction),
                      l.minimum.width(), l.minimum.height(), l.maximum.width(), l.maximum.height());
}

namespace {

// The hints and heights measured for each Layout, shared by the labels alike. Bounded: once
// full it starts again, which costs a measure per label at most.
struct Measures {
    QSize hint;
    QSize minimum;
    WrappedLabel::Spans heights{};
    std::size_t next = 0;
};
constexpr qsizetype kSharedLayouts = 2048;

QHash<WrappedLabel::Layout, Measures> &sharedMeasures()
{
    static QHash<WrappedLabel::Layout, Measures> store;
    return store;
}

Measures &measuresOf(const WrappedLabel::Layout &layout)
{
    auto &store = sharedMeasures();
    if (store.size() >= kSharedLayouts && !store.contains(layout))
        store.clear();
    return store[layout];
}

const WrappedLabel::Span *spanOf(const WrappedLabel::Spans &spans, int width)
{
    for (const auto &span : spans)
        if (span.from <= width && width <= span.to)
            return &span;
    return nullptr;
}

void keep(WrappedLabel::Spans &spans, std::size_t &next, const WrappedLabel::Span &span)
{
    spans[next] = span;
    next = (next + 1) % spans.size();
}

} // namespace

WrappedLabel::Layout WrappedLabel::layoutNow() const
{
    return Layout{text(),      font(),      contentsMargins(), margin(),      indent(),      frameWidth(), textFormat(),
                  alignment(), wordWrap(), layoutDirection(), minimumSize(), maximumSize()};
}

bool WrappedLabel::sharable() const
{
    // A selectable or rich text is measured by a text document, a buddy's '&' marks a shortcut,
    // and an empty text may be a picture's place: QLabel goes by more than the Layout then.
    // A label that takes the focus is a document too.
    return laidOut_.format == Qt::PlainText && !laidOut_.text.isEmpty() && !buddy() && focusPolicy() == Qt::NoFocus
           && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

void WrappedLabel::follow(const Layout &now) const
{
    if (now == laidOut_)
        return;
    // QLabel measures its hints again for a new text, font, frame or alignment, not for new
    // size limits (its heights it measures every time): so do its hints here, and what it
    // measured before the limits moved is no one else's to share.
    const bool limitsOnly = Layout{now.text, now.font, now.margins, now.margin, now.indent, now.frameWidth, now.format,
                                   now.alignment, now.wordWrap, now.direction, laidOut_.minimum, laidOut_.maximum}
                            == laidOut_;
    laidOut_ = now;
    if (limitsOnly) {
        staleLimits_ = staleLimits_ || measured_;
    } else {
        hint_ = minimum_ = QSize();
        measured_ = staleLimits_ = false;
    }
    heights_.fill({});
}

QSize WrappedLabel::minimumSizeHint() const
{
    // Polished first, as QLabel does: a style may give the label its font then.
    ensurePolished();
    follow(layoutNow());
    if (!minimum_.isValid()) {
        if (!sharable() || staleLimits_) {
            measured_ = true;
            return QLabel::minimumSizeHint();
        }
        Measures &m = measuresOf(laidOut_);
        if (!m.minimum.isValid()) {
            m.minimum = QLabel::minimumSizeHint();
            m.hint = QLabel::sizeHint();
            measured_ = true;
        }
        minimum_ = m.minimum;
        hint_ = m.hint;
    }
    return minimum_;
}

void WrappedLabel::paintEvent(QPaintEvent *event)
{
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (wordWrap() || textFormat() != Qt::PlainText || text().isEmpty() || text().contains(QLatin1Char('\n'))
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        || sizeHint().width() <= width()) { // the hint is measured once per text
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    style()->drawItemText(&painter, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(),
                          fontMetrics().elidedText(text(), Qt::ElideRight, area.width()), foregroundRole());
}

QSize WrappedLabel::sizeHint() const
{
    minimumSizeHint();
    return hint_.isValid() ? hint_ : QLabel::sizeHint();
}

WrappedLabel::Span WrappedLabel::measure(int width) const
{
    if (width < 0)
        return {std::numeric_limits<int>::min(), -1, QLabel::heightForWidth(width)};
    const QString &shown = laidOut_.text;
    // Tabs (expanded) and soft hyphens (a line may end in one) leave the lines' widths short of
    // what they took: only the width asked is known then.
    if (!sharable() || shown.contains(QLatin1Char('\t')) || shown.contains(QChar::SoftHyphen))
        return {width, width, QLabel::heightForWidth(width)};
    // As QLabel measures a plain text for a width, with the rectangle its lines took.
    const int w = std::max(width, laidOut_.minimum.width());
    const QFontMetrics metrics = fontMetrics();
    const int align = int(QStyle::visualAlignment(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                  laidOut_.alignment));
    int hextra = 2 * laidOut_.margin;
    int vextra = hextra;
    int indentBy = laidOut_.indent;
    if (indentBy < 0 && laidOut_.frameWidth)
        indentBy = metrics.horizontalAdvance(u'x') - laidOut_.margin * 2;
    if (indentBy > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indentBy;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indentBy;
    }
    const QMargins &m = laidOut_.margins;
    const int around = hextra + m.left() + m.right();
    const int inner = w - around;
    const int flags = (align & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextWordWrap | Qt::TextExpandTabs;
    const QRect lines = metrics.boundingRect(0, 0, inner, 2000, flags, shown);
    const int height = std::max(lines.height() + vextra + m.top() + m.bottom(), laidOut_.minimum.height());
    // A narrower width fits no more on a line; down to the widest line (and the most a glyph
    // reaches past its advance, which the line breaking counts) each line still fits.
    const int tightest = lines.width() + 1 - std::min(0, metrics.minRightBearing()) + around;
    // On one line (a word longer than the width included), a greater width changes nothing.
    const bool oneLine = inner > 0 && lines.height() * 2 < metrics.height() * 3;
    Span span{std::min(tightest, w), oneLine ? std::numeric_limits<int>::max() : w, height};
    if (inner <= 0 || (tightest > w && !oneLine))
        span.from = span.to = w;
    // Widths under the minimum width measure as the minimum.
    if (w == laidOut_.minimum.width())
        span.from = std::numeric_limits<int>::min();
    if (width < span.from || width > span.to) // a minimum width given a width under it
        span.from = span.to = width;
    return span;
}

int WrappedLabel::heightForWidth(int width) const
{
    // A width under zero (layouts ask one while the label has no width yet, and again at every
    // pass) QLabel measures as its size hint, at about eighty characters whatever the value:
    // one span holds them all, unless a minimum width lifts the width measured.
    if (!wordWrap() || width == 0 || (width < 0 && minimumWidth() > 0))
        return QLabel::heightForWidth(width);
    follow(layoutNow());
    if (const Span *kept = spanOf(heights_, width))
        return kept->height;
    Span span;
    if (sharable()) {
        Measures &m = measuresOf(laidOut_);
        if (const Span *shared = spanOf(m.heights, width)) {
            span = *shared;
        } else {
            span = measure(width);
            keep(m.heights, m.next, span);
        }
    } else {
        span = measure(width);
    }
    keep(heights_, next_, span);
    return span.height;
}

namespace {

// A styled label takes its colour from its palette: a style sheet of its own would make Qt
// give it a style object of its own and parse and match that sheet each time the label is
// polished, which a page of cards pays hundreds of times. Only under an ancestor with a
// style sheet of its own (whose rules may reach labels, and win over a palette) does it
// wear the sheet that holds its colour and keeps it clear of borders and backgrounds.
class StyledLabel : public WrappedLabel {
public:
    StyledLabel(TextStyle style, SchemeRole role, QWidget *parent) : WrappedLabel(parent), style_(style), role_(role) {}

    // The font and the colour of the theme now.
    void apply()
    {
        setFont(textStylesOf().*style_);
        applyColor();
    }

    void applyColor()
    {
        const QColor color = roleColor(role_);
        if (underStyledAncestor()) {
            sheet_ = QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name(QColor::HexArgb));
            setStyleSheet(sheet_);
            return;
        }
        if (!sheet_.isEmpty() && styleSheet() == sheet_)
            setStyleSheet({});
        sheet_.clear();
        QPalette shown = palette();
        shown.setColor(QPalette::WindowText, color);
        setPalette(shown);
    }

protected:
    bool event(QEvent *event) override
    {
        // Polished once its page is put together: only then are its ancestors known. (The
        // font stays: a caller may have set its own since.)
        if (event->type() == QEvent::Polish)
            applyColor();
        return WrappedLabel::event(event);
    }

private:
    bool underStyledAncestor() const
    {
        for (const QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (!w->styleSheet().isEmpty() && !w->property(kSheetSparesLabels).toBool())
                return true;
        return false;
    }

    TextStyle style_;
    SchemeRole role_;
    QString sheet_;
};

} // namespace

QLabel *styledLabel(const QString &content, TextStyle style, SchemeRole role, QWidget *parent)
{
    auto *label = new StyledLabel(style, role, parent);
    text::setPlainText(label, content);
    label->setWordWrap(true);
    onThemeChanged(label, [label] { label->apply(); });
    return label;
}

void themedStyleSheet(QWidget *widget, std::function<QString(const Theme &)> make)
{
    onThemeChanged(widget, [widget, make = std::move(make)] { widget->setStyleSheet(make(currentTheme())); });
}

void markHeading(QLabel *label)
{
    a11y::setKind(label, a11y::Kind::heading);
    label->setProperty("tsyHeading", true);
}

} // namespace tsy::kit
