// Small display parts: status rows, banners, notices, charts, labelled rows and values.
#pragma once

#include "kit/theme/icons.h"

#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <utility>

class QLabel;
class QMenu;

namespace tsy::kit {

// A dense row for the status of an external service; the icon and its colour follow
// the status code ("ok", "unknown", "config_missing", "internet_unavailable", …).
class StatusTile : public QWidget {
    Q_OBJECT
public:
    StatusTile(const QString &title, const QString &statusCode, const QString &subtitle, QWidget *trailing = nullptr,
               QWidget *parent = nullptr);
    IconGlyph *iconGlyph() const { return icon_; }

    // The icon and colour of a status code (the colour read from the current theme).
    static Icon iconFor(const QString &statusCode);
    static QColor colorFor(const QString &statusCode);

private:
    IconGlyph *icon_;
};

// A small muted icon and a small muted text, only as wide as its content.
class IconLabel : public QWidget {
    Q_OBJECT
public:
    IconLabel(Icon icon, const QString &text, QWidget *parent = nullptr);
    QLabel *label() const { return label_; }

private:
    QLabel *label_;
};

// A rounded box on a tinted surface: an icon (primary by default) and a text; or, in the
// info tone, the info colours of the status palette with the info icon. A button can be
// added at its end (e.g. "Retry").
class InfoBanner : public QFrame {
    Q_OBJECT
public:
    struct InfoTone {};
    InfoBanner(Icon icon, const QString &text, SchemeRole iconRole = &ColorScheme::primary, QWidget *parent = nullptr);
    InfoBanner(InfoTone, const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;
    // A text button at the end of the banner; the caller sets its label and what it does.
    QPushButton *addButton();
    QPushButton *button() const { return button_; }

private:
    QLabel *label_;
    QPushButton *button_ = nullptr;
};

// A rounded box in the error-container colour with the error icon and a text,
// announced to screen readers whenever it is shown.
class WarningNotice : public QFrame {
    Q_OBJECT
public:
    explicit WarningNotice(const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *label_;
};

struct BarRow {
    QString label;
    qint64 value = 0;
};

// A title, a subtitle and one bar per row filled to value ÷ max(1, largest value);
// a negative value draws an empty bar. With no rows it shows nothing and takes no space.
class BarChart : public QWidget {
    Q_OBJECT
public:
    BarChart(const QString &title, const QString &subtitle, QList<BarRow> rows, QWidget *parent = nullptr);
    // The filled share (0 to 1) of each row, in order.
    QList<double> fractions() const;
    static QList<double> fractionsOf(const QList<BarRow> &rows);

private:
    QList<BarRow> rows_;
};

// A label in a 180 px column, then the field filling the rest.
class LabelledRow : public QWidget {
    Q_OBJECT
public:
    LabelledRow(const QString &label, QWidget *field, QWidget *parent = nullptr);
    QLabel *label() const { return label_; }

private:
    QLabel *label_;
};

// A text button with an add icon; it opens a menu of the options not yet chosen,
// in the options' order; picking one calls onSelected with its key.
class AddFromMenuButton : public QPushButton {
    Q_OBJECT
public:
    using Options = QList<std::pair<QString, QString>>; // key, label
    AddFromMenuButton(const QString &label, Options options, QStringList chosen,
                      std::function<void(const QString &)> onSelected, QWidget *parent = nullptr);
    void setOptions(Options options);
    void setChosen(QStringList chosen);
    QMenu *optionsMenu() const { return menu_; }

private:
    void rebuildMenu();
    Options options_;
    QStringList chosen_;
    std::function<void(const QString &)> onSelected_;
    QMenu *menu_;
};

// A rounded tinted box: a label and under it the value as selectable text.
class LabelledValue : public QFrame {
    Q_OBJECT
public:
    LabelledValue(const QString &label, const QString &value, QWidget *parent = nullptr);
    void setValue(const QString &value);
    QLabel *valueLabel() const { return value_; }

private:
    QLabel *value_;
};

} // namespace tsy::kit
