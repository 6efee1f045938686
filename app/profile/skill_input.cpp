#include "profile/skill_input.h"

#include "engine_connection/engine_client.h"

#include "kit/a11y/accessibility.h"
#include "kit/forms/unsent_texts.h"
#include "kit/theme/icons.h"
#include "kit/theme/theme.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "profile/profile_api.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStringListModel>

namespace tsy::profile {

SkillInput::SkillInput(cells::Container &container, std::function<void(QString, std::vector<kit::TypedText>)> onAdd,
                       QWidget *parent)
    : QWidget(parent), container_(container), onAdd_(std::move(onAdd)), field_(new QLineEdit(this)),
      model_(new QStringListModel(this)), completer_(new QCompleter(model_, this))
{
    setObjectName(QStringLiteral("skillInput"));
    field_->setObjectName(QStringLiteral("skillField"));
    kit::keepUnsentText(field_);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(field_);
    setFixedWidth(260);
    auto *icon = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
    kit::onThemeChanged(field_, [icon] { icon->setIcon(kit::glyphIcon(kit::icons::add, 18, kit::currentTheme().scheme.onSurfaceVariant)); });
    kit::a11y::showOnlyIcon(field_, icon);

    // The engine has already chosen and ordered what fits: the list is shown as it came.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setMaxVisibleItems(6);
    completer_->popup()->setMaximumHeight(200);
    completer_->popup()->setObjectName(QStringLiteral("skillSuggestions"));
    field_->setCompleter(completer_);
    connect(completer_, qOverload<const QString &>(&QCompleter::activated), this, [this](const QString &name) {
        // After the field took the suggestion's text: the field is emptied once it is added.
        QMetaObject::invokeMethod(this, [this, name] { add(name); }, Qt::QueuedConnection);
    });
    connect(field_, &QLineEdit::textEdited, this, [this](const QString &typed) { ask(typed); });
    connect(field_, &QLineEdit::returnPressed, this, [this] {
        // Enter on a highlighted suggestion adds it through the completer; only once.
        if (completer_->popup()->isVisible() && completer_->popup()->currentIndex().isValid())
            return;
        add(field_->text());
    });
    text::onLanguageChanged(this, [this] {
        field_->setPlaceholderText(text::tx("Ajouter une compétence", "Add a skill"));
        field_->setAccessibleName(field_->placeholderText());
    });
}

QStringList SkillInput::suggestions() const { return model_->stringList(); }

void SkillInput::ask(QString typed)
{
    QPointer<SkillInput> self(this);
    async::spawn(QStringLiteral("suggest skills"), [self, typed]() -> QCoro::Task<> {
        if (!self)
            co_return;
        QStringList names;
        try {
            names = co_await suggestSkills(engine::requireEngineClientForScreen(self->container_), typed);
        } catch (...) {
            // A failed suggestion says nothing and offers nothing.
        }
        // An answer for text the field no longer holds (a slow one for "ja" once "jav" is
        // typed) would offer what no longer fits: it is dropped.
        if (!self || self->field_->text() != typed)
            co_return;
        self->model_->setStringList(names);
        if (names.isEmpty())
            self->completer_->popup()->hide();
        else if (self->field_->hasFocus())
            self->completer_->complete();
    });
}

void SkillInput::add(const QString &name)
{
    const QString trimmed = name.trimmed();
    // Kept until the engine has it, though the field is emptied for the next one.
    const std::vector<kit::TypedText> sends = kit::typedTexts({field_});
    field_->clear();
    kit::keepTexts(*container_.read(kit::unsentTextsProvider), sends);
    model_->setStringList({});
    completer_->popup()->hide();
    if (!trimmed.isEmpty() && onAdd_)
        onAdd_(trimmed, sends);
}

} // namespace tsy::profile
