/*
 * Lets the user tick kinds of data and has the engine erase them after a typed confirmation. The
 * list of chosen kinds is the single source of truth: a tick changes the list, and the boxes and
 * the button are then redrawn from it. The erasure runs as a coroutine that asks first, takes a
 * copy of the list and passes the request to the screen action runner. Success empties the list
 * and tells the owner, while a failure leaves the ticks in place for another try.
 */
#include "settings/selective_erasure_section.h"

#include "engine_connection/engine_client.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "settings/privacy_api.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace tsy::settings {

namespace {
}

// Creates the body before delegating, because the card base needs it at its own construction and
// the second constructor needs the same pointer to fill it afterwards.
SelectiveErasureSection::SelectiveErasureSection(cells::Container &container, std::function<void()> onErased,
                                                 QWidget *parent)
    : SelectiveErasureSection(container, std::move(onErased), new QWidget, parent)
{
}

// A card made without a title has no header: the title is set in the active language below.
SelectiveErasureSection::SelectiveErasureSection(cells::Container &container, std::function<void()> onErased,
                                                 QWidget *body, QWidget *parent)
    : kit::SectionCard({.title = QStringLiteral(" "), .child = body}, parent), container_(container),
      onErased_(std::move(onErased))
{
    setObjectName(QStringLiteral("selectiveErasure"));
    using namespace kit::layout;
    auto *boxes = Column{}.spacing(Gap::item).build();
    for (const auto &kind : erasureKinds()) {
        auto *box = new QCheckBox;
        const QString key = QString::fromLatin1(kind.kind);
        box->setObjectName(QStringLiteral("erase:") + key);
        // This fires on every change of the box, by the user or by code, which is why showChosen()
        // blocks signals when it sets the boxes.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) { setKindChosen(key, on); });
        boxes->addWidget(box);
        // Appended in the order of erasureKinds(); the language handler below relies on that to
        // match box and text by index.
        boxes_.emplace_back(key, box);
    }
    erase_ = kit::makeButton(kit::ButtonWeight::secondary);
    erase_->setObjectName(QStringLiteral("eraseSelection"));
    kit::themedStyleSheet(erase_, [](const kit::Theme &t) {
        return QStringLiteral("QPushButton { color: %1; border-color: %1; } QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(t.scheme.error.name(), t.scheme.outline.name());
    });
    kit::onThemeChanged(erase_, [this] {
        const auto &scheme = kit::currentTheme().scheme;
        // The glyph is given its colour when it is made, so the icon has to be made again whenever
        // the theme changes.
        erase_->setIcon(kit::glyphIcon(kit::icons::remove, 18, scheme.error));
        // Fusion outlines a box in the window colour darkened: on the dark theme's cards that
        // outline vanished. Lighter here, it comes out as the theme's outline colour.
        for (auto &entry : boxes_) {
            QPalette palette = entry.second->palette();
            palette.setColor(QPalette::Window, scheme.outline.lighter(140));
            entry.second->setPalette(palette);
        }
    });
    connect(erase_, &QPushButton::clicked, this, &SelectiveErasureSection::eraseSelectedData);
    Column{boxes, Align{erase_, Qt::AlignLeft}}.spacing(Gap::section).attachTo(body);

    text::onLanguageChanged(this, [this] {
        setTitle(text::tx("Effacement sélectif", "Selective erasure"));
        setSubtitle(text::tx("Choisissez précisément ce que vous voulez supprimer. Votre compte et vos candidatures "
                             "sont conservés.",
                             "Choose exactly what you want to delete. Your account and applications are kept."));
        // Box i belongs to kind i, so both lists must keep the same order and length.
        for (std::size_t i = 0; i < boxes_.size(); ++i)
            boxes_[i].second->setText(text::tx(erasureKinds()[i].fr, erasureKinds()[i].en));
        erase_->setText(text::tx("Effacer la sélection", "Erase selection"));
    });
    // Nothing is chosen yet, so this starts the button disabled.
    showChosen();
}

// Compares with the engine's key for the kind, not with the translated text of the box; an unknown
// key gives null.
QCheckBox *SelectiveErasureSection::kindBox(const QString &kind) const
{
    for (const auto &[k, box] : boxes_)
        if (k == kind)
            return box;
    return nullptr;
}

void SelectiveErasureSection::setKindChosen(const QString &kind, bool chosen)
{
    // Removing before adding keeps a kind in the list at most once, even when it is chosen twice
    // in a row.
    chosen_.removeAll(kind);
    if (chosen)
        chosen_.append(kind);
    showChosen();
}

// Copies the chosen list onto the boxes and the button. Call it after every change to the list,
// since nothing else brings the two back in step.
void SelectiveErasureSection::showChosen()
{
    for (const auto &[kind, box] : boxes_) {
        // Without the blocker, setChecked() would emit toggled, which leads back through
        // setKindChosen() into this method while the loop is still running.
        const QSignalBlocker blocker(box);
        box->setChecked(chosen_.contains(kind));
    }
    // While the erasure runs, the action runner holds the button and gives it back.
    if (!kit::screenActionRunning(erase_))
        erase_->setEnabled(!chosen_.isEmpty());
}

void SelectiveErasureSection::eraseSelectedData()
{
    // The method is public, so it can be called while the button is disabled; an empty choice then
    // ends here without a dialog.
    if (chosen_.isEmpty())
        return;
    // The coroutine can outlive the section, for instance when the tab is closed while the dialog
    // waits. The QPointer turns null at that point, and each later step checks it before use.
    QPointer<SelectiveErasureSection> self(this);
    async::spawn(QStringLiteral("erase selected data"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const bool confirmed = co_await kit::confirmAction(
            self, text::tx("Effacement sélectif", "Selective erasure"),
            text::tx("Les données sélectionnées seront supprimées définitivement de cet ordinateur. Saisissez ERASE pour "
                     "confirmer.",
                     "The selected data will be permanently deleted from this computer. Type ERASE to confirm."),
            text::tx("Supprimer", "Delete"), {.destructive = true, .requiredWord = QStringLiteral("ERASE")});
        // Checked again because the section may have been destroyed during the wait for the
        // dialog.
        if (!confirmed || !self)
            co_return;
        // The request below uses only this pointer and the copied kinds, so it never touches the
        // section. The container itself must outlive the action. Ticks changed after this point do
        // not alter what is erased.
        cells::Container *container = &self->container_;
        const QStringList kinds = self->chosen_;
        kit::ScreenAction action{.what = QStringLiteral("erase selected data"), .buttons = {self->erase_},
                                 .snackbarHost = self};
        action.successText = [] { return text::tx("Données effacées", "Data erased"); };
        // The button follows the ticks again once the erasure ends, however it ends.
        action.always = [self] {
            if (self)
                self->showChosen();
        };
        action.onSuccess = [self] {
            if (!self)
                return;
            // The list is cleared before the owner is told, so a callback that looks at the
            // section already finds nothing chosen.
            self->chosen_.clear();
            self->showChosen();
            if (self->onErased_)
                self->onErased_();
        };
        // The client in force now, not the one of when the tab was built.
        kit::runScreenAction(self->erase_, *container, std::move(action), [container, kinds]() {
            return api::eraseSelectedData(engine::requireEngineClientForScreen(*container), kinds);
        });
    });
}

} // namespace tsy::settings
