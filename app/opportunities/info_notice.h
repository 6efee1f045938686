// A fixed notice of the detail page: the info tone's box with its icon and the text.
#pragma once

#include "kit/widgets/display.h"

namespace tsy::opportunities {

class InfoNotice : public kit::InfoBanner {
    Q_OBJECT
public:
    explicit InfoNotice(const QString &text, QWidget *parent = nullptr) : kit::InfoBanner(InfoTone{}, text, parent) {}
};

} // namespace tsy::opportunities
