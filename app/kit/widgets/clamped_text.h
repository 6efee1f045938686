// Plain text wrapped on at most N lines, the last one cut with an ellipsis when the text
// is longer. Its height follows its width. Painted directly (no rich text, no style
// sheet), so that lists of cards stay cheap to build; screen readers get the whole text.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <array>
#include <functional>

class QTextLayout;
class QTextLine;

namespace tsy::kit {

class ClampedText : public QWidget {
    Q_OBJECT
public:
    // `color` is asked again when the theme changes.
    ClampedText(const QString &text, int maxLines, QFont font, std::function<QColor()> color, QWidget *parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString &text);
    void setFont(const QFont &font);
    int maxLines() const { return maxLines_; }
    // The lines shown at `width`, the last one elided when the text did not fit.
    QStringList shownLines(int width) const;
    // Whether the text was cut at the widget's present width.
    bool isElided() const;

Q_SIGNALS:
    void elidedChanged(bool elided);

public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void noteElided();

    QString text_;
    int maxLines_;
    // The lines of the last few widths asked: layouts ask the height several times for one
    // width, the size hint asks at the natural width and painting at the widget's own.
    struct Lines {
        int width = -1;
        QStringList lines;
        bool elided = false;
    };
    const Lines &linesAt(int width) const;
    void forgetLines();
    QString lastLine(const QTextLayout &layout, const QTextLine &line, qsizetype end, int width, bool cut,
                     bool leftToRight) const;
    mutable std::array<Lines, 4> cached_{};
    mutable std::size_t nextCached_ = 0;
    mutable int naturalWidth_ = -1; // of the text on one line, up to the widest hint
    bool elided_ = false;
    QFont font_;
    std::function<QColor()> colorOf_;
    QColor color_;
};

} // namespace tsy::kit
