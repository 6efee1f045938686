/*
 * Builds small widgets for the start-up screens: a brand label, a centred page of limited width,
 * and a message that floats over the window and removes itself.
 */
#include "shell/startup/pageparts_link.h"

#include "platform/text/text.h"
#include "shell/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::shell {

QWidget *makeBrandLockup()
{
    auto *label = new QLabel(QStringLiteral("Tessaryn"));
    label->setObjectName(QStringLiteral("brandLockup"));
    label->setFont(textStylesOf().headlineSmall);
    return label;
}

// The page has no parent, so the caller takes it over. `content` becomes its child when the column
// joins the row, is held between 320 and 640 pixels wide, and is centred by the stretches around
// it.
QWidget *makeNarrowPage(QWidget *content)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->addStretch();
    auto *column = new QVBoxLayout;
    column->addStretch();
    content->setMaximumWidth(640);
    content->setMinimumWidth(320);
    column->addWidget(content);
    column->addStretch();
    row->addLayout(column, 1);
    row->addStretch();
    return page;
}

void showMessage(QWidget *from, const QString &message)
{
    QWidget *host = from->window();
    auto *snack = text::plainLabel(message, host);
    snack->setObjectName(QStringLiteral("snackbar"));
    snack->setStyleSheet(QStringLiteral("QLabel#snackbar { background: #323845; color: white; padding: 10px 16px; border-radius: 8px; }"));
    // The position below needs the final size: in a 1000 × 700 window, a 200 × 40 label lands at x
    // 400, y 636.
    snack->adjustSize();
    snack->move((host->width() - snack->width()) / 2, host->height() - snack->height() - 24);
    snack->show();
    snack->raise();
    // Bound to the label, so nothing fires if the window is destroyed within the four seconds.
    QTimer::singleShot(4000, snack, &QObject::deleteLater);
}

} // namespace tsy::shell
