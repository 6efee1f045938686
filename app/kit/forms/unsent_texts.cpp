/*
 * Keeps typed text that is not sent yet in a map from kind and item to text, and puts it back when
 * its field is shown again. A TypedTextKeeper sits under each input given to keepUnsentText() with
 * keeping on; at a showing it climbs the parents to the page's UnsentScope, makes its key, notes
 * the saved text and restores what the store has. From then on edits go to the store, or leave it
 * once they equal the saved text. Sending goes through typedTexts() at the start and textsSent()
 * at the end, whose signal tells the keepers their new saved text. Comparisons ignore blanks at
 * both ends.
 */
#include "kit/forms/unsent_texts.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>

namespace tsy::kit {

std::optional<QString> UnsentTexts::find(const QString &kind, const QString &item) const
{
    const auto it = texts_.find({kind, item});
    if (it == texts_.end())
        return std::nullopt;
    return it->second;
}

void UnsentTexts::keep(const QString &kind, const QString &item, QString text)
{
    if (text.trimmed().isEmpty()) {
        forget(kind, item);
        return;
    }
    // Trimming serves the test alone: the text is stored with its blanks as typed.
    texts_[{kind, item}] = std::move(text);
}

void UnsentTexts::forget(const QString &kind, const QString &item) { texts_.erase({kind, item}); }

void UnsentTexts::sent(const QString &kind, const QString &item, const QString &sentText)
{
    // With "Hello " kept, sending "Hello" erases it; had the user typed on to "Hello you", that
    // would stay. The signal below goes out in both cases.
    const auto it = texts_.find({kind, item});
    if (it != texts_.end() && it->second.trimmed() == sentText.trimmed())
        texts_.erase(it);
    Q_EMIT textSent(kind, item, sentText);
}

void UnsentTexts::setOwner(const QString &accountId)
{
    // While no owner has been set, what is already kept passes to the first account given. The
    // same account coming back keeps its texts too.
    if (owner_ && *owner_ != accountId)
        texts_.clear();
    owner_ = accountId;
}

const cells::Provider<std::shared_ptr<UnsentTexts>> unsentTextsProvider{
    "unsentTexts", [](cells::Ref) { return std::make_shared<UnsentTexts>(); }};

void keepText(UnsentTexts &store, const UnsentKey &key, const QString &text)
{
    const QString item = key.item();
    const QString saved = key.saved ? key.saved() : QString();
    // A field emptied over a saved "abc" differs from it and goes to keep(), which forgets blanks:
    // the emptying itself is not kept, and a rebuilt page shows "abc".
    if (text.trimmed() == saved.trimmed())
        store.forget(key.kind, item);
    else
        store.keep(key.kind, item, text);
}

namespace {

// The kept text of the key when it is more than what the item holds.
std::optional<QString> textToRestore(const UnsentTexts &store, const UnsentKey &key)
{
    const auto kept = store.find(key.kind, key.item());
    const QString saved = key.saved ? key.saved() : QString();
    if (!kept || kept->trimmed() == saved.trimmed())
        return std::nullopt;
    return kept;
}

} // namespace

namespace {

constexpr const char *kUnsentProperty = "tsyUnsent";
constexpr const char *kUnsentKeyProperty = "tsyUnsentKey";
constexpr const char *kUnsentItemProperty = "tsyUnsentItem";
const QString kScopeName = QStringLiteral("tsyUnsentScope");
const QString kKeeperName = QStringLiteral("tsyUnsentKeeper");

// Used for the widget property alone; the store looks texts up by the pair. Kind "note" and item
// "7" give "note 7".
QString keyText(const QString &kind, const QString &item) { return kind + QLatin1Char(' ') + item; }

} // namespace

void markKeptByScreen(QWidget *field, const UnsentKey &key)
{
    field->setProperty(kUnsentProperty, QStringLiteral("kept"));
    // The item is read once here, so the property does not follow an id that comes later, while
    // keepText() asks for the item at every change. Such a field has no keeper: keptTextFields()
    // lists it, but typedTexts() and forgetTypedTexts() pass over it.
    field->setProperty(kUnsentKeyProperty, keyText(key.kind, key.item()));
}

void keepTypedText(QPlainTextEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key)
{
    markKeptByScreen(field, key);
    // The lambda holds the shared pointer, so the store lives at least as long as this connection.
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [field, store, key] { keepText(*store, key, field->toPlainText()); });
}

void keepTypedText(QLineEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key)
{
    markKeptByScreen(field, key);
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [store, key](const QString &text) { keepText(*store, key, text); });
}

bool restoreTypedText(QPlainTextEdit *field, const UnsentTexts &store, const UnsentKey &key)
{
    const auto text = textToRestore(store, key);
    if (!text)
        return false;
    field->setPlainText(*text);
    // The caret after the text, where the user stopped typing.
    field->moveCursor(QTextCursor::End);
    return true;
}

bool restoreTypedText(QLineEdit *field, const UnsentTexts &store, const UnsentKey &key)
{
    const auto text = textToRestore(store, key);
    if (!text)
        return false;
    field->setText(*text);
    return true;
}

namespace {

// The route's part of the keys under a page, and the store.
class UnsentScope : public QObject {
public:
    UnsentScope(QWidget *page, cells::Container &container, QString screen, QString item)
        : QObject(page), container(&container), screen(std::move(screen)), item(std::move(item))
    {
        // The class has no Q_OBJECT, so it is found by this name and then cast. No other direct
        // child of a page may bear the name; the same holds for the keeper's name under an input.
        setObjectName(kScopeName);
    }
    // Becomes null when the container goes; resolve() then gives up instead of reading from it.
    QPointer<cells::Container> container;
    QString screen;
    QString item;
};

// Reads and writes the text of one kind of input: `set` as the screen would, `restore` as if
// the user typed it.
struct InputText {
    std::function<QString()> get;
    std::function<void(const QString &)> set;
    std::function<void(const QString &)> restore;
};

// Keeps the text of one input in the store: its key is made at its first showing, when it
// is on its page and holds what its item holds.
class TypedTextKeeper : public QObject {
public:
    TypedTextKeeper(QWidget *input, UnsentField how, InputText text, detail::KeptFieldParts parts)
        : QObject(input), input_(input), how_(std::move(how)), text_(std::move(text)), parts_(std::move(parts))
    {
        setObjectName(kKeeperName);
        input->setProperty(kUnsentProperty, QStringLiteral("kept"));
        input->installEventFilter(this);
    }

    static TypedTextKeeper *of(const QWidget *input)
    {
        return input ? static_cast<TypedTextKeeper *>(input->findChild<QObject *>(kKeeperName, Qt::FindDirectChildrenOnly))
                     : nullptr;
    }

    // The text changed, typed or put there by the screen before the first showing.
    void changed()
    {
        // Without a store there is no key yet: what the screen puts in before that is read by
        // resolve() as the saved text. While filling_ is set, the change comes from the keeper
        // itself and is no typing.
        if (filling_ || !store_)
            return;
        const QString text = text_.get();
        if (text.trimmed() == saved_.trimmed())
            store_->forget(kind_, item_);
        else
            store_->keep(kind_, item_, text);
    }

    // What the item holds came (again): the field shows it, unless a text typed over it is
    // kept, which stays in the field.
    void fillSaved(const QString &text)
    {
        // Updated even when the typed text stays. With "A" saved and "B" kept, an incoming "C"
        // leaves "B" in the field, but later edits are compared with "C" and Discard brings back
        // "C".
        saved_ = text;
        if (store_) {
            const auto kept = store_->find(kind_, item_);
            if (kept && kept->trimmed() != text.trimmed())
                return;
            store_->forget(kind_, item_);
        }
        fill(text);
        if (notice_)
            notice_->hide();
    }

    // The notice's Discard: back to what the item holds, as the user's own edit.
    void discard()
    {
        // The entry is removed by hand, since filling_ makes changed() ignore the write that
        // follows.
        if (store_)
            store_->forget(kind_, item_);
        filling_ = true;
        text_.restore(saved_);
        filling_ = false;
    }

    void forget()
    {
        if (store_)
            store_->forget(kind_, item_);
    }

    std::optional<TypedText> typed() const
    {
        // A field that has no key yet gives nothing, so a form may pass inputs that were never
        // shown.
        if (!store_)
            return std::nullopt;
        return TypedText{kind_, item_, text_.get()};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Once the key is made, later showings change nothing, so a text is restored at most once
        // per keeper. The filter returns false so that the input still gets its event.
        if (watched == input_ && event->type() == QEvent::Show && !store_)
            resolve();
        return false;
    }

private:
    void fill(const QString &text)
    {
        filling_ = true;
        text_.set(text);
        filling_ = false;
    }

    QString fieldName() const
    {
        if (!how_.name.isEmpty())
            return how_.name;
        if (parts_.name) {
            const QString name = parts_.name();
            if (!name.isEmpty())
                return name;
        }
        if (!input_->objectName().isEmpty())
            return input_->objectName();
        return input_->accessibleName();
    }

    void resolve()
    {
        // Everything is worked out in local variables first. store_ is set only when page and name
        // are known, and as long as it is null the keeper stays idle and tries again at the next
        // Show.
        const UnsentScope *scope = nullptr;
        std::optional<QString> item = how_.item;
        const QString name = fieldName();
        // The named parts between the page and the field (a card, an entry, a dialog): fields
        // of one name in two of them are apart.
        QStringList path;
        for (QWidget *w = input_; w; w = w->parentWidget()) {
            // The item given in how_ wins, then the nearest one on the way up, the page's own
            // property included as it is read before the scope test; the scope's item comes last.
            if (!item) {
                const QVariant own = w->property(kUnsentItemProperty);
                if (own.isValid())
                    item = own.toString();
            }
            if (auto *found = w->findChild<QObject *>(kScopeName, Qt::FindDirectChildrenOnly)) {
                scope = static_cast<const UnsentScope *>(found);
                break;
            }
            // The input and its frame are the field itself; its name is added once, at the end of
            // the kind.
            if (w == input_ || w == parts_.frame)
                continue;
            QString part = w->objectName();
            if (part.isEmpty() && w->isWindow())
                part = QString::fromLatin1(w->metaObject()->className());
            // A window without a name counts by its class name, other unnamed widgets not at all.
            // Names starting with "qt_" belong to Qt's own inner widgets, such as a scroll area's
            // viewport.
            if (!part.isEmpty() && part != name && !part.startsWith(QLatin1String("qt_")))
                path.prepend(part);
        }
        // Not on a page yet, or nothing to tell it from its neighbours: tried again when shown again.
        if (!scope || !scope->container || name.isEmpty())
            return;
        kind_ = scope->screen;
        // The path runs from the outside in. A field "body" in a dialog "editDialog" on a page
        // with screen "drafts" gets the kind "drafts#editDialog#body". Renaming any of these
        // widgets therefore changes the key.
        for (const QString &part : path)
            kind_ += QLatin1Char('#') + part;
        kind_ += QLatin1Char('#') + name;
        item_ = item.value_or(scope->item);
        // Must be read before the kept text goes in below, or the unsent text would pass for the
        // saved one and Discard would have nothing to return to.
        saved_ = text_.get();
        store_ = scope->container->read(unsentTextsProvider);
        input_->setProperty(kUnsentKeyProperty, keyText(kind_, item_));
        connect(store_.get(), &UnsentTexts::textSent, this, [this](const QString &kind, const QString &item, const QString &text) {
            if (kind != kind_ || item != item_)
                return;
            // The item holds it now.
            saved_ = text;
            // If the user has typed on, the notice stays, and its Discard now goes back to the
            // text just sent.
            if (notice_ && text_.get().trimmed() == text.trimmed())
                notice_->hide();
        });
        const auto kept = store_->find(kind_, item_);
        if (!kept)
            return;
        // The item has come to hold this text by itself, so there is nothing to restore or
        // announce.
        if (kept->trimmed() == saved_.trimmed()) {
            store_->forget(kind_, item_);
            return;
        }
        filling_ = true;
        text_.restore(*kept);
        filling_ = false;
        // The notice is placed among the page's widgets and may die before or after this keeper,
        // so each refers to the other through a QPointer. Without placeNotice the text is restored
        // silently.
        if (!notice_ && parts_.placeNotice) {
            notice_ = new RestoredTextNotice(
                [] { return text::tx("Le texte que vous n’aviez pas encore envoyé a été rétabli.",
                                     "The text you had not sent yet was restored."); },
                [self = QPointer<TypedTextKeeper>(this)] {
                    if (self)
                        self->discard();
                });
            notice_->setObjectName(QStringLiteral("restoredTextNotice:") + name);
            parts_.placeNotice(notice_);
        }
        if (notice_)
            notice_->showRestored();
    }

    QWidget *input_;
    UnsentField how_;
    InputText text_;
    detail::KeptFieldParts parts_;
    std::shared_ptr<UnsentTexts> store_;
    QString kind_;
    QString item_;
    QString saved_;
    bool filling_ = false;
    QPointer<RestoredTextNotice> notice_;
};

// The box layout under `layout` that holds `widget`, and where.
QBoxLayout *boxHolding(QLayout *layout, const QWidget *widget, int *index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            // Null when the widget sits in a grid, a flow or another layout that is no box; the
            // index is then of no use, and the caller tries again with the parent widget.
            auto *box = qobject_cast<QBoxLayout *>(layout);
            *index = i;
            return box;
        }
        if (QBoxLayout *inner = boxHolding(item->layout(), widget, index))
            return inner;
    }
    return nullptr;
}

detail::KeptFieldParts aboveInLayout(QWidget *field)
{
    return {.placeNotice = [field](QWidget *notice) {
                // Above the field, or above the part that holds it in a layout of another kind
                // (a flow of chips).
                for (QWidget *w = field; w->parentWidget(); w = w->parentWidget()) {
                    int index = -1;
                    if (QBoxLayout *box = boxHolding(w->parentWidget()->layout(), w, &index)) {
                        // Takes the field's own place: at index 2 the notice becomes 2 and the
                        // field moves to 3.
                        box->insertWidget(index, notice);
                        return;
                    }
                    if (w->isWindow())
                        break;
                }
                // No box layout up to the window: the notice becomes a plain child beside the
                // field, placed by no layout.
                notice->setParent(field->parentWidget());
            },
            .name = {},
            .frame = nullptr};
}

InputText textOf(QLineEdit *field)
{
    return {[field] { return field->text(); }, [field](const QString &text) { field->setText(text); },
            // A kept text put back is the user's typing: the screen's own handlers of it see it so.
            [field](const QString &text) {
                field->setText(text);
                // setText() emits textChanged but not textEdited, so the signal is sent by hand.
                Q_EMIT field->textEdited(text);
            }};
}

InputText textOf(QPlainTextEdit *field)
{
    const auto set = [field](const QString &text) {
        field->setPlainText(text);
        field->moveCursor(QTextCursor::End);
    };
    // QPlainTextEdit has no signal for user edits alone; textChanged fires either way, so one
    // function serves both.
    return {[field] { return field->toPlainText(); }, set, set};
}

} // namespace

void setUnsentScope(QWidget *page, cells::Container &container, const QString &screen, const QString &item)
{
    // Deleted at once, not later, so that a lookup by name cannot find the old scope. Keepers that
    // already have their key do not move to the new one.
    delete page->findChild<QObject *>(kScopeName, Qt::FindDirectChildrenOnly);
    new UnsentScope(page, container, screen, item);
}

// Read when a field below makes its key, so it has to be set before that field is first shown.
void setUnsentItem(QWidget *widget, const QString &item) { widget->setProperty(kUnsentItemProperty, item); }

namespace detail {

void keepUnsentText(QLineEdit *field, UnsentField how, KeptFieldParts parts)
{
    if (!how.kept) {
        neverKeepText(field);
        return;
    }
    auto *keeper = new TypedTextKeeper(field, std::move(how), textOf(field), std::move(parts));
    // The keeper is the context of the connection: when neverKeepText() deletes it, the connection
    // goes too, and the lambda cannot run on a dead pointer.
    QObject::connect(field, &QLineEdit::textChanged, keeper, [keeper] { keeper->changed(); });
}

void keepUnsentText(QPlainTextEdit *field, UnsentField how, KeptFieldParts parts)
{
    if (!how.kept) {
        neverKeepText(field);
        return;
    }
    auto *keeper = new TypedTextKeeper(field, std::move(how), textOf(field), std::move(parts));
    QObject::connect(field, &QPlainTextEdit::textChanged, keeper, [keeper] { keeper->changed(); });
}

} // namespace detail

void keepUnsentText(QLineEdit *field, UnsentField how) { detail::keepUnsentText(field, std::move(how), aboveInLayout(field)); }

void keepUnsentText(QPlainTextEdit *field, UnsentField how)
{
    detail::keepUnsentText(field, std::move(how), aboveInLayout(field));
}

void neverKeepText(QWidget *field)
{
    delete TypedTextKeeper::of(field);
    field->setProperty(kUnsentProperty, QStringLiteral("never"));
    field->setProperty(kUnsentKeyProperty, QVariant());
}

void setSavedText(QLineEdit *field, const QString &text)
{
    if (auto *keeper = TypedTextKeeper::of(field))
        keeper->fillSaved(text);
    else
        field->setText(text);
}

void setSavedText(QPlainTextEdit *field, const QString &text)
{
    if (auto *keeper = TypedTextKeeper::of(field))
        keeper->fillSaved(text);
    else
        field->setPlainText(text);
}

std::vector<QWidget *> keptTextFields(const QWidget *root)
{
    std::vector<QWidget *> fields;
    if (!root)
        return fields;
    const auto kept = [](const QWidget *w) { return w->property(kUnsentProperty).toString() == QLatin1String("kept"); };
    if (kept(root))
        fields.push_back(const_cast<QWidget *>(root));
    // findChildren() goes through all levels but leaves out the root, hence the test above.
    for (QWidget *w : root->findChildren<QWidget *>())
        if (kept(w))
            fields.push_back(w);
    return fields;
}

std::vector<TypedText> typedTexts(std::initializer_list<const QWidget *> roots)
{
    std::vector<TypedText> texts;
    for (const QWidget *root : roots)
        for (QWidget *field : keptTextFields(root))
            if (const auto *keeper = TypedTextKeeper::of(field))
                if (auto typed = keeper->typed())
                    texts.push_back(std::move(*typed));
    return texts;
}

void textsSent(UnsentTexts &store, const std::vector<TypedText> &texts)
{
    for (const TypedText &t : texts)
        store.sent(t.kind, t.item, t.text);
}

void forgetTypedTexts(const QWidget *root)
{
    for (QWidget *field : keptTextFields(root))
        if (auto *keeper = TypedTextKeeper::of(field))
            keeper->forget();
}

void keepTexts(UnsentTexts &store, const std::vector<TypedText> &texts)
{
    for (const TypedText &t : texts)
        store.keep(t.kind, t.item, t.text);
}

RestoredTextNotice::RestoredTextNotice(std::function<QString()> text, std::function<void()> discard, QWidget *parent)
    : InfoBanner(InfoTone{}, {}, parent)
{
    setObjectName(QStringLiteral("restoredTextNotice"));
    // A status line: read out when it appears.
    a11y::setKind(this, a11y::Kind::notification);
    // Made before the language callback is set up, because that callback writes to button().
    auto *button = addButton();
    button->setObjectName(QStringLiteral("discardRestoredText"));
    connect(button, &QPushButton::clicked, this, [this, discard] {
        hide();
        if (discard)
            discard();
    });
    text::onLanguageChanged(this, [this, text] {
        setText(text());
        setAccessibleName(text());
        this->button()->setText(text::tx("Abandonner", "Discard"));
        // Said with what it throws away.
        this->button()->setAccessibleDescription(text());
    });
    // Hidden explicitly, so that showing the parent does not show the notice with it.
    hide();
}

void RestoredTextNotice::showRestored() { show(); }

} // namespace tsy::kit
