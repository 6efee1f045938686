// A long engine text shown on a few lines, with "Show more" when it does not fit. Expanded,
// the whole text is shown in a read-only text view that lays out only what is in sight and
// grows to at most `maxExpandedLines` lines before it scrolls: a description of a hundred
// thousand characters neither blocks the window nor makes its page several screens high.
#pragma once

#include "kit/theme/styled.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace tsy::kit {

class ClampedText;

class ExpandableText : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Three lines, as a notification's body: the kit's default for an engine text that may
        // be long and must be readable whole.
        int maxLines = 3;
        int maxExpandedLines = 24;
        TextStyle style = &TextStyles::bodyMedium;
        SchemeRole role = &ColorScheme::onSurface;
    };
    explicit ExpandableText(const QString &text, QWidget *parent = nullptr);
    ExpandableText(const QString &text, Options options, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // "Show more" / "Show less"; shown only while the text does not fit on its lines.
    QPushButton *toggle() const { return toggle_; }
    ClampedText *clamped() const { return clamped_; }
    // The whole text's view, made on the first expansion (null before).
    QPlainTextEdit *fullView() const { return full_; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyToggleText();
    void updateToggle();
    void fitFullView();

    QString text_;
    Options options_;
    bool expanded_ = false;
    ClampedText *clamped_;
    QPlainTextEdit *full_ = nullptr;
    QPushButton *toggle_;
};

} // namespace tsy::kit
