/*
 * A push button whose face is a layout of child widgets instead of its own text and icon. That
 * makes the class responsible for what the base button would otherwise do: letting clicks through,
 * giving an accessible name and reporting a height.
 */
#include "dashboard/getting_started_step.h"

#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tsy::dashboard {

GettingStartedStep::GettingStartedStep(kit::Icon icon, bool done, QWidget *parent) : QPushButton(parent), done_(done)
{
    setObjectName(QStringLiteral("GettingStartedStep"));
    setFixedWidth(220);
    setCursor(Qt::PointingHandCursor);
    if (done_)
        icon_ = new kit::IconGlyph(kit::icons::checkCircle, 20, [] { return kDoneGreen; });
    else
        icon_ = new kit::IconGlyph(icon, 20, &kit::ColorScheme::primary);
    label_ = kit::styledLabel({}, &kit::TextStyles::labelMedium);
    label_->setWordWrap(false);
    // The label's own width is ignored, so a long text is cut to the space left over and cannot
    // push the trailing text out of the fixed width.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    trailing_ = kit::styledLabel({}, &kit::TextStyles::labelSmall, &kit::ColorScheme::onSurfaceVariant);
    // The children cover the button; letting mouse events through makes a press on them reach the
    // button itself.
    for (auto *w : std::initializer_list<QWidget *>{icon_, label_, trailing_})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Spacing::section, kit::Spacing::field, kit::Spacing::section, kit::Spacing::field);
    row->setSpacing(kit::Spacing::item);
    row->addWidget(icon_);
    row->addWidget(label_, 1);
    row->addWidget(trailing_);
}

void GettingStartedStep::setTexts(const QString &label, const QString &trailing)
{
    label_->setText(label);
    trailing_->setText(trailing);
    // Hidden when empty, so the row keeps no spacing for it.
    trailing_->setVisible(!trailing.isEmpty());
    // The button has no text of its own to be read out, so both parts are joined, as in "Complete
    // the profile, 45%".
    setAccessibleName(trailing.isEmpty() ? label : label + QStringLiteral(", ") + trailing);
}

QString GettingStartedStep::label() const { return label_->text(); }
QString GettingStartedStep::trailing() const { return trailing_->text(); }

// The base hint is worked out from the button's own text and icon, which are unset here, so the
// height comes from the layout.
QSize GettingStartedStep::sizeHint() const { return {220, layout()->sizeHint().height()}; }

} // namespace tsy::dashboard
