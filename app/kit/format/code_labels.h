// A table of the engine's codes with their French and English labels.
#pragma once

#include "platform/text/text.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>

namespace tsy::kit {

struct CodeLabel {
    const char *code;
    const char *fr;
    const char *en;
};

// The table's codes, in its order.
template <class Table>
QStringList codeLabelCodes(const Table &table)
{
    QStringList codes;
    for (const CodeLabel &label : table)
        codes << QString::fromLatin1(label.code);
    return codes;
}

// The entry of `code`, or null.
template <class Table>
const CodeLabel *findCodeLabel(const Table &table, const QString &code)
{
    for (const CodeLabel &label : table)
        if (code == QLatin1String(label.code))
            return &label;
    return nullptr;
}

// The label of `code` in the current language; the code itself when the table lacks it.
template <class Table>
QString codeLabelOr(const text::AppLocalizations &l, const Table &table, const QString &code)
{
    const CodeLabel *label = findCodeLabel(table, code);
    return label ? l.pick(label->fr, label->en) : code;
}

} // namespace tsy::kit
