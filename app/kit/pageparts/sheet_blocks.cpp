/*
 * Builds a two-column widget whose sides are plain vertical stacks, and keeps both layouts at hand
 * for adding content.
 */
#include "kit/pageparts/sheet_blocks.h"

#include "kit/theme/spacing.h"

#include <QVBoxLayout>

namespace tsy::kit {

namespace {
QWidget *block(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::section);
    return w;
}
} // namespace

// The casts hold only while block() installs a QVBoxLayout; the base is constructed first, so both
// blocks exist by then.
SheetBlocks::SheetBlocks(QWidget *parent)
    : TwoColumns(kSideBySideAbove, block(QStringLiteral("leftBlock")), block(QStringLiteral("rightBlock")), parent),
      left_(static_cast<QVBoxLayout *>(leftBlock()->layout())), right_(static_cast<QVBoxLayout *>(rightBlock()->layout()))
{
    setObjectName(QStringLiteral("SheetBlocks"));
}

} // namespace tsy::kit
