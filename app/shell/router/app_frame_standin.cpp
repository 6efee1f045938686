/*
 * Lays out a slim bar, with the brand at one end and the current location at the other, above the
 * page area, and rewrites the location at each locationChanged.
 */
#include "shell/router/app_frame_standin.h"

#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tsy::shell {

AppFrame::AppFrame(QWidget *parent) : router::ShellFrame(parent)
{
    setObjectName(QStringLiteral("appFrame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("appFrameBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    auto *brand = new QLabel(QStringLiteral("Tessaryn"));
    brand->setObjectName(QStringLiteral("appFrameBrand"));
    locationLabel_ = text::plainLabel();
    row->addWidget(brand);
    row->addStretch();
    row->addWidget(locationLabel_);
    layout->addWidget(bar);
    // Stretch 1 gives the page the height that the bar leaves over.
    layout->addWidget(pageArea(), 1);
}

void AppFrame::locationChanged(const QString &matchedLocation)
{
    // Kept for matchedLocation(), so callers need not read the label.
    location_ = matchedLocation;
    text::setPlainText(locationLabel_, matchedLocation);
}

} // namespace tsy::shell
