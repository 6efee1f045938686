/*
 * Stacks widgets into kit columns and makes a validator that compares one field's text with
 * another's.
 */
#include "accounts/account_forms.h"

#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "platform/text/text.h"

#include <QWidget>

namespace tsy::accounts {

QWidget *formColumn(std::initializer_list<QWidget *> widgets)
{
    // Created without a parent, so the caller has to place it or own it.
    auto *form = new QWidget;
    auto *layout = kit::layout::Column{}.spacing(kit::layout::Gap::field).attachTo(form);
    for (auto *w : widgets)
        layout->addWidget(w);
    return form;
}

void fillAuthPage(QWidget *page, kit::AuthLayout *layout)
{
    kit::layout::Column{layout}.attachTo(page);
}

kit::Validator matchesField(kit::PasswordField *other)
{
    // Reads the other field on each call, not when the validator is made, so a later edit there
    // counts; `other` must outlive the validator.
    return [other](const QString &t) -> std::optional<QString> {
        if (t != other->text())
            return text::tx("Les mots de passe ne correspondent pas", "Passwords do not match");
        return std::nullopt;
    };
}

} // namespace tsy::accounts
