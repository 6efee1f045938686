#include "settings/setting_row.h"

#include "kit/layout/layout.h"
#include "kit/pageparts/styled.h"

#include <QLabel>

namespace tsy::settings {

SettingRow::SettingRow(Args args, QWidget *parent) : QWidget(parent)
{
    title_ = kit::styledLabel({}, &kit::TextStyles::titleSmall);
    text_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    title_->setWordWrap(true);
    text_->setWordWrap(true);
    text_->hide();
    using namespace kit::layout;
    auto *texts = Column{title_, text_}.spacing(Gap::hairline).build();
    auto *row = Row{}.spacing(Gap::field).attachTo(this);
    if (args.icon) {
        icon_ = new kit::IconGlyph(*args.icon, 22, args.iconRole);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
    }
    row->addLayout(texts, 1);
    if (args.trailing)
        row->addWidget(args.trailing, 0, Qt::AlignVCenter);
}

void SettingRow::setTitle(const QString &title) { title_->setText(title); }

void SettingRow::setText(const QString &text)
{
    text_->setText(text);
    text_->setVisible(!text.isEmpty());
}

QString SettingRow::title() const { return title_->text(); }
QString SettingRow::text() const { return text_->text(); }

} // namespace tsy::settings
