// Labels that come from the engine or the user, put on actions, buttons and tabs.
#pragma once

#include <QString>

namespace tsy::kit {

// The label with every "&" doubled, so "Grants & funding" shows its "&" and gets no
// accelerator key; cut and isolated as a label's engine text is (text::labelText).
QString actionText(const QString &label);

} // namespace tsy::kit
