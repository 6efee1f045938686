/*
 * Builds the small widgets that show packet texts: a notice with an icon, a value with a copy
 * button, and a coloured box of points. Titles and labels that depend on the language come in as
 * functions, kept in a language-change handler that asks them for their text again. Values,
 * notices and points are plain strings, shown as they were given. The widgets keep bare pointers
 * to their labels, which the Qt layouts make their children.
 */
#include "tracking/packet_parts.h"

#include "kit/format/labelled.h"
#include "kit/dialogs/dialogs.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/icon_button.h"
#include "platform/text/text.h"
#include "tracking/sheet_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {
constexpr int kBoxInset = 12;
constexpr int kLineIndent = 24;
} // namespace

QLabel *selectableText(const QString &text)
{
    // The label is returned without a parent, so the caller must put it in a layout or delete it.
    auto *label = text::plainLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFont(kit::textStylesOf().bodyMedium);
    return label;
}

PacketNoticeRow::PacketNoticeRow(kit::Icon icon, kit::SchemeRole iconRole, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PacketNoticeRow"));
    // The label starts empty: the row shows only its icon until setText() is called.
    label_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface);
    label_->setWordWrap(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::Spacing::field);
    // Top alignment keeps the icon beside the first line when the text wraps, and the stretch of 1
    // on the label gives it the remaining width.
    row->addWidget(new kit::IconGlyph(icon, 20, iconRole), 0, Qt::AlignTop);
    row->addWidget(label_, 1);
}

void PacketNoticeRow::setText(const QString &text) { text::setPlainText(label_, text); }

PacketCopyRow::PacketCopyRow(std::function<QString()> label, const QString &value, QWidget *parent)
    : QWidget(parent), value_(value)
{
    setObjectName(QStringLiteral("PacketCopyRow"));
    label_ = kit::styledLabel({}, &kit::TextStyles::labelSmall, &kit::ColorScheme::onSurfaceVariant);
    valueLabel_ = selectableText(value);
    copy_ = kit::makeIconButton(QStringLiteral("copyValue"), kit::icons::contentCopy, [] { return text::tx("Copier", "Copy"); });
    // Copies the stored value_, not the text of a label, so a partial selection in the value has
    // no effect on what is copied.
    connect(copy_, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(value_);
        kit::showMessageSnackbar(this, text::tx("Copié", "Copied"));
    });
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(kit::Spacing::hairline);
    texts->addWidget(label_);
    texts->addWidget(valueLabel_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, kit::Spacing::dense, 0, kit::Spacing::dense);
    row->setSpacing(kit::Spacing::item);
    row->addLayout(texts, 1);
    row->addWidget(copy_, 0, Qt::AlignVCenter);
    // The label function is moved into this handler, so the constructor must not call it
    // afterwards. The small label gets its text only here. Both accessible names are renewed along
    // with it, so that a screen reader hears which value the button copies.
    text::onLanguageChanged(this, [this, label = std::move(label)] {
        label_->setText(label());
        copy_->setAccessibleName(kit::labelled({"Copier", "Copy"}, label()));
        valueLabel_->setAccessibleName(label());
    });
}

QString PacketCopyRow::labelText() const { return label_->text(); }

PacketWarningBox::PacketWarningBox(std::function<QString()> title, const QStringList &items, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PacketWarningBox"));
    // The rules match by object name, so the name set above must stay the same as in the
    // selectors. The name also limits the background and the rounded corners to the box itself:
    // QLabel is a QFrame too and would otherwise be drawn as a box of its own.
    kit::themedStyleSheet(this, [](const kit::Theme &t) {
        return QStringLiteral("QFrame#PacketWarningBox { background: %1; border: none; border-radius: 12px; }"
                              "QFrame#PacketWarningBox QLabel { color: %2; background: transparent; }")
            .arg(t.scheme.errorContainer.name(), t.scheme.onErrorContainer.name());
    });
    title_ = text::plainLabel();
    QFont heading = kit::textStylesOf().titleSmall;
    title_->setFont(heading);
    title_->setWordWrap(true);
    auto *head = new QHBoxLayout;
    head->setSpacing(kit::Spacing::item);
    head->addWidget(new kit::IconGlyph(kit::icons::warning, 20, &kit::ColorScheme::onErrorContainer), 0, Qt::AlignTop);
    head->addWidget(title_, 1);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kBoxInset, kBoxInset, kBoxInset, kBoxInset);
    column->setSpacing(kit::Spacing::hairline);
    column->addLayout(head);
    for (const QString &item : items) {
        auto *line = text::plainLabel(QStringLiteral("• ") + item);
        line->setWordWrap(true);
        line->setFont(kit::textStylesOf().bodyMedium);
        // The indent adds to the inset of the column: 12 + 24 puts the bullets 36 pixels from the
        // edge of the box.
        line->setContentsMargins(kLineIndent, 0, 0, 0);
        column->addWidget(line);
        lines_ << line;
    }
    text::onLanguageChanged(this, [this, title = std::move(title)] { title_->setText(title()); });
}

QString PacketWarningBox::title() const { return title_->text(); }

// Gives the lines as shown, bullet included: an item "Date" comes back as "• Date". No items gives
// an empty list.
QStringList PacketWarningBox::lines() const
{
    QStringList out;
    for (const QLabel *line : lines_)
        out << line->text();
    return out;
}

} // namespace tsy::tracking
