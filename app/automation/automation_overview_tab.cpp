/*
 * Draws the automation overview from the status cell and turns its buttons into engine actions.
 * The async view calls build() for its content and afterwards showStatus() for a status that
 * differs from the one held in status_; showStatus() makes the whole content anew and swaps it
 * inside holder_. What has to outlast such a swap is therefore kept in the tab and not in the
 * drawn widgets: the running evaluation, the pointer to its current button and the banner about a
 * changed mode. The CV picker is drawn again with the content, but follows the CV list and the
 * rules by itself.
 */
#include "automation/automation_overview_tab.h"

#include "automation/automation_actions.h"
#include "cv/cv_api.h"
#include "kit/format/action_text.h"
#include "kit/a11y/accessibility.h"
#include "kit/a11y/focus_carry.h"
#include "kit/format/formatters.h"
#include "kit/format/labelled.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "kit/widgets/flow_layout.h"
#include "platform/text/text.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tsy::automation {

namespace {

kit::IconGlyph *readinessIcon(bool met)
{
    if (met)
        return new kit::IconGlyph(kit::icons::checkCircle, 20, [] { return kit::statusColorsOf().success.foreground; });
    return new kit::IconGlyph(kit::icons::radioButtonUnchecked, 20, &kit::ColorScheme::onSurfaceVariant);
}

QLabel *line(const QString &name, const QString &text, kit::TextStyle style = &kit::TextStyles::bodyMedium)
{
    // The colour follows from the style: small text is secondary and gets the quieter colour,
    // other styles the normal one.
    auto *label = kit::styledLabel(text, style, style == &kit::TextStyles::bodySmall ? &kit::ColorScheme::onSurfaceVariant
                                                                                       : &kit::ColorScheme::onSurface);
    label->setObjectName(name);
    return label;
}

// The introduction: what the mode does, and the two notices, on a tinted surface.
QWidget *introCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("automationIntro"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // also give the labels inside the card this background and radius. The name in the rule must
    // stay the same as the object name set above.
    kit::themedStyleSheet(card, [](const kit::Theme &t) {
        return QStringLiteral("QFrame#automationIntro { background: %1; border: none; border-radius: 14px; }")
            .arg(t.scheme.surfaceContainerLow.name());
    });
    // The three labels are created empty, as the language callback below is the one place that
    // gives them their text.
    auto *what = line(QStringLiteral("automationIntroText"), {});
    auto *listings = line(QStringLiteral("automationListingsNotice"), {}, &kit::TextStyles::bodySmall);
    auto *disclaimer = line(QStringLiteral("automationDisclaimer"), {}, &kit::TextStyles::bodySmall);
    using namespace kit::layout;
    Column{what, listings, disclaimer}.spacing(Gap::item).padding(kit::Padding::tile).attachTo(card);
    text::onLanguageChanged(card, [=] {
        what->setText(text::tx(
            "Le mode autonome envoie des candidatures par e-mail depuis votre propre compte, uniquement pour les annonces "
            "qui indiquent une adresse de candidature et respectent toutes vos règles. Les autres restent en mode assisté.",
            "Autonomous mode sends applications by e-mail from your own account, only for postings that give an "
            "application address and meet all of your rules. Everything else stays in assisted mode."));
        listings->setText(text::tx("Tessaryn ne garantit pas l’exactitude, l’actualité ni la disponibilité des annonces. "
                                   "Vérifiez toujours les informations sur le site officiel de l’organisme.",
                                   "Tessaryn does not guarantee the accuracy, timeliness or availability of listings. "
                                   "Always check the information on the organisation’s official website."));
        disclaimer->setText(automationDisclaimer());
    });
    return card;
}

} // namespace

// --- ReadinessRow

ReadinessRow::ReadinessRow(const QString &label, bool met, QWidget *action, QWidget *parent)
    : kit::ListRow({.leading = readinessIcon(met), .title = label, .trailing = met || !action ? std::vector<QWidget *>{}
                                                                                               : std::vector<QWidget *>{action},
                    .titleStyle = &kit::TextStyles::bodyMedium},
                   parent),
      met_(met)
{
    // A met row leaves the action out of its trailing widgets, so nothing would own it. The caller
    // can thus create the button in either case and hand it over: with a confirmed profile, the
    // "Confirm profile" button made by showStatus() is discarded here.
    if (met && action)
        action->deleteLater();
    // The mark is a decoration: readers hear the state after the label.
    setAccessibleDescription(met ? text::tx("Condition remplie", "Met") : text::tx("Condition non remplie", "Not met"));
}

// --- AutomationCvPicker

AutomationCvPicker::AutomationCvPicker(cells::Container &container, QWidget *host, QWidget *parent)
    : QWidget(parent), container_(container), host_(host)
{
    setObjectName(QStringLiteral("automationCvPicker"));
    view_ = new kit::AsyncView(container_, cv::cvDocumentsProvider, [this](const cv::CvDocuments &documents) -> QWidget * {
        const std::vector<cv::CvDocument> cvs = kit::readRecords(documents);
        // No combo box is made on this path. combo_ is a guarded pointer, so once an earlier box
        // is destroyed it reads as null and select() does nothing.
        if (cvs.empty()) {
            auto *none = line(QStringLiteral("noCv"), {});
            text::onLanguageChanged(none, [none] {
                none->setText(text::tx("Aucun CV : créez-en un dans « Mon CV »", "No CV: create one in “My CV”"));
            });
            return none;
        }
        auto *box = new QWidget;
        auto *label = text::plainLabel();
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("automationCv"));
        // The id travels as item data, and both the lookup in select() and the choice sent to the
        // engine use it. Two CVs with the same title therefore stay distinct.
        for (const cv::CvDocument &document : cvs)
            combo->addItem(kit::entryText(document.title), document.id);
        label->setBuddy(combo);
        combo_ = combo;
        kit::layout::Column{label, combo}.spacing(kit::layout::Gap::dense).attachTo(box);
        text::onLanguageChanged(box, [label, combo] {
            label->setText(text::tx("CV utilisé pour les candidatures", "CV used for applications"));
            combo->setAccessibleName(label->text());
            combo->setPlaceholderText(text::tx("Aucun CV choisi", "No CV chosen"));
        });
        // Adding the first item to an empty combo box makes it the current one. Without this call
        // the first CV would look chosen even when the rules name none.
        select();
        // activated is emitted for a choice by the user and not for setCurrentIndex(), so select()
        // can move the index without sending an update back to the engine.
        connect(combo, &QComboBox::activated, this, [this, combo](int index) {
            const QString id = combo->itemData(index).toString();
            // A redraw of the tab can delete this picker while the request is under way, so the
            // coroutine checks a guarded pointer before it touches the picker again.
            QPointer<AutomationCvPicker> self(this);
            // The host is a widget that may outlive the picker, such as the tab across redraws;
            // the picker stands in for it if it is gone.
            runAutomationAction(combo, host_ ? host_.data() : this, container_,
                                {.what = QStringLiteral("choose the CV of autonomous mode"),
                                 .call = [id, self](auto client) -> QCoro::Task<> {
                                     try {
                                         co_await updateAutomationCv(client, id);
                                     } catch (...) {
                                         // Refused: the CV the rules hold is shown again.
                                         if (self)
                                             self->select();
                                         // Thrown on so that the action's caller still learns of
                                         // the failure; only the display is put right here.
                                         throw;
                                     }
                                 }});
        });
        return box;
    });
    view_->setObjectName(QStringLiteral("automationCvView"));
    kit::layout::Column{view_}.attachTo(this);
    // The rules' latest value, or none at all: then nothing is chosen.
    cells::watch(this, container_, automationRulesProvider, [this](const cells::AsyncValue<RulesMap> &rules) {
        cvId_ = rules.hasValue() ? rulesCvId(rules.value()) : QString();
        select();
    });
}

// The rules and the CV list can arrive in either order. If the rules come first, cvId_ is stored,
// this returns early, and the view's builder calls again once the box exists. If the list comes
// first, the box shows no choice until the rules call this.
void AutomationCvPicker::select()
{
    if (!combo_)
        return;
    // findData() gives -1 for an id that no item has, which is also the index for no choice and
    // shows the placeholder. With items a and b, a cvId_ of b gives 1, while the id of a CV
    // missing from the list gives -1. The empty id is handled apart so that it is never searched
    // for.
    const int index = cvId_.isEmpty() ? -1 : combo_->findData(cvId_);
    combo_->setCurrentIndex(index);
}

// --- AutomationOverviewTab

AutomationOverviewTab::AutomationOverviewTab(cells::Container &container, std::function<void()> openJournal, QWidget *parent)
    : QWidget(parent), container_(container), openJournal_(std::move(openJournal))
{
    setObjectName(QStringLiteral("AutomationOverviewTab"));
    cells::Container *c = &container_;
    view_ = new kit::AsyncView(container_, automationStatusProvider,
                               [this](const AutomationStatus &status) { return build(status); },
                               {.onRetry = [c] { refreshAutomation(*c); },
                                .update = [this](QWidget *, const AutomationStatus &status) {
                                    // A refresh mostly reads the status that is shown: drawing
                                    // it again would build the whole tab for nothing.
                                    if (!status_ || !(*status_ == status))
                                        showStatus(status);
                                }});
    // Above the view, so that it stays while the status is drawn again and scrolled.
    modeNotice_ = new kit::InfoBanner(kit::InfoBanner::InfoTone{}, {});
    modeNotice_->setObjectName(QStringLiteral("automationModeChanged"));
    // An alert: read out when it appears.
    kit::a11y::setKind(modeNotice_, kit::a11y::Kind::alert);
    auto *dismiss = modeNotice_->addButton();
    dismiss->setObjectName(QStringLiteral("dismissModeChanged"));
    // The click only clears the watch's state. The banner is hidden when that change comes back
    // through the watch below, so the state and the display cannot disagree.
    connect(dismiss, &QPushButton::clicked, this, [this] { container_.notifier(automationModeWatchProvider)->acknowledge(); });
    modeNotice_->hide();
    // The holder carries the margins around the banner, which lets the status view below start at
    // the top edge when both are hidden.
    auto *noticeHolder = new QWidget;
    kit::layout::Column{modeNotice_}.padding({16, 16, 16, 0}).attachTo(noticeHolder);
    kit::layout::Column{noticeHolder, kit::layout::Grow{view_, 1}}.attachTo(this);
    cells::watch(this, container_, automationModeWatchProvider,
                 [this](const std::optional<AutomationModeChange> &change) { showModeChange(change); });
    // The drawn content takes its words once, when it is made, so a language change has to draw it
    // again. Nothing is redrawn before the first status, or once the view has destroyed the
    // holder; the banner is refreshed in either case.
    text::onLanguageChanged(this, [this] {
        if (status_ && holder_)
            showStatus(*status_);
        showModeChange(container_.read(automationModeWatchProvider));
    });
}

// Called for a change of the watch's state and for a change of language, so it sets everything
// again from its argument. With no change the sentence is empty and the banner is hidden.
void AutomationOverviewTab::showModeChange(const std::optional<AutomationModeChange> &change)
{
    const text::AppLocalizations l = text::current();
    const QString sentence = change ? automationModeChangeText(l, *change) : QString();
    modeNotice_->setText(sentence);
    modeNotice_->setAccessibleName(sentence);
    modeNotice_->button()->setText(l.pick("Fermer", "Dismiss"));
    // The holder must follow the banner: left visible, its 16 pixel margins would remain as an
    // empty strip above the content.
    modeNotice_->parentWidget()->setVisible(change.has_value());
    modeNotice_->setVisible(change.has_value());
}

QWidget *AutomationOverviewTab::build(const AutomationStatus &status)
{
    // The content is swapped inside a holder that stays, so the focus can move to the new
    // content before the old one is hidden.
    holder_ = new QWidget;
    // showStatus() adds the content to this layout, so the holder needs it before the call below,
    // even though it is still empty.
    kit::layout::Column{}.attachTo(holder_);
    auto *scroll = kit::scrollArea(holder_);
    scroll_ = scroll;
    showStatus(status);
    return scroll;
}

void AutomationOverviewTab::showStatus(const AutomationStatus &status)
{
    using namespace kit::layout;
    const text::AppLocalizations l = text::current();
    // Remembered for two callbacks of the constructor: the update compares the next status with
    // it, and a language change draws it again.
    status_ = status;

    auto *confirm = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::verifiedUser);
    confirm->setObjectName(QStringLiteral("confirmProfile"));
    confirm->setText(l.pick("Confirmer mon profil", "Confirm profile"));
    connect(confirm, &QPushButton::clicked, this, [this, confirm] {
        runAutomationAction(confirm, this, container_,
                            {.what = QStringLiteral("confirm the profile"),
                             .call = [](auto client) { return validateAutomationProfile(client); }});
    });
    const AutomationReadiness &r = status.readiness;
    // A new picker comes with each redraw and goes with the old content. The tab is passed as host
    // because it stays when the picker is replaced in the middle of an action.
    auto *picker = new AutomationCvPicker(container_, this);
    auto *requirementsBody = new QWidget;
    // The CV row has no action of its own, as the picker right under it is where the choice is
    // made. The e-mail row needs both flags: an account that is configured but not yet verified
    // still shows as unmet.
    Column{new ReadinessRow(l.pick("Profil confirmé", "Profile confirmed"), r.profileValidated, confirm),
           new ReadinessRow(l.pick("CV choisi", "CV chosen"), r.cvSelected),
           Row{Gap::field, Grow{picker, 1}, Gap::field},
           new ReadinessRow(l.pick("Compte e-mail configuré et testé", "E-mail account configured and tested"),
                            r.smtpConfigured && r.smtpVerified),
           new ReadinessRow(l.pick("Connexion Internet disponible", "Internet connection available"), r.runnable)}
        .spacing(Gap::item)
        .attachTo(requirementsBody);
    auto *requirements = new kit::SectionCard({.title = l.pick("Conditions pour activer", "Requirements to activate"),
                                               .child = requirementsBody});
    requirements->setObjectName(QStringLiteral("automationRequirements"));

    auto *content = new QWidget;
    auto *column = Column{introCard(), requirements, statusCard(status)}
                       .spacing(Gap::section)
                       .padding({16, 16, 16, 16})
                       .attachTo(content);
    // The banner exists only while something waits for the user; a count of 0 leaves it out
    // altogether.
    if (status.actionsRequired > 0) {
        auto *chevron = new kit::IconGlyph(kit::icons::chevronRight, 20, &kit::ColorScheme::onSurfaceVariant);
        auto *banner = new kit::ListRow(
            {.leading = new kit::IconGlyph(kit::icons::warning, 22, [] { return kit::statusColorsOf().warning.foreground; }),
             .title = kit::labelled(l, {"Actions requises", "Actions required"}, QString::number(status.actionsRequired)),
             .trailing = {chevron},
             .onActivate = [this] {
                 // The callback is optional, and calling an empty std::function would throw.
                 if (openJournal_)
                     openJournal_();
             },
             .padding = kit::Padding::tile});
        banner->setObjectName(QStringLiteral("actionsRequired"));
        auto *card = new kit::SectionCard({.child = banner});
        column->addWidget(card);
    }
    // Takes up the spare height, so that the cards stay at the top instead of spreading over a
    // tall window.
    column->addStretch(1);

    // The focus goes from the old content to the new one's control in its place directly,
    // never by the sidebar: the new one shows, takes it, and only then the old one hides.
    QWidget *old = content_;
    const kit::a11y::FocusCarry carry(old);
    holder_->layout()->addWidget(content);
    content_ = content;
    // Qt shows a widget added to a visible parent's layout only later, from the event loop, but
    // the new content must be visible now to take the focus. In a holder that is not visible yet,
    // the content appears together with it.
    if (holder_->isVisible())
        content->show();
    carry.giveTo(content);
    if (old) {
        old->hide();
        // Deletion waits for the event loop, so a handler of one of the old widgets that is still
        // running can finish first.
        old->deleteLater();
    }
}

QWidget *AutomationOverviewTab::statusCard(const AutomationStatus &status)
{
    using namespace kit::layout;
    const text::AppLocalizations l = text::current();
    auto *body = new QWidget;
    // Each count is shown against its cap: 4 sent with a daily cap of 10 reads "Sent today: 4 /
    // 10".
    auto *column = Column{line(QStringLiteral("sentToday"), l.pick("Envoyées aujourd'hui : ", "Sent today: ")
                                                              + QString::number(status.sentToday) + QStringLiteral(" / ")
                                                              + QString::number(status.dailyCap)),
                          line(QStringLiteral("sentThisWeek"), l.pick("Envoyées cette semaine : ", "Sent this week: ")
                                                                 + QString::number(status.sentThisWeek) + QStringLiteral(" / ")
                                                                 + QString::number(status.weeklyCap))}
                       .spacing(Gap::dense)
                       .attachTo(body);
    // Said only while the mode is enabled; when it is off, the hours are not what holds the
    // sending back.
    if (status.enabled && !status.withinActiveHours)
        column->addWidget(line(QStringLiteral("outsideHours"),
                               l.pick("En dehors des horaires actifs : aucun envoi pour le moment.",
                                      "Outside active hours: nothing is sent right now.")));
    // The start time is read only when the status says that there was a run.
    if (status.hasLastRun)
        column->addWidget(line(QStringLiteral("lastEvaluation"),
                               l.pick("Dernière évaluation : ", "Last evaluation: ")
                                   + kit::formatDateTime(l, status.lastRunStartedAt),
                               &kit::TextStyles::bodySmall));
    column->addSpacing(kit::Spacing::field);

    auto *buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("automationModeActions"));
    auto *flow = new kit::FlowLayout(buttons, kit::Spacing::item, kit::Spacing::item);
    flow->setContentsMargins(0, 0, 0, 0);
    // The old content, with its button, still exists at this point, and the disabled branch makes
    // no new one. Without the reset, runNow_ would go on pointing at a button about to be removed.
    runNow_ = nullptr;
    if (status.enabled) {
        auto *disable = kit::makeButton(kit::ButtonWeight::secondary);
        disable->setObjectName(QStringLiteral("disableAutomation"));
        disable->setText(l.pick("Désactiver", "Disable"));
        connect(disable, &QPushButton::clicked, this, [this, disable] {
            runAutomationAction(disable, this, container_,
                                {.what = QStringLiteral("disable autonomous mode"),
                                 .call = [](auto client) { return disableAutomation(client); }});
        });
        // Copied into the handler, so that a click asks for the opposite of what this very button
        // was drawn for: a button reading "Resume" sends false, one reading "Pause" sends true.
        const bool paused = status.paused;
        auto *pause = kit::makeButton(kit::ButtonWeight::secondary, paused ? kit::icons::playArrow : kit::icons::schedule);
        pause->setObjectName(QStringLiteral("pauseAutomation"));
        pause->setText(paused ? l.pick("Reprendre", "Resume") : l.pick("Mettre en pause", "Pause"));
        connect(pause, &QPushButton::clicked, this, [this, pause, paused] {
            runAutomationAction(pause, this, container_,
                                {.what = QStringLiteral("pause or resume autonomous mode"),
                                 .call = [paused](auto client) { return pauseAutomation(client, !paused); }});
        });
        auto *runNow = kit::makeButton(kit::ButtonWeight::primary, kit::icons::playArrow);
        runNow->setObjectName(QStringLiteral("runEvaluation"));
        runNow->setText(l.pick("Évaluer maintenant", "Run evaluation now"));
        // A redraw during an evaluation makes a new button, which has to start disabled like the
        // one it replaces.
        runNow->setEnabled(!evaluating_);
        runNow_ = runNow;
        connect(runNow, &QPushButton::clicked, this, [this] {
            QPointer<AutomationOverviewTab> self(this);
            runEvaluationNow(this, container_, [self](bool running) {
                if (!self)
                    return;
                self->evaluating_ = running;
                // The button is looked up when the callback runs, not captured at the click. A
                // click disables the first button; if a new status then replaces it, the end of
                // the run enables the second one, which is the one on screen.
                if (self->runNow_)
                    self->runNow_->setEnabled(!running);
            });
        });
        flow->addWidget(disable);
        flow->addWidget(pause);
        flow->addWidget(runNow);
    } else {
        auto *enable = kit::makeButton(kit::ButtonWeight::primary, kit::icons::send);
        enable->setObjectName(QStringLiteral("enableAutomation"));
        enable->setText(l.pick("Activer le mode autonome", "Enable autonomous mode"));
        // Decided when the card is drawn. It stays current because a status that differs, for
        // example with a requirement now met, draws the card again.
        enable->setEnabled(enableAllowed(status));
        connect(enable, &QPushButton::clicked, this, [this, enable] { enableAutonomousMode(enable, this, container_); });
        flow->addWidget(enable);
    }
    column->addWidget(buttons);

    auto *card = new kit::SectionCard({.title = automationStateTitle(l, status), .child = body});
    card->setObjectName(QStringLiteral("automationStatusCard"));
    return card;
}

} // namespace tsy::automation
