#include "kit/forms/form_field.h"

#include "kit/forms/unsent_texts.h"
#include "platform/text/text.h"
#include "kit/a11y/accessibility.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "kit/theme/spacing.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>

namespace tsy::kit {

namespace rules {

std::optional<QString> required(const QString &text)
{
    if (text.trimmed().isEmpty())
        return text::tx("Champ obligatoire", "Required");
    return std::nullopt;
}

std::optional<QString> requiredAsTyped(const QString &text)
{
    if (text.isEmpty())
        return text::tx("Champ obligatoire", "Required");
    return std::nullopt;
}

std::optional<QString> looseEmail(const QString &text)
{
    if (!text.contains(QLatin1Char('@')))
        return text::tx("Adresse électronique invalide", "Invalid e-mail address");
    return std::nullopt;
}

std::optional<QString> strictEmail(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!pattern.match(text.trimmed()).hasMatch())
        return text::tx("Adresse électronique invalide", "Invalid e-mail address");
    return std::nullopt;
}

QString newPasswordHint()
{
    return text::tx("12 caractères minimum. Une phrase de plusieurs mots est idéale.",
                    "At least 12 characters. A phrase of several words works best.");
}

std::optional<QString> newPassword(const QString &text)
{
    // UTF-16 code units, as the engine counts them: an emoji counts as two.
    if (text.size() < 12)
        return newPasswordHint();
    return std::nullopt;
}

} // namespace rules

FieldFrame::FieldFrame(std::function<QString()> label, QWidget *input, QWidget *parent)
    : QWidget(parent), labelText_(std::move(label)), input_(input), label_(new QLabel(this)), error_(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::dense);
    label_->setTextFormat(Qt::PlainText);
    label_->setBuddy(input);
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setVisible(false);
    QFont small = error_->font();
    // The theme may size fonts in pixels, when the point size reads -1.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.9);
    else
        small.setPixelSize(std::max(1, int(small.pixelSize() * 0.9)));
    error_->setFont(small);
    layout->addWidget(label_);
    layout->addWidget(input);
    layout->addWidget(error_);
    // The error's colour is a sheet of the label's own, which costs a style of its own: it
    // is given with the first error, not to every field of a long form.
    kit::onThemeChanged(this, [this] {
        if (!error_->styleSheet().isEmpty())
            colourError();
    });
    text::onLanguageChanged(this, [this] {
        label_->setText(labelText_());
        if (auto *w = label_->buddy())
            w->setAccessibleName(labelText_());
        // A shown error follows the language too.
        if (!error_->isHidden())
            validate();
        else
            showError({});
    });
}

void FieldFrame::setHint(std::function<QString()> hint)
{
    hint_ = std::move(hint);
    showError(errorText());
}

bool FieldFrame::validate()
{
    const QString current = currentText();
    std::optional<QString> error;
    if (required_)
        error = rules::required(current);
    if (!error && validator_)
        error = validator_(current);
    showError(error.value_or(QString()));
    return !error.has_value();
}

void FieldFrame::clearError() { showError({}); }

void FieldFrame::colourError()
{
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(kit::currentTheme().scheme.error.name()));
}

void FieldFrame::showError(const QString &error)
{
    if (!error.isEmpty() && error_->styleSheet().isEmpty())
        colourError();
    text::setPlainText(error_, error);
    // isHidden, not isVisible: the state holds while the form itself is not shown.
    error_->setVisible(!error.isEmpty());
    // Styled again only when the look changes: a field that stays valid is styled once.
    if (input_->property("tsyError").toBool() != !error.isEmpty()) {
        input_->setProperty("tsyError", !error.isEmpty());
        input_->style()->unpolish(input_);
        input_->style()->polish(input_);
    }
    // An input that hands its focus on (a date's edit button) lets what takes it carry the error.
    QWidget *carrier = input_->focusProxy() ? input_->focusProxy() : input_;
    a11y::setFieldError(carrier, error, hint_ ? hint_() : QString());
}

QString FieldFrame::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

detail::KeptFieldParts FieldFrame::keptParts()
{
    return {.placeNotice = [this](QWidget *notice) { static_cast<QVBoxLayout *>(layout())->insertWidget(0, notice); },
            .name = [this] { return objectName(); },
            .frame = this};
}


TextField::TextField(std::function<QString()> label, QWidget *parent) : TextField(std::move(label), UnsentField{}, parent) {}

TextField::TextField(std::function<QString()> label, UnsentField keep, QWidget *parent)
    : TextField(std::move(label), new QLineEdit, std::move(keep), parent)
{
}

TextField::TextField(std::function<QString()> label, QLineEdit *edit, UnsentField keep, QWidget *parent)
    : FieldFrame(std::move(label), edit, parent), edit_(edit)
{
    edit_->setMinimumHeight(40);
    detail::keepUnsentText(edit_, std::move(keep), keptParts());
}

void TextField::setSavedText(const QString &text) { kit::setSavedText(edit_, text); }

namespace {
constexpr int leadingIconSize = 20;
constexpr int leadingIconInset = 10;
} // namespace

void TextField::setLeadingIcon(Icon icon)
{
    if (leading_) {
        leading_->setIcon(icon);
        return;
    }
    // A glyph over the input rather than a QLineEdit action: an action becomes an unnamed
    // button in the accessible tree, and the icon only decorates the field.
    leading_ = new IconGlyph(icon, leadingIconSize, &ColorScheme::onSurfaceVariant, edit_);
    leading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QMargins margins = edit_->textMargins();
    margins.setLeft(leadingIconSize + leadingIconInset);
    edit_->setTextMargins(margins);
    edit_->installEventFilter(this);
    placeLeadingIcon();
}

void TextField::placeLeadingIcon()
{
    if (leading_)
        leading_->move(leadingIconInset - 2, (edit_->height() - leadingIconSize) / 2);
}

bool TextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edit_ && event->type() == QEvent::Resize)
        placeLeadingIcon();
    return FieldFrame::eventFilter(watched, event);
}

// A password is never kept beyond its widget.
PasswordField::PasswordField(std::function<QString()> label, QWidget *parent) : TextField(std::move(label), notKept, parent)
{
    edit_->setEchoMode(QLineEdit::Password);
    setLeadingIcon(icons::lock);
    a11y::setKind(edit_, a11y::Kind::secret);
    edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    toggle_ = new QToolButton(edit_);
    toggle_->setCursor(Qt::ArrowCursor);
    toggle_->setAutoRaise(true);
    toggle_->setFocusPolicy(Qt::TabFocus);
    // Pressed while the password is shown.
    toggle_->setCheckable(true);
    a11y::setKind(toggle_, a11y::Kind::toggle);
    auto *action = new QWidgetAction(edit_);
    action->setDefaultWidget(toggle_);
    edit_->addAction(action, QLineEdit::TrailingPosition);
    connect(toggle_, &QToolButton::toggled, this, [this](bool shown) { setObscured(!shown); });
    text::onLanguageChanged(this, [this] { refreshToggle(); });
}

void PasswordField::setObscured(bool obscured)
{
    edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    {
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(!obscured);
    }
    refreshToggle();
}

void PasswordField::refreshToggle()
{
    const QString tip = obscured() ? text::tx("Afficher", "Show") : text::tx("Masquer", "Hide");
    toggle_->setToolTip(tip);
    toggle_->setAccessibleName(tip);
    // Eye open while hidden (press to show), eye crossed while shown.
    const kit::Icon icon = obscured() ? kit::icons::visibility : kit::icons::visibilityOff;
    toggle_->setIcon(kit::glyphIcon(icon, 20, kit::currentTheme().scheme.onSurfaceVariant));
}

MultiLineField::MultiLineField(std::function<QString()> label, int minLines, int maxLines, QWidget *parent)
    : MultiLineField(std::move(label), minLines, maxLines, UnsentField{}, parent)
{
}

MultiLineField::MultiLineField(std::function<QString()> label, int minLines, int maxLines, UnsentField keep, QWidget *parent)
    : MultiLineField(std::move(label), new QPlainTextEdit, minLines, maxLines, std::move(keep), parent)
{
}

void MultiLineField::setSavedText(const QString &text) { kit::setSavedText(edit_, text); }

MultiLineField::MultiLineField(std::function<QString()> label, QPlainTextEdit *edit, int minLines, int maxLines,
                               UnsentField keep, QWidget *parent)
    : FieldFrame(std::move(label), edit, parent), edit_(edit)
{
    detail::keepUnsentText(edit_, std::move(keep), keptParts());
    edit_->setTabChangesFocus(true);
    edit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    fitToLines(edit_, minLines, maxLines);
}

namespace {

// Keeps a text field as tall as its lines: measured again whenever what the measure rests on
// changes (its text, its width, its style, its font). Measured only before it is shown, a
// field under the style sheet's padding would keep a height too small for its first line.
class LineFit : public QObject {
public:
    LineFit(QPlainTextEdit *edit, int minLines, int maxLines) : QObject(edit), edit_(edit), min_(minLines), max_(maxLines)
    {
        edit->installEventFilter(this);
        connect(edit, &QPlainTextEdit::textChanged, this, &LineFit::fit);
        fit();
    }

    void fit()
    {
        QTextDocument *document = edit_->document();
        auto *layout = qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout());
        int lines = 0;
        for (QTextBlock block = document->begin(); block.isValid() && lines < max_; block = block.next()) {
            // A block changed since the last layout has no lines yet: laid out now, at the field's width.
            if (layout)
                layout->ensureBlockLayout(block);
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        }
        lines = std::clamp(lines, min_, max_);
        // Once laid out, what surrounds the text (frame, padding, margins) is what the field
        // holds beyond its viewport; before, the style's own measures stand for it.
        const QMargins m = edit_->contentsMargins();
        const int around = edit_->testAttribute(Qt::WA_WState_Polished) && edit_->viewport()->height() > 0
                               ? edit_->height() - edit_->viewport()->height()
                               : 2 * edit_->frameWidth() + m.top() + m.bottom();
        const int height = lines * QFontMetrics(edit_->font()).lineSpacing() + 2 * int(document->documentMargin()) + around;
        if (edit_->minimumHeight() != height || edit_->maximumHeight() != height)
            edit_->setFixedHeight(height);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == edit_) {
            switch (event->type()) {
            case QEvent::Polish:
            case QEvent::StyleChange:
            case QEvent::FontChange:
            case QEvent::Show:
            case QEvent::Resize:
                // After the event has done its work: the style's margins, the new width.
                QMetaObject::invokeMethod(this, &LineFit::fit, Qt::QueuedConnection);
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    QPlainTextEdit *edit_;
    int min_;
    int max_;
};

} // namespace

void fitToLines(QPlainTextEdit *edit, int minLines, int maxLines) { new LineFit(edit, minLines, maxLines); }

bool validateAll(const std::vector<FieldFrame *> &fields)
{
    FieldFrame *firstInvalid = nullptr;
    for (auto *f : fields) {
        if (!f->validate() && !firstInvalid)
            firstInvalid = f;
    }
    // Moving the focus is what makes a reader say the error: the field's description.
    // A field that has it already gets it anew, so it is read again.
    if (firstInvalid) {
        QWidget *input = firstInvalid->input();
        if (input->hasFocus())
            input->clearFocus();
        input->setFocus(Qt::OtherFocusReason);
        // A long form scrolls to the field, once its error line has its place in the layout.
        for (QWidget *above = firstInvalid->parentWidget(); above; above = above->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(above)) {
                QTimer::singleShot(0, area, [area, field = QPointer<FieldFrame>(firstInvalid)] {
                    if (field)
                        area->ensureWidgetVisible(field, 0, 0);
                });
                break;
            }
        }
    }
    return !firstInvalid;
}

} // namespace tsy::kit
