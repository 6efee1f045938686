// The pieces the account forms share: their fields stacked at the form's spacing, and the
// check of a confirmation field against the password it repeats.
#pragma once

#include "kit/forms/form_field.h"

#include <initializer_list>

class QWidget;

namespace tsy::kit {
class AuthLayout;
class PasswordField;
} // namespace tsy::kit

namespace tsy::accounts {

// A widget holding `widgets` one under the other, a field's gap apart.
QWidget *formColumn(std::initializer_list<QWidget *> widgets);
// Fills `page` with `layout`, the frame of the screens shown before a profile is open.
void fillAuthPage(QWidget *page, kit::AuthLayout *layout);
// Refuses a text other than `other`'s.
kit::Validator matchesField(kit::PasswordField *other);

} // namespace tsy::accounts
