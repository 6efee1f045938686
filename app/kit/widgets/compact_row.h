// A dense row of a card (the dashboard's cards, the tracking calendar and drafts): a leading
// widget (an icon, a badge), a title on one line cut with an ellipsis, and a subtitle under it.
// With an action, the row is a button: a press, Enter or Space runs it.
#pragma once

#include <QFrame>

#include <functional>

namespace tsy::kit {

class ClampedText;

class CompactRow : public QFrame {
    Q_OBJECT
public:
    CompactRow(QWidget *leading, const QString &title, const QString &subtitle, std::function<void()> onClick = {},
               QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QWidget *leading() const { return leading_; }
    bool clickable() const { return bool(onClick_); }
    void click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateName();
    QWidget *leading_;
    ClampedText *title_;
    ClampedText *subtitle_;
    std::function<void()> onClick_;
};

} // namespace tsy::kit
