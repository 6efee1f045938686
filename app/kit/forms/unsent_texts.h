// What the user typed and has not sent yet, kept in memory for the run of the program, so
// that leaving a page, the engine restarting under it or a failed send loses nothing: the
// page offers the text again when it comes back. One text per kind of field and item (the
// note of a saved opportunity, the text of a draft, the subject of a support request, …).
// Nothing of it is ever written to disk or to a log.
//
// The kit's fields (TextField, MultiLineField) keep their text by default. Their key is made
// when the field is first shown: the route of the page it is on (set by registerScreen), the
// windows between (a dialog's object name), the item (the nearest `setUnsentItem`, else the
// route's :id) and the field's name (its object name). A field that must not be kept (a
// password, an API key, a code) says so with `kit::notKept`; a password field never is.
//
//   auto *note = new kit::MultiLineField(label, 2, 5);   note->setObjectName("workspaceNote");
//   kit::runScreenAction(this, container, {.what = "add a note", .sends = kit::typedTexts({note})}, task);
//
// A screen that keeps a text in its own way uses the store directly:
//
//   auto texts = container.read(kit::unsentTextsProvider);
//   kit::keepTypedText(field, texts, {.kind = "tracking.note", .item = [id] { return id; }});
//   if (kit::restoreTypedText(field, *texts, key)) notice->show();
//   texts->sent("tracking.note", id, body);   // once the engine has it
#pragma once

#include "kit/forms/unsent_field.h"
#include "kit/widgets/display.h"
#include "platform/cells/cells.h"

#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace tsy::kit {

class UnsentTexts : public QObject {
    Q_OBJECT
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
    std::size_t size() const { return texts_.size(); }

Q_SIGNALS:
    // The engine has `text` for the field of `kind` and `item` (whether or not it was kept):
    // the fields of that key take it as what their item holds.
    void textSent(const QString &kind, const QString &item, const QString &text);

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

// Marks a field whose text its screen keeps itself under `key` (keepTypedText does), for
// keptTextFields.
void markKeptByScreen(QWidget *field, const UnsentKey &key);

// From now on, every change of the field's text is kept (or forgotten once it is the saved
// text again). The connection lives as long as the field.
void keepTypedText(QPlainTextEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key);
void keepTypedText(QLineEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key);
// Puts a kept text that differs from the saved one into the field; true when it did.
bool restoreTypedText(QPlainTextEdit *field, const UnsentTexts &store, const UnsentKey &key);
bool restoreTypedText(QLineEdit *field, const UnsentTexts &store, const UnsentKey &key);

// The route's part of the keys of every field under `page` (a registered screen gets its own
// pattern and :id), and the store they keep in. Tests give it to a widget they show alone.
void setUnsentScope(QWidget *page, cells::Container &container, const QString &screen, const QString &item = {});
// The item the fields under `widget` are for (a card or dialog of one record).
void setUnsentItem(QWidget *widget, const QString &item);

class RestoredTextNotice;

// Keeps what is typed into a field that the kit's parts did not make, from its first showing
// on; a kept text is put back then, with the kit's notice just above the field in its
// layout. Its Discard puts back what the field held when shown.
void keepUnsentText(QLineEdit *field, UnsentField how = {});
void keepUnsentText(QPlainTextEdit *field, UnsentField how = {});
// Marks a field whose text is never kept, so a test over every page knows it was meant.
void neverKeepText(QWidget *field);
// Puts what the item holds into a field: it is the text nothing is unsent against, and no
// typing. A kept text typed over it stays in the field. For the fills of a field that may be
// shown already (an answer that comes, or is read again).
void setSavedText(QLineEdit *field, const QString &text);
void setSavedText(QPlainTextEdit *field, const QString &text);

// The inputs under `root` (itself included) whose typed text is kept: by the kit ("tsyUnsent"
// is "kept", "tsyUnsentKey" their kind and item once shown) or by the screen itself. Those
// never kept say "never".
std::vector<QWidget *> keptTextFields(const QWidget *root);

// The texts of kept fields at one moment, to be forgotten once the action that sends them
// succeeds (`ScreenAction::sends`): taken when the action starts, so typing on meanwhile stays.
// Of every kept field under each of `roots` (a field, a form, a dialog).
std::vector<TypedText> typedTexts(std::initializer_list<const QWidget *> roots);
// The engine has them.
void textsSent(UnsentTexts &store, const std::vector<TypedText> &texts);
// Forgets what the kept fields under `root` hold, thrown away on purpose (a version put back
// over them).
void forgetTypedTexts(const QWidget *root);
// Keeps them, for a field emptied as its text goes (so that the next can be typed meanwhile):
// until the engine has it, a rebuilt page offers it again.
void keepTexts(UnsentTexts &store, const std::vector<TypedText> &texts);

namespace detail {
// The kit's fields: where their notice goes and the name they fall back on.
struct KeptFieldParts {
    std::function<void(QWidget *notice)> placeNotice;
    std::function<QString()> name;
    const QWidget *frame = nullptr; // part of the field, not of the way to it
};
void keepUnsentText(QLineEdit *field, UnsentField how, KeptFieldParts parts);
void keepUnsentText(QPlainTextEdit *field, UnsentField how, KeptFieldParts parts);
} // namespace detail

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
