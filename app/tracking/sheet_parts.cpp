/*
 * Makes two building blocks for the sheet's cards: a check box that follows the theme, and a body
 * with a column for rows. Both widgets come back without a parent, so the caller has to place or
 * own them.
 */
#include "tracking/sheet_parts.h"

#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>

namespace tsy::tracking {

QCheckBox *tickBox(const QString &label)
{
    auto *box = new QCheckBox(label);
    kit::onThemeChanged(box, [box] {
        QPalette palette = box->palette();
        // Set again on each theme change, because the colour is computed from the scheme of that
        // moment.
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
