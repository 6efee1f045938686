#include "kit/forms/unsent_texts.h"

#include "kit/a11y/accessibility.h"
#include "platform/text/text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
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
    texts_[{kind, item}] = std::move(text);
}

void UnsentTexts::forget(const QString &kind, const QString &item) { texts_.erase({kind, item}); }

void UnsentTexts::sent(const QString &kind, const QString &item, const QString &sentText)
{
    const auto it = texts_.find({kind, item});
    if (it != texts_.end() && it->second.trimmed() == sentText.trimmed())
        texts_.erase(it);
}

void UnsentTexts::setOwner(const QString &accountId)
{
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

void keepTypedText(QPlainTextEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key)
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field,
                     [field, store, key] { keepText(*store, key, field->toPlainText()); });
}

void keepTypedText(QLineEdit *field, std::shared_ptr<UnsentTexts> store, UnsentKey key)
{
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

RestoredTextNotice::RestoredTextNotice(std::function<QString()> text, std::function<void()> discard, QWidget *parent)
    : InfoBanner(InfoTone{}, {}, parent)
{
    setObjectName(QStringLiteral("restoredTextNotice"));
    // A status line: read out when it appears.
    a11y::setKind(this, a11y::Kind::notification);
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
    hide();
}

void RestoredTextNotice::showRestored() { show(); }

} // namespace tsy::kit
