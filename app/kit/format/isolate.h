// Engine text set into a line that the application composes (a subtitle "body · date", a
// "label: value") is isolated from its neighbours for the bidirectional algorithm: a
// right-to-left override or an unbalanced embedding in the engine's text then reorders only
// that text, never the dates, counts and words of ours beside it.
#pragma once

#include "platform/text/text.h"

#include <QString>
#include <QStringList>

namespace tsy::kit {

// `text` between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE (text::isolate).
using text::isolate;

// The parts, each isolated, joined by `separator` (" · " by default); a part alone is returned
// as it is.
QString joinLine(const QStringList &parts, const QString &separator = QStringLiteral(" · "));

// A line as a name for screen readers: without the isolate marks, which steer the layout only
// and would be spelt out or break a reader's matching of the words.
QString spokenText(const QString &text);

} // namespace tsy::kit
