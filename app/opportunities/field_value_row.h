// An extracted value with where it came from: the value as selectable plain text with a
// compact chip of its provenance, and below it, when the engine kept one, the listing's
// own words that support it in a quote box.
#pragma once

#include "opportunities/opportunity_detail_api.h"

#include <QWidget>

class QLabel;

namespace tsy::opportunities {

class BadgeChip;

class FieldValueRow : public QWidget {
    Q_OBJECT
public:
    FieldValueRow(const QString &value, const FieldValue *field, QWidget *parent = nullptr);
    QLabel *valueLabel() const { return value_; }
    BadgeChip *provenanceChip() const { return provenance_; }
    QLabel *excerptLabel() const { return excerpt_; } // null without an excerpt

private:
    QLabel *value_;
    BadgeChip *provenance_ = nullptr;
    QLabel *excerpt_ = nullptr;
};

} // namespace tsy::opportunities
