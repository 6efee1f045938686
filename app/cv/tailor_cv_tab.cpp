/*
 * Lets the user pick a saved opportunity and asks the engine for a CV tailored to it, then shows
 * what the result covers and a button to open the new CV. A choice in the menu fills selected_,
 * the action's callback sets busy_, and the button's state is derived from these two alone. The
 * result panel is added to the column that buildTargets made, so the targets must have been built
 * before a result can be shown.
 */
#include "cv/tailor_cv_tab.h"

#include "engine_connection/engine_client.h"
#include "kit/format/action_text.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/styled.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::cv {

namespace {

// One chip per requirement, in the order given. They use the action kind but nothing is connected
// to them, so they are taken out of the Tab chain to avoid stops that do nothing.
QWidget *requirementChips(const QStringList &requirements)
{
    auto *box = new QWidget;
    auto *flow = new kit::FlowLayout(box, 8, 8);
    for (const QString &requirement : requirements) {
        auto *chip = new kit::Chip(kit::Chip::Kind::action, requirement);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setObjectName(QStringLiteral("cvRequirement"));
        flow->addWidget(chip);
    }
    return box;
}

QLabel *resultHeading(const QString &text)
{
    auto *label = kit::styledLabel(text, &kit::TextStyles::titleSmall);
    kit::markHeading(label);
    return label;
}

} // namespace

TailorCvTab::TailorCvTab(cells::Container &container, QString documentId, std::function<void(QString)> onOpen, QWidget *parent)
    : QWidget(parent), container_(container), documentId_(std::move(documentId)), onOpen_(std::move(onOpen))
{
    setObjectName(QStringLiteral("TailorCvTab"));
    view_ = new kit::AsyncView(container_, tailorTargetsProvider,
                               [this](const std::vector<TailorTarget> &targets) { return buildTargets(targets); });
    kit::layout::Column{view_}.attachTo(this);
}

// Makes the tab's content anew and points column_, menu_ and tailor_ at the new widgets. With no
// targets, neither menu nor button is made; refreshButton() therefore tests tailor_ first.
QWidget *TailorCvTab::buildTargets(const std::vector<TailorTarget> &targets)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("cvTailorContent"));
    column_ = kit::layout::Column{}.spacing(0).padding({16, 16, 16, 16}).attachTo(content);
    auto *intro = kit::styledLabel(
        text::tx("Crée un nouveau CV adapté à une opportunité enregistrée. Rien n'est inventé : les éléments existants sont "
                 "réordonnés et mis en avant.",
                 "Creates a new CV tailored to a saved opportunity. Nothing is invented: existing items are reordered and "
                 "highlighted."),
        &kit::TextStyles::bodyMedium);
    column_->addWidget(intro);
    column_->addSpacing(12);
    if (targets.empty()) {
        auto *none = kit::styledLabel(text::tx("Aucune opportunité enregistrée. Enregistrez-en une depuis la recherche.",
                                               "No saved opportunity yet. Save one from the search."),
                                      &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        none->setObjectName(QStringLiteral("cvNoTarget"));
        column_->addWidget(none);
    } else {
        menu_ = new QComboBox;
        menu_->setObjectName(QStringLiteral("cvTailorTarget"));
        menu_->setAccessibleName(text::tx("Opportunité enregistrée", "Saved opportunity"));
        menu_->setPlaceholderText(text::tx("Opportunité enregistrée", "Saved opportunity"));
        // Sizes the menu for about 20 characters instead of its longest title, so one long title
        // cannot widen the tab; the popup cuts such titles at the right.
        menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        menu_->setMinimumContentsLength(20);
        menu_->view()->setTextElideMode(Qt::ElideRight);
        for (const TailorTarget &target : targets)
            menu_->addItem(kit::entryText(target.title), target.id);
        // addItem on an empty combo box selects the first entry, so the selection is cleared to
        // show the placeholder and leave the choice to the user.
        menu_->setCurrentIndex(-1);
        // activated is emitted for a choice by the user, not for setCurrentIndex, so clearing the
        // index above does not reach selected_. The id comes from the item data because titles
        // need not be unique.
        connect(menu_, &QComboBox::activated, this, [this](int index) {
            if (index < 0)
                return;
            selected_ = menu_->itemData(index).toString();
            refreshButton();
        });
        tailor_ = new kit::BusyButton;
        tailor_->setObjectName(QStringLiteral("cvTailor"));
        tailor_->setLabel(text::tx("Créer le CV adapté", "Create the tailored CV"));
        connect(tailor_, &QPushButton::clicked, this, &TailorCvTab::tailorCvDocument);
        column_->addWidget(menu_);
        column_->addSpacing(12);
        column_->addWidget(tailor_, 0, Qt::AlignLeft);
        // A new button takes its state from the members. On the first build nothing is chosen yet,
        // so it starts disabled.
        refreshButton();
    }
    column_->addStretch();
    return kit::scrollArea(content);
}

// Call this after each change of selected_ or busy_. Chosen and idle enables the button; chosen
// and running disables it and shows it busy; nothing chosen leaves it disabled.
void TailorCvTab::refreshButton()
{
    if (tailor_) {
        tailor_->setEnabled(selected_.has_value() && !busy_);
        tailor_->setBusy(busy_);
    }
}

void TailorCvTab::tailorCvDocument()
{
    // The method is public to callers other than the button's click handler in effect, since a
    // direct call does not look at the enabled state; this test keeps a second run from starting
    // and protects the *selected_ below.
    if (!selected_ || busy_)
        return;
    kit::runScreenAction(
        this, container_,
        {.what = QStringLiteral("tailor a CV"),
         .onBusyChanged =
             [this](bool running) {
                 // busy_ is set before the refresh, which reads it; the other way round, the
                 // button would show the previous state.
                 busy_ = running;
                 refreshButton();
             },
         .invalidate = {&cvDocumentsProvider},
         .successText = [] { return text::tx("CV adapté créé", "Tailored CV created"); },
         .length = kit::ActionLength::lengthy},
        [this, self = QPointer<TailorCvTab>(this), c = &container_, id = documentId_, target = *selected_]() -> QCoro::Task<> {
            // The target was copied when the run began, so choosing another one meanwhile does not
            // affect this request. If the tab is destroyed during the wait, the engine's answer is
            // dropped and no panel is made.
            const TailoringResult result = co_await api::tailorCvDocument(engine::requireEngineClientForScreen(*c), id, target);
            if (self)
                showResult(result);
        });
}

// Puts the panel at count() - 1, just ahead of the stretch. With targets, the column holds the
// intro, a space, the menu, a space, the button and the stretch: six items, so the first panel
// goes in at index 5, under the button.
void TailorCvTab::showResult(const TailoringResult &result)
{
    if (!column_)
        return;
    // A new result replaces the last one. deleteLater() removes the old panel only when the event
    // loop runs again, so it still counts as an item of the column here, and the new one is placed
    // after it.
    if (result_)
        result_->deleteLater();
    result_ = new QWidget;
    result_->setObjectName(QStringLiteral("cvTailorResult"));
    auto *column = kit::layout::Column{}.spacing(0).attachTo(result_);
    column->addSpacing(16);
    // The warning comes first, ahead of the requirements, so it is seen before the button that
    // opens the CV.
    if (result.integrityWarning) {
        auto *warning = kit::styledLabel(text::tx("Contrôle d'intégrité : des éléments ne figurent pas dans le CV d'origine. "
                                                  "Vérifiez-les avant tout usage.",
                                                  "Integrity check: some items are not in the original CV. Check them "
                                                  "before use."),
                                         &kit::TextStyles::bodyMedium, &kit::ColorScheme::error);
        warning->setObjectName(QStringLiteral("cvIntegrityWarning"));
        column->addWidget(warning);
        column->addSpacing(12);
    }
    // An empty list leaves out its heading as well; with both lists empty, only the button
    // follows, and the warning if there is one.
    if (!result.matched.isEmpty()) {
        column->addWidget(resultHeading(text::tx("Exigences couvertes", "Requirements covered")));
        column->addSpacing(8);
        column->addWidget(requirementChips(result.matched));
    }
    if (!result.unmet.isEmpty()) {
        column->addSpacing(12);
        column->addWidget(resultHeading(text::tx("Exigences non couvertes par votre CV", "Requirements your CV does not cover")));
        column->addSpacing(8);
        column->addWidget(requirementChips(result.unmet));
    }
    column->addSpacing(12);
    auto *open = kit::makeButton(kit::ButtonWeight::secondary);
    open->setObjectName(QStringLiteral("cvOpenTailored"));
    open->setText(text::tx("Ouvrir", "Open"));
    // The id is copied into the handler because result is a reference that ends with the call.
    // Without an onOpen_ function, the click does nothing.
    connect(open, &QPushButton::clicked, this, [this, id = result.cvId] {
        if (onOpen_)
            onOpen_(id);
    });
    column->addWidget(open, 0, Qt::AlignLeft);
    // Before the column's closing stretch.
    column_->insertWidget(column_->count() - 1, result_);
}

} // namespace tsy::cv
