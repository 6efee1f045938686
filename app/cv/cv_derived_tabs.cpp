/*
 * Fills two tabs that show what is derived from a saved CV, without changing it. A tab holds a
 * single AsyncView tied to the provider for its document id, and that view turns the value it
 * reads into widgets through the function given to it. The preview is plain text that can be
 * refilled in place, while the quality page is assembled from a report, scores first, then issues,
 * then the disclaimer. The row helpers keep no state, so what they show depends on the values
 * passed in, the language and the theme.
 */
#include "cv/cv_derived_tabs.h"

#include "cv/cv_review_api.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/text/text.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace tsy::cv {

namespace {

// The preview as the engine wrote it: never rendered, selectable, in a monospaced font
// with airy lines.
class PreviewText : public QTextEdit {
public:
    PreviewText()
    {
        setObjectName(QStringLiteral("cvPreviewText"));
        setReadOnly(true);
        // Has to follow setReadOnly, which sets interaction flags of its own; this widens them so
        // that text can also be selected from the keyboard.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFrameShape(QFrame::NoFrame);
        setViewportMargins(16, 16, 16, 16);
        QFont mono(QStringLiteral("monospace"));
        // The hint lets Qt pick another fixed-width font where no family is called "monospace".
        mono.setStyleHint(QFont::Monospace);
        setFont(mono);
        setAccessibleName(text::tx("Aperçu du CV", "CV preview"));
    }
    // Hides QWidget::show(), so a call through a PreviewText pointer needs the text. Used both for
    // the first fill and for later updates.
    void show(const QString &markdown)
    {
        setPlainText(markdown);
        QTextCursor cursor(document());
        // Line height belongs to the text blocks, and setPlainText has just replaced them, so it
        // is applied again over the whole document on each call.
        cursor.select(QTextCursor::Document);
        QTextBlockFormat airy;
        airy.setLineHeight(140, QTextBlockFormat::ProportionalHeight);
        cursor.mergeBlockFormat(airy);
    }
};

QWidget *scoreRow(const QString &label, int score)
{
    auto *name = kit::styledLabel(label, &kit::TextStyles::bodyMedium);
    // The fixed widths of the name and the value leave the same space to the bar in each row, so
    // the bars line up under one another.
    name->setFixedWidth(160);
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("cvScoreBar"));
    bar->setRange(0, 100);
    // Only the bar is clamped. A score of 120 fills it completely, while the label beside it still
    // reads 120%.
    bar->setValue(std::clamp(score, 0, 100));
    bar->setTextVisible(false);
    // The radius of 4 in the style sheet is half this height, which gives fully round ends; change
    // them together.
    bar->setFixedHeight(8);
    bar->setAccessibleName(label);
    kit::themedStyleSheet(bar, [](const kit::Theme &t) {
        return QStringLiteral("QProgressBar { border: none; border-radius: 4px; background: %1; }"
                              "QProgressBar::chunk { border-radius: 4px; background: %2; }")
            .arg(t.scheme.surfaceContainerHighest.name(), t.scheme.primary.name());
    });
    auto *value = kit::styledLabel(QString::number(score) + QLatin1Char('%'), &kit::TextStyles::labelLarge);
    value->setObjectName(QStringLiteral("cvScore"));
    value->setFixedWidth(56);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *row = new QWidget;
    kit::layout::Row{name, kit::layout::Grow{bar, 1}, value}.spacing(kit::layout::Gap::item).attachTo(row);
    return row;
}

// Starts from the look of a tip and overrides it for "error" and "warning", so an unknown or empty
// severity still gets a complete row.
QWidget *issueRow(const CvQualityIssue &issue)
{
    kit::Icon icon = kit::icons::lightbulb;
    // A function rather than a QColor: the theme is read when the colour is asked for, not when
    // the row is made.
    std::function<QColor()> color = [] { return kit::currentTheme().scheme.primary; };
    QString label = text::tx("Conseil", "Tip");
    if (issue.severity == QLatin1String("error")) {
        icon = kit::icons::error;
        color = [] { return kit::currentTheme().scheme.error; };
        label = text::tx("Important", "Important");
    } else if (issue.severity == QLatin1String("warning")) {
        icon = kit::icons::warning;
        color = [] { return kit::currentTheme().status.warning.foreground; };
        label = text::tx("À corriger", "To fix");
    }
    auto *glyph = new kit::IconGlyph(icon, 20, std::move(color));
    auto *message = kit::styledLabel(issue.message, &kit::TextStyles::bodyMedium);
    message->setObjectName(QStringLiteral("cvIssueMessage"));
    auto *severity = kit::styledLabel(label, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    severity->setObjectName(QStringLiteral("cvIssueSeverity"));
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("cvIssue"));
    using namespace kit::layout;
    // Aligned to the top, the icon stays level with the start of the message when the text beside
    // it is taller.
    Row{Align{glyph, Qt::AlignTop}, Grow{Column{message, severity}.spacing(2).build(), 1}}.spacing(Gap::item).attachTo(row);
    return row;
}

QWidget *qualityPage(const CvQualityReport &report)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cvQualityContent"));
    auto *column = kit::layout::Column{}.spacing(0).padding({16, 16, 16, 16}).attachTo(content);
    auto *heading = kit::styledLabel(text::tx("Indicateurs", "Indicators"), &kit::TextStyles::titleMedium);
    kit::markHeading(heading);
    column->addWidget(heading);
    column->addSpacing(8);
    // The order here is the order on the page, and a further score needs just one more pair.
    const std::pair<QString, int> scores[] = {{text::tx("Complétude", "Completeness"), report.completeness},
                                              {text::tx("Clarté", "Clarity"), report.clarity},
                                              {text::tx("Lisibilité ATS", "ATS readability"), report.atsReadability}};
    for (const auto &[label, score] : scores) {
        column->addWidget(scoreRow(label, score));
        column->addSpacing(8);
    }
    column->addSpacing(12);
    auto *issuesHeading = kit::styledLabel(text::tx("Points d'attention", "Points to check"), &kit::TextStyles::titleMedium);
    kit::markHeading(issuesHeading);
    column->addWidget(issuesHeading);
    column->addSpacing(8);
    // Without issues this line stands under the heading, and the loop below has no row to add.
    if (report.issues.empty()) {
        auto *none = kit::styledLabel(text::tx("Aucun point d'attention détecté.", "No issue detected."), &kit::TextStyles::bodyMedium);
        none->setObjectName(QStringLiteral("cvNoIssue"));
        column->addWidget(none);
    }
    kit::eachRow(column, report.issues, [&](const CvQualityIssue &issue, int) {
        column->addWidget(issueRow(issue));
        column->addSpacing(8);
    });
    column->addSpacing(16);
    auto *disclaimer = kit::styledLabel(report.disclaimer, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
    disclaimer->setObjectName(QStringLiteral("cvQualityDisclaimer"));
    disclaimer->setVisible(!report.disclaimer.isEmpty());
    column->addWidget(disclaimer);
    // Takes the spare height, so the rows stay together at the top of a tall tab.
    column->addStretch();
    return kit::scrollArea(content);
}

} // namespace

CvPreviewTab::CvPreviewTab(cells::Container &container, QString documentId, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CvPreviewTab"));
    // The first function makes the widget and .update refills that same one, which is why the
    // static_cast to PreviewText holds. If the builder ever returns another type, both must
    // change.
    view_ = new kit::AsyncView(
        container, cvPreviewProvider(documentId),
        [](const QString &markdown) -> QWidget * {
            auto *preview = new PreviewText;
            preview->show(markdown);
            return preview;
        },
        {.update = [](QWidget *shown, const QString &markdown) { static_cast<PreviewText *>(shown)->show(markdown); }});
    kit::layout::Column{view_}.attachTo(this);
}

CvQualityTab::CvQualityTab(cells::Container &container, QString documentId, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CvQualityTab"));
    // The page has no .update function: qualityPage makes a whole new tree from the report it is
    // given.
    view_ = new kit::AsyncView(container, cvQualityProvider(documentId), qualityPage);
    kit::layout::Column{view_}.attachTo(this);
}

} // namespace tsy::cv
