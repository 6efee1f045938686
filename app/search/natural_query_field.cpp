/*
 * Lays out a labelled text field beside an analyse button and sends both Enter and a click to the
 * same callback. The field comes from the caller and becomes a child of this widget; the busy
 * state comes from outside through setBusy() and affects the button alone.
 */
#include "search/natural_query_field.h"

#include "kit/a11y/accessibility.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace tsy::search {

// `field` must not be null and `onAnalyse` must hold a function, as both are used unchecked.
NaturalQueryField::NaturalQueryField(QLineEdit *field, std::function<void()> onAnalyse, QWidget *parent)
    : QWidget(parent), field_(field), onAnalyse_(std::move(onAnalyse))
{
    setObjectName(QStringLiteral("NaturalQueryField"));
    // From here Qt deletes the field together with this widget, unless it is given another parent
    // first.
    field_->setParent(this);
    field_->setObjectName(QStringLiteral("queryField"));
    field_->setClearButtonEnabled(true);
    kit::a11y::showOnlyIcon(field_, field_->addAction(kit::glyphIcon(kit::icons::search, 20, palette().color(QPalette::PlaceholderText)),
                                                      QLineEdit::LeadingPosition));
    label_ = kit::styledLabel({}, &kit::TextStyles::labelLarge, &kit::ColorScheme::onSurfaceVariant);
    label_->setBuddy(field_);
    analyse_ = new kit::BusyButton;
    analyse_->setObjectName(QStringLiteral("analyseButton"));
    using namespace kit::layout;
    Column{label_, Row{Grow{field_, 1}, analyse_}.spacing(Gap::item)}.spacing(Gap::dense).attachTo(this);

    connect(field_, &QLineEdit::returnPressed, this, [this] { onAnalyse_(); });
    connect(analyse_, &QPushButton::clicked, this, [this] { onAnalyse_(); });
    text::onLanguageChanged(this, [this] {
        label_->setText(text::tx("Recherche en langage naturel, en français ou en anglais",
                                 "Natural-language search, in French or English"));
        field_->setPlaceholderText(text::tx("Ex. : bourse de master en santé publique pour 2027",
                                            "E.g. master's scholarship in public health for 2027"));
        // Named after the label, since the placeholder is just an example sentence. The label's
        // text must be set first, as it is read back here.
        field_->setAccessibleName(label_->text());
        analyse_->setLabel(text::tx("Analyser", "Analyse"));
    });
}

// Starts and stops nothing: the caller sets it around its own run, and has to cope with
// `onAnalyse_` being called again in the meantime.
void NaturalQueryField::setBusy(bool busy)
{
    busy_ = busy;
    analyse_->setBusy(busy);
}

} // namespace tsy::search
