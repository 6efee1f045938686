/*
 * Builds a comparison key: white space is tidied, characters are decomposed, their marks dropped
 * and case folded last.
 */
#include "kit/format/folded.h"

namespace tsy::kit {

QString folded(const QString &text)
{
    // Decomposing turns "é" into "e" plus a combining accent, which the loop can then drop.
    const QString decomposed = text.simplified().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing && c.category() != QChar::Mark_SpacingCombining
            && c.category() != QChar::Mark_Enclosing)
            out.append(c);
    return out.toCaseFolded();
}

} // namespace tsy::kit
