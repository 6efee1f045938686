#include "tracking/sheet_parts.h"

#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace tsy::tracking {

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
        int lines = 0;
        for (QTextBlock block = edit_->document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = std::clamp(lines, min_, max_);
        // Once laid out, what surrounds the text (frame, padding, margins) is what the field
        // holds beyond its viewport; before, the style's own measures stand for it.
        const QMargins m = edit_->contentsMargins();
        const int around = edit_->testAttribute(Qt::WA_WState_Polished) && edit_->viewport()->height() > 0
                               ? edit_->height() - edit_->viewport()->height()
                               : 2 * edit_->frameWidth() + m.top() + m.bottom();
        const int height = lines * QFontMetrics(edit_->font()).lineSpacing() + 2 * int(edit_->document()->documentMargin()) + around;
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

QCheckBox *tickBox(const QString &label)
{
    auto *box = new QCheckBox(label);
    kit::onThemeChanged(box, [box] {
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, kit::currentTheme().scheme.outline.lighter(140));
        box->setPalette(palette);
    });
    return box;
}

CardBody cardBody(bool noRows, const QString &emptyName, int spacing)
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    QLabel *empty = nullptr;
    if (noRows) {
        empty = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        empty->setObjectName(emptyName);
        column->addWidget(empty);
    }
    return {body, column, empty};
}

} // namespace tsy::tracking
