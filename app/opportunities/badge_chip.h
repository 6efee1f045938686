// A badge or provenance code ("verified", "deadline_soon", "inferred", …) as a pill in the
// colours of its status tone, with an icon and its label; a code outside the vocabulary
// shows itself in the neutral tone. Announced to screen readers by its label.
#pragma once

#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QWidget>

class QPainter;

namespace tsy::opportunities {

enum class BadgeTone { success, warning, danger, info, neutral, accent };

QString badgeLabel(const text::AppLocalizations &l, const QString &code);
BadgeTone badgeTone(const QString &code);
kit::Icon badgeIcon(const QString &code);
kit::StatusPair toneColors(BadgeTone tone);

class BadgeChip : public QWidget {
    Q_OBJECT
public:
    explicit BadgeChip(const QString &code, bool compact = true, QWidget *parent = nullptr);

    QString code() const { return code_; }
    QString label() const { return label_; }
    BadgeTone tone() const { return badgeTone(code_); }
    bool compact() const { return compact_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The pill of a badge, for a widget that paints several of them itself (the cards): the
    // size it takes with its label, and the pill drawn into `rect`.
    static QSize sizeFor(const QString &code, const QString &label, bool compact);
    static void paint(QPainter &painter, const QRect &rect, const QString &code, const QString &label, bool compact,
                      bool mirrored);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString code_;
    bool compact_;
    QString label_;
    mutable QSize hint_;
};

} // namespace tsy::opportunities
