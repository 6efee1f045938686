/*
 * Shows fraud signals as a tinted frame with a title, an introduction and one label per signal.
 * The constructor creates the labels empty, then two handlers fill them in: one sets colours and
 * fonts from the theme, the other sets the texts in the current language. Both rely on lines_
 * having the same order and length as signals_.list, which stays unchanged after construction.
 */
#include "opportunities/warning_signs_panel.h"

#include "kit/format/isolate.h"
#include "kit/a11y/accessibility.h"
#include "kit/theme/icons.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "opportunities/opportunity_detail_labels.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tsy::opportunities {

WarningSignsPanel::WarningSignsPanel(FraudSignals fraud, QWidget *parent) : QFrame(parent), signals_(std::move(fraud))
{
    setObjectName(QStringLiteral("warningSigns"));
    // Read from the member, because the parameter has been moved from.
    const bool danger = signals_.highRisk;
    // Looks the colours up at each call, so the icon and the theme handler get those of the
    // current theme. The flag is captured by value because the lambda outlives the constructor.
    auto tone = [danger] { return danger ? kit::statusColorsOf().danger : kit::statusColorsOf().warning; };
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kit::Padding::tile);
    column->setSpacing(kit::Spacing::item);
    auto *head = new QHBoxLayout;
    head->setSpacing(kit::Spacing::item);
    head->addWidget(new kit::IconGlyph(kit::icons::warning, 22, [tone] { return tone().foreground; }, this));
    title_ = text::plainLabel(QString(), this);
    head->addWidget(title_, 1);
    column->addLayout(head);
    intro_ = text::plainLabel(QString(), this);
    intro_->setWordWrap(true);
    column->addWidget(intro_);
    // An unreadable signal gets a label too, which keeps the indexes of lines_ and signals_.list
    // equal. An empty list leaves the title and introduction alone.
    for (std::size_t i = 0; i < signals_.list.size(); ++i) {
        auto *line = text::plainLabel(QString(), this);
        line->setWordWrap(true);
        column->addWidget(line);
        lines_ << line;
    }
    // Registered after the labels exist, since this handler and the next dereference them.
    kit::onThemeChanged(this, [this, tone] {
        const auto &t = kit::currentTheme();
        const QString fg = tone().foreground.name();
        // The object name in the selector matters: QLabel derives from QFrame, so a plain QFrame
        // rule would also give the labels the background and rounded corners.
        setStyleSheet(QStringLiteral("QFrame#warningSigns { background: %1; border-radius: 12px; }").arg(tone().background.name()));
        const QString color = QStringLiteral("color: %1; background: transparent;").arg(fg);
        title_->setFont(t.text.titleSmall);
        title_->setStyleSheet(color);
        intro_->setFont(t.text.bodyMedium);
        intro_->setStyleSheet(color);
        for (auto *line : lines_) {
            line->setFont(t.text.bodyMedium);
            line->setStyleSheet(color);
        }
    });
    text::onLanguageChanged(this, [this] {
        const auto l = text::current();
        const QString title = l.pick("Signaux d’alerte", "Warning signs");
        title_->setText(title);
        setAccessibleName(title);
        intro_->setText(signals_.highRisk
                            ? l.pick("Cette annonce présente plusieurs signaux typiques des arnaques. Ne payez jamais pour "
                                     "candidater et vérifiez l’organisme sur son site officiel.",
                                     "This listing shows several signs typical of scams. Never pay to apply, and check the "
                                     "organisation on its official website.")
                            : l.pick("Points à vérifier avant de candidater :", "Points to check before applying:"));
        for (int i = 0; i < lines_.size(); ++i) {
            // A sign that could not be read is still a sign: it is said as such in its place.
            const FraudSignal *signal = kit::recordOf(signals_.list[std::size_t(i)]);
            text::setPlainText(lines_[i], QStringLiteral("• ")
                                              + (signal ? kit::isolate(fraudSignalText(l, signal->id, signal->message))
                                                        : kit::unreadableItemText()));
        }
    });
    kit::a11y::setKind(this, kit::a11y::Kind::group);
}

} // namespace tsy::opportunities
