// Labels that come from the engine or the user, put on actions, buttons and tabs.
#pragma once

#include <QString>

namespace tsy::kit {

// The label with every "&" doubled, so "Grants & funding" shows its "&" and gets no
// accelerator key; cut and isolated as a label's engine text is (text::labelText).
QString actionText(const QString &label);

// An engine text as an entry of a drop-down list: on one line, cut and isolated as a label's
// engine text is. A list lays out every entry when it opens, and one entry as long as a page
// would make it as wide as the screen.
QString entryText(const QString &text);

} // namespace tsy::kit
