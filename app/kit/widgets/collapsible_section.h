// A titled section whose content folds away: a header button with a turning arrow, and
// the content below it, shown only while expanded. Screen readers see the header as a
// button whose state says whether the section is expanded.
#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace tsy::kit {

class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleSection(const QString &title = {}, bool expanded = false, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // The section takes `content` (replacing and deleting the previous one).
    void setContent(QWidget *content);
    QWidget *content() const { return content_; }
    QToolButton *header() const { return header_; }

    bool isExpanded() const;
    void setExpanded(bool expanded);

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void applyExpanded();

    QToolButton *header_;
    QVBoxLayout *column_;
    QWidget *content_ = nullptr;
};

} // namespace tsy::kit
