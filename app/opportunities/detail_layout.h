// Small layout helpers the detail's columns share: a column of rows and adding to it.
#pragma once

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace tsy::opportunities::detaillayout {

// A widget whose layout is a column of rows `spacing` apart, without margins.
inline QWidget *column(QWidget *parent, int spacing)
{
    auto *w = new QWidget(parent);
    auto *box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(spacing);
    return w;
}

inline void add(QWidget *into, QWidget *child) { static_cast<QVBoxLayout *>(into->layout())->addWidget(child); }
inline void add(QWidget *into, QLayout *child) { static_cast<QVBoxLayout *>(into->layout())->addLayout(child); }

} // namespace tsy::opportunities::detaillayout
