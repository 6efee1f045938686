// A badge or provenance code ("verified", "deadline_soon", "inferred", …) as a pill in the
// colours of its status tone, with an icon and its label; a code outside the vocabulary
// shows itself in the neutral tone. Announced to screen readers by its label.
#pragma once

#include "kit/pageparts/icons.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString code_;
    bool compact_;
    QString label_;
    mutable QSize hint_;
};

} // namespace tsy::opportunities
