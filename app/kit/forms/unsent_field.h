// How one of the kit's fields keeps what is typed into it and not sent (kit/forms/unsent_texts.h).
#pragma once

#include <QString>

#include <optional>

namespace tsy::kit {

// How a kit field keeps its text. `name` is the field's part of the key (empty: the field's
// object name, else its input's, else its accessible name); `item` overrides the item found
// on the way up; `kept` false leaves the text in the widget alone, for what must never be
// kept in memory beyond it (passwords, API keys, pairing, 2FA, recovery or invitation codes).
struct UnsentField {
    QString name = {};
    std::optional<QString> item = {};
    bool kept = true;
};
inline const UnsentField notKept{.kept = false};

// A kept field's text at one moment (kit::typedTexts), for `ScreenAction::sends`.
struct TypedText {
    QString kind;
    QString item;
    QString text;
};

} // namespace tsy::kit
