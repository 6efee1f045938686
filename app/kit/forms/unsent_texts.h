// What the user typed and has not sent yet, kept in memory for the run of the program, so
// that leaving a page, or the engine stopping under it, loses nothing: the page offers the
// text again when it comes back. One text per kind of field and item (the note of a saved
// opportunity, the text of a draft, the subject of a support request, …).
//
//   auto texts = container.read(kit::unsentTextsProvider);
//   kit::keepTypedText(field, texts, {.kind = "tracking.note", .item = [id] { return id; }});
//   if (kit::restoreTypedText(field, *texts, key)) notice->show();
//   texts->sent("tracking.note", id, body);   // once the engine has it
#pragma once

#include "kit/pageparts/display.h"
#include "platform/cells/cells.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QLineEdit;
class QPlainTextEdit;

namespace tsy::kit {

class UnsentTexts {
public:
    // The kept text; none when nothing is kept.
    std::optional<QString> find(const QString &kind, const QString &item) const;
    // Keeps `text`; an empty text (or one of blanks only) forgets.
    void keep(const QString &kind, const QString &item, QString text);
    void forget(const QString &kind, const QString &item);
    // The engine has `sentText`: the kept text goes, unless the user has typed on since
    // (what is kept then is no longer what was sent, and stays).
    void sent(const QString &kind, const QString &item, const QString &sentText);
    // The texts belong to the account that typed them: when another one signs in, they are
    // all forgotten (item ids of two profiles may be the same).
    void setOwner(const QString &accountId);
    bool empty() const { return texts_.empty(); }

private:
    std::map<std::pair<QString, QString>, QString> texts_;
    std::optional<QString> owner_;
};

// The one store of the container, living as long as it.
extern const cells::Provider<std::shared_ptr<UnsentTexts>> unsentTextsProvider;

// Where a field's text is kept: its kind, the item it is for (read when the text changes,
// so a new request that got its id keeps under the id), and what the item already holds
// (a text equal to it is nothing unsent; none: the empty text).
struct UnsentKey {
    QString kind;
    std::function<QString()> item;
    std::function<QString()> saved = {};
};

// Keeps `text` under the key, or forgets what is kept once it is the saved text again.
void keepText(UnsentTexts &store, const UnsentKey &key, const QString &text);

// From now on, every change of the field's text is kept (or forgotten once it is the saved
// text again). The connection lives as long as the field.
void keepTypedText(QPlainTextEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key);
void keepTypedText(QLineEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key);
// Puts a kept text that differs from the saved one into the field; true when it did.
bool restoreTypedText(QPlainTextEdit *field, const UnsentTexts &store, const UnsentKey &key);
bool restoreTypedText(QLineEdit *field, const UnsentTexts &store, const UnsentKey &key);

// The line a form shows when it filled a field back with a text kept from before: what it
// says, and a button that throws the text away (`discard` puts the saved text back). It
// is hidden until `showRestored()`; a discard hides it again.
class RestoredTextNotice : public InfoBanner {
    Q_OBJECT
public:
    RestoredTextNotice(std::function<QString()> text, std::function<void()> discard, QWidget *parent = nullptr);
    void showRestored();
    QPushButton *discardButton() const { return button(); }
};

} // namespace tsy::kit
