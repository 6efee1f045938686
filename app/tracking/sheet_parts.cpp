#include "tracking/sheet_parts.h"

#include "kit/pageparts/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace tsy::tracking {

void fitToLines(QPlainTextEdit *edit, int minLines, int maxLines)
{
    const auto fit = [edit, minLines, maxLines] {
        int lines = 0;
        for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next())
            lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
        lines = std::clamp(lines, minLines, maxLines);
        const QMargins m = edit->contentsMargins();
        const int frame = 2 * edit->frameWidth() + m.top() + m.bottom() + 2 * int(edit->document()->documentMargin());
        edit->setFixedHeight(lines * QFontMetrics(edit->font()).lineSpacing() + frame);
    };
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, fit);
    fit();
}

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
