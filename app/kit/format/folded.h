// Texts compared as a person reads them: "Python", "python " and "PYTHON" are one skill, and
// so are "Gestion de projet" and "gestion de projét".
#pragma once

#include <QString>

namespace tsy::kit {

// `text` without case, accents (any combining mark) or outer and repeated white space.
QString folded(const QString &text);

} // namespace tsy::kit
