/*
 * Shows one application packet as a column of cards and lets the user save its letter as a PDF and
 * record that the application was submitted. ApplicationPacketScreen gives its AsyncView a factory
 * for ApplicationPacketView and setPacket as the in-place update. A changed packet rebuilds the
 * whole content from packet_, so widget pointers are replaced, while savingLetter_ and submitting_
 * survive and set the state of the new buttons. Both actions run as coroutines hosted on hidden
 * children that sit outside the rebuilt content, and they check a QPointer after a wait before
 * using the view again.
 */
#include "tracking/application_packet_screen.h"

#include "engine_connection/engine_client.h"
#include "kit/format/isolate.h"
#include "kit/format/action_text.h"
#include "kit/actions/external_url.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/formatters.h"
#include "kit/format/labelled.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/async_view.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"
#include "tracking/confirm_submission_dialog.h"
#include "tracking/packet_parts.h"
#include "tracking/sheet_action.h"
#include "tracking/sheet_parts.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace tsy::tracking {

namespace {

// Used twice in build(), around the content column and inside the notices card, so the notice rows
// start 16 + 16 = 32 pixels from the edge of the content.
constexpr int kPacketInset = 16;
// Fixed space under the last card. It is separate from the stretch that follows it, which shrinks
// to nothing once the content is taller than the viewport.
constexpr int kFinalGap = 32;

// Made outside the coroutines: g++ 12 mishandles braced initializers inside one.
kit::ScreenAction packetAction(QString what, QWidget *host)
{
    // The packet's documents are written by AI.
    return kit::ScreenAction{.what = std::move(what), .snackbarHost = host, .length = kit::ActionLength::lengthy};
}

// A flat card in the highest surface-container colour.
QFrame *noticesCard()
{
    // Created without a parent; the column layout in build() takes it into the content widget.
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("packetNotices"));
    // The style rule selects by object name, so the name set above must match it. QLabel derives
    // from QFrame, so a bare QFrame selector would also style labels inside the card.
    kit::themedStyleSheet(card, [](const kit::Theme &t) {
        return QStringLiteral("QFrame#packetNotices { background: %1; border: none; border-radius: 12px; }")
            .arg(t.scheme.surfaceContainerHighest.name());
    });
    return card;
}

// A runner of its own per action, so that saving the letter and recording the submission
// may overlap, while each stays one at a time.
QWidget *runner(QWidget *parent, const char *name)
{
    // The runner is a direct child of the view, not of the content widget, so a rebuild in the
    // middle of an action does not delete it. It is hidden because it serves only as a host, and
    // the actions find it again by its object name.
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->hide();
    return w;
}

} // namespace

// The view keeps a reference to the container, which must outlive it, and its own copies of the id
// and the packet. The runners are made once here, whereas build() runs again for each changed
// packet.
ApplicationPacketView::ApplicationPacketView(cells::Container &container, QString savedId, ApplicationPacket packet, QWidget *parent)
    : QScrollArea(parent), container_(container), savedId_(std::move(savedId)), packet_(std::move(packet))
{
    setObjectName(QStringLiteral("ApplicationPacketView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A container, not a control: no Tab stop.
    setFocusPolicy(Qt::NoFocus);
    // The content widget made in build() also turns off its background fill, so the page's own
    // surface shows between the cards.
    viewport()->setAutoFillBackground(false);
    runner(this, "letterRunner");
    runner(this, "submitRunner");
    build();
}

// Shows another packet in the same view. An equal packet returns at once, so a reload that brings
// nothing new leaves focus, scroll position and text selection alone. Otherwise everything is
// rebuilt, and focus and scroll position are carried over by hand.
void ApplicationPacketView::setPacket(const ApplicationPacket &packet)
{
    if (packet == packet_)
        return;
    packet_ = packet;
    // Focus and scroll position must be read before build(), which removes the old content. The
    // focused widget is remembered by object name because its pointer will belong to the discarded
    // tree. Focus outside the content is left where it is.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && content_ && content_->isAncestorOf(focused);
    const QString focusName = hadFocus ? focused->objectName() : QString();
    const int scrolled = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    build();
    // QScrollBar clamps the value to its current range, so an offset past the end lands on the
    // maximum.
    if (verticalScrollBar())
        verticalScrollBar()->setValue(scrolled);
    if (hadFocus) {
        // A focused "saveLetterPdf" button is found again under the same name. A widget without a
        // name, or one the new packet no longer has, such as "openOfficialSite" when the address
        // is gone, hands the focus to the submit button, which every build creates.
        QWidget *again = focusName.isEmpty() ? nullptr : content_->findChild<QWidget *>(focusName);
        (again ? again : static_cast<QWidget *>(submit_))->setFocus();
    }
}

// Builds a complete new content widget from packet_ and only then swaps it in. Runs from the
// constructor and from setPacket(), so packet_ has to be up to date before the call.
void ApplicationPacketView::build()
{
    // These members are appended to or set only when the packet has the matching part. Without the
    // reset, the accessors would still return widgets of the previous content, which is about to
    // be deleted. The other section pointers are overwritten on every build.
    warnings_.clear();
    emailRows_.clear();
    detailRows_.clear();
    official_ = nullptr;
    noAddress_ = nullptr;
    checklist_ = nullptr;
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(kPacketInset, kPacketInset, kPacketInset, kPacketInset);
    column->setSpacing(0);

    auto *notices = noticesCard();
    auto *info = new PacketNoticeRow(kit::icons::info, &kit::ColorScheme::primary);
    auto *caution = new PacketNoticeRow(kit::icons::warning, &kit::ColorScheme::tertiary);
    auto *noticeColumn = new QVBoxLayout(notices);
    noticeColumn->setContentsMargins(kPacketInset, kPacketInset, kPacketInset, kPacketInset);
    noticeColumn->setSpacing(kit::Spacing::dense);
    noticeColumn->addWidget(info);
    noticeColumn->addWidget(caution);
    // The callback is bound to the notices card, which owns both rows through its layout, and this
    // is the only place where their texts are set.
    text::onLanguageChanged(notices, [info, caution] {
        info->setText(text::tx("Tessaryn ne garantit pas l’exactitude, l’actualité ni la disponibilité des annonces. Vérifiez "
                               "toujours les informations sur le site officiel de l’organisme.",
                               "Tessaryn does not guarantee the accuracy, timeliness or availability of listings. Always check "
                               "the information on the organisation’s official website."));
        caution->setText(text::tx("Les candidatures automatisées peuvent échouer ou ne pas être prises en charge par certaines "
                                  "plateformes. Tessaryn ne garantit pas la réception ni l’acceptation d’une candidature.",
                                  "Automated applications may fail or not be supported by some platforms. Tessaryn does not "
                                  "guarantee that an application is received or accepted."));
    });
    column->addWidget(notices);
    column->addSpacing(kit::Spacing::section);
    column->addWidget(opportunitySection());
    // Each warning box brings its own spacing, so a packet without warnings leaves no extra gap
    // here.
    addWarnings(column);
    column->addSpacing(kit::Spacing::section);
    column->addWidget(emailSection());
    column->addSpacing(kit::Spacing::section);
    column->addWidget(letterSection());
    column->addSpacing(kit::Spacing::section);
    column->addWidget(detailsSection());
    // Spacing and card are added together or not at all; without items checklist_ stays null, as
    // its accessor promises.
    if (!packet_.checklist.empty()) {
        column->addSpacing(kit::Spacing::section);
        column->addWidget(checklistSection());
    }
    column->addSpacing(kFinalGap);
    column->addStretch(1);

    // setWidget() deletes the widget it replaces immediately. Taking the old one out first and
    // using deleteLater() lets a handler that is still running in one of its children return
    // before that child goes away. On the first build there is nothing to take and old is null.
    QWidget *old = takeWidget();
    setWidget(content);
    content_ = content;
    if (old)
        old->deleteLater();
}

// Builds the top card: the packet's title, a subtitle of known facts, the optional link to the
// official site and the submit button. Sets official_, submit_ and opportunity_.
QWidget *ApplicationPacketView::opportunitySection()
{
    // The language callback below captures this copy, so a card keeps describing the packet it was
    // built from, even while it waits for deletion after packet_ has been replaced.
    const ApplicationPacket p = packet_;
    QWidget *trailing = nullptr;
    if (p.officialUrl) {
        official_ = kit::makeButton(kit::ButtonWeight::secondary);
        official_->setObjectName(QStringLiteral("openOfficialSite"));
        kit::setButtonIcon(official_, kit::icons::openInNew);
        // An address the opener would refuse is not offered.
        official_->setEnabled(kit::isOpenableExternalUrl(QUrl(*p.officialUrl)));
        // The address is captured by value and does not depend on packet_ at the time of the
        // click.
        connect(official_, &QPushButton::clicked, this, [this, url = *p.officialUrl] { kit::openExternalUrl(container_, url); });
        trailing = official_;
    }
    auto *intro = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
    intro->setWordWrap(true);
    submit_ = kit::makeButton(kit::ButtonWeight::primary);
    submit_->setObjectName(QStringLiteral("markSubmitted"));
    kit::setButtonIcon(submit_, kit::icons::check);
    // If the packet is rebuilt while the dialog is open or the submission is being recorded, the
    // new button must start disabled, as the old one was.
    submit_->setEnabled(!submitting_);
    connect(submit_, &QPushButton::clicked, this, &ApplicationPacketView::confirmPacketSubmission);
    auto *body = new QWidget;
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::Spacing::field);
    row->addWidget(intro, 1);
    row->addWidget(submit_, 0, Qt::AlignVCenter);
    opportunity_ = new kit::SectionCard({.title = text::oneLine(p.title), .subtitle = {}, .child = body, .trailing = trailing});
    opportunity_->setObjectName(QStringLiteral("packetOpportunity"));
    text::onLanguageChanged(opportunity_, [p, card = opportunity_, official = official_, submit = submit_, intro] {
        const auto l = text::current();
        // Only known facts become parts, so no empty label appears. With an organization, no
        // deadline and the channel "e-mail", the subtitle has two parts: the organization, then
        // the channel labelled "E-mail".
        QStringList parts;
        if (!p.organization.isEmpty())
            parts << p.organization;
        if (p.deadline)
            parts << kit::labelled(l, {"Échéance", "Deadline"}, kit::formatDate(l, p.deadline));
        if (p.channel)
            parts << kit::labelled(l, {"Canal", "Channel"}, applicationChannelLabel(l, *p.channel));
        card->setSubtitle(text::oneLine(kit::joinLine(parts)));
        // official is null when the packet has no official address.
        if (official)
            official->setText(l.pick("Ouvrir le site officiel", "Open official website"));
        intro->setText(l.pick("Dossier préparé à partir de votre profil et de votre CV. Relisez tout, copiez les informations "
                              "dans le formulaire officiel, puis confirmez la soumission.",
                              "Packet prepared from your profile and CV. Review everything, copy the details into the official "
                              "form, then confirm the submission."));
        submit->setText(l.pick("J'ai soumis ma candidature", "I have submitted"));
    });
    return opportunity_;
}

// Adds up to four boxes, each on its own condition and in a fixed order: CV, letter, manual
// fields, criteria. Every box is also put in warnings_, which build() has emptied beforehand.
void ApplicationPacketView::addWarnings(QVBoxLayout *column)
{
    // The title is passed as a function, not a string, so it can be evaluated again in another
    // language.
    const auto add = [&](std::function<QString()> title, const QStringList &items) {
        auto *box = new PacketWarningBox(std::move(title), items);
        column->addSpacing(kit::Spacing::field);
        column->addWidget(box);
        warnings_ << box;
    };
    // The flag decides here, not the list: the box appears even when cvIssues is empty. The next
    // two boxes depend on their lists having entries.
    if (packet_.cvIntegrityFailed)
        add([] {
            return text::tx("Le CV adapté contient des éléments absents de votre CV d'origine. Vérifiez-les avant tout envoi.",
                            "The tailored CV contains items that are not in your original CV. Check them before sending anything.");
        }, packet_.cvIssues);
    if (!packet_.letterFlags.isEmpty())
        add([] { return text::tx("Points à vérifier dans la lettre", "Points to check in the letter"); }, packet_.letterFlags);
    if (!packet_.manualFields.isEmpty())
        add([] { return text::tx("À vérifier ou à remplir vous-même sur le site officiel", "To check or fill in yourself on the official site"); },
            packet_.manualFields);
    // This box has no items; its title carries the whole message.
    if (packet_.criteriaUnpublished)
        add([] {
            return text::tx("Aucun critère d'éligibilité publié : vérifiez les conditions sur le site officiel.",
                            "No published eligibility criteria: check the conditions on the official site.");
        }, {});
}

// Shows either three copy rows or one label saying that no address was found. So after a build
// exactly one of emailRows_ and noAddress_ is filled, and a subject or body without a recipient is
// not shown.
QWidget *ApplicationPacketView::emailSection()
{
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    if (!packet_.emailTo.isEmpty()) {
        // All recipients share one row: two of them are joined as "first, second".
        emailRows_ << new PacketCopyRow([] { return text::tx("Destinataire(s)", "Recipient(s)"); }, packet_.emailTo.join(QStringLiteral(", ")))
                   << new PacketCopyRow([] { return text::tx("Objet", "Subject"); }, packet_.emailSubject)
                   << new PacketCopyRow([] { return QStringLiteral("Message"); }, packet_.emailBody);
        // The loop covers the whole member list, which is right only because build() cleared it;
        // rows of the previous content would otherwise be moved into this card.
        for (auto *row : emailRows_)
            rows->addWidget(row);
    } else {
        noAddress_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant);
        noAddress_->setObjectName(QStringLiteral("noApplicationAddress"));
        noAddress_->setWordWrap(true);
        rows->addWidget(noAddress_);
    }
    email_ = new kit::SectionCard({.title = text::tx("E-mail de candidature", "Application e-mail"), .subtitle = {}, .child = body, .trailing = nullptr});
    email_->setObjectName(QStringLiteral("packetEmail"));
    // noAddress_ is captured as it is now, null when there are recipients, hence the check inside.
    text::onLanguageChanged(email_, [card = email_, label = noAddress_] {
        card->setTitle(text::tx("E-mail de candidature", "Application e-mail"));
        if (label)
            label->setText(text::tx("Aucune adresse de candidature n'a été trouvée dans l'annonce.",
                                    "No application address was found in the posting."));
    });
    return email_;
}

QWidget *ApplicationPacketView::letterSection()
{
    letterCopy_ = kit::makeIconButton(QStringLiteral("copyLetter"), kit::icons::contentCopy, [] { return text::tx("Copier", "Copy"); });
    letterPdf_ = kit::makeIconButton(QStringLiteral("saveLetterPdf"), kit::icons::pictureAsPdf, [] { return text::tx("Enregistrer en PDF", "Save as PDF"); });
    // Takes over a save in progress, so a rebuild does not offer a second one.
    letterPdf_->setEnabled(!savingLetter_);
    // Reads packet_ at the time of the click. That matches the text on screen, because setPacket()
    // rebuilds the card whenever packet_ changes.
    connect(letterCopy_, &QToolButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(packet_.letterContent);
        kit::showMessageSnackbar(this, text::tx("Lettre copiée", "Letter copied"));
    });
    connect(letterPdf_, &QToolButton::clicked, this, &ApplicationPacketView::savePacketLetterPdf);
    auto *trailing = new QWidget;
    auto *buttons = new QHBoxLayout(trailing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(kit::Spacing::dense);
    buttons->addWidget(letterCopy_);
    buttons->addWidget(letterPdf_);
    letterText_ = selectableText(packet_.letterContent);
    letterText_->setObjectName(QStringLiteral("letterContent"));
    letter_ = new kit::SectionCard({.title = text::oneLine(letterTitleOf(text::current(), packet_)), .subtitle = {}, .child = letterText_, .trailing = trailing});
    letter_->setObjectName(QStringLiteral("packetLetter"));
    // The title may come from the packet as well as the language, so the callback keeps a copy of
    // the packet and can work it out again.
    text::onLanguageChanged(letter_, [card = letter_, content = letterText_, p = packet_] {
        card->setTitle(text::oneLine(letterTitleOf(text::current(), p)));
        content->setAccessibleName(letterTitleOf(text::current(), p));
    });
    return letter_;
}

QWidget *ApplicationPacketView::detailsSection()
{
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Answers keep the packet's order. One that is blank after trimming, such as "  ", gets no
    // row, but a shown answer is passed on untrimmed. If all are blank, the card still appears,
    // without rows.
    for (const PacketAnswer &answer : packet_.answers) {
        if (answer.text.trimmed().isEmpty())
            continue;
        auto *row = new PacketCopyRow([key = answer.key] { return reusableDetailLabel(text::current(), key); }, answer.text);
        // Identifies the row by its key, whatever language its label is in.
        row->setProperty("answerKey", answer.key);
        rows->addWidget(row);
        detailRows_ << row;
    }
    auto *card = new kit::SectionCard({.title = text::tx("Informations réutilisables", "Reusable details"), .subtitle = {}, .child = body, .trailing = nullptr});
    card->setObjectName(QStringLiteral("packetDetails"));
    text::onLanguageChanged(card, [card] { card->setTitle(text::tx("Informations réutilisables", "Reusable details")); });
    return card;
}

// Called by build() only when the checklist has entries. Each becomes a line with a tick box glyph
// and a label; the glyph is a display, not a control.
QWidget *ApplicationPacketView::checklistSection()
{
    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(kit::Spacing::dense);
    for (const auto &entry : packet_.checklist) {
        // An entry holds either an item or the failure met while reading it. A failed one gets a
        // row of its own and the loop goes on, so one bad entry does not hide the rest. std::get
        // would throw on a readable entry, so it must stay inside this branch.
        const PacketChecklistItem *read = kit::recordOf(entry);
        if (!read) {
            rows->addWidget(new kit::UnreadableRow(std::get<kit::ItemReadFailure>(entry)));
            continue;
        }
        const PacketChecklistItem &item = *read;
        auto *line = new QHBoxLayout;
        line->setSpacing(kit::Spacing::item);
        auto *glyph = new kit::IconGlyph(item.done ? kit::icons::checkBox : kit::icons::checkBoxOutlineBlank, 20,
                                         item.done ? &kit::ColorScheme::primary : &kit::ColorScheme::onSurfaceVariant);
        auto *label = text::plainLabel(item.label);
        label->setWordWrap(true);
        label->setFont(kit::textStylesOf().bodyMedium);
        label->setObjectName(QStringLiteral("packetChecklistItem"));
        label->setProperty("done", item.done);
        line->addWidget(glyph, 0, Qt::AlignTop);
        line->addWidget(label, 1);
        rows->addLayout(line);
        // The state is drawn only as a glyph, so the accessible name puts it into words: a
        // finished item is announced with "Done" and its label, an open one with "To do".
        text::onLanguageChanged(label, [label, done = item.done, name = item.label] {
            label->setAccessibleName(done ? kit::labelled({"Fait", "Done"}, name) : kit::labelled({"À faire", "To do"}, name));
        });
    }
    checklist_ = new kit::SectionCard({.title = text::tx("Liste de contrôle", "Checklist"), .subtitle = {}, .child = body, .trailing = nullptr});
    checklist_->setObjectName(QStringLiteral("packetChecklist"));
    text::onLanguageChanged(checklist_, [card = checklist_] { card->setTitle(text::tx("Liste de contrôle", "Checklist")); });
    return checklist_;
}

// Fetches the PDF first, then asks where to save it, then writes it. A failed fetch therefore
// never opens the file dialog.
void ApplicationPacketView::savePacketLetterPdf()
{
    auto *run = findChild<QWidget *>(QStringLiteral("letterRunner"), Qt::FindDirectChildrenOnly);
    // Shared by the coroutine and onSuccess. Cancelling the dialog ends the coroutine normally,
    // which counts as success for the action, so this flag is what tells a written file from a
    // cancelled one.
    auto saved = std::make_shared<bool>(false);
    if (savingLetter_)
        return;
    auto action = packetAction(QStringLiteral("save the letter as PDF"), this);
    QPointer<ApplicationPacketView> self(this);
    // The callbacks can outlive the view, so they go through the QPointer. letterPdf_ is looked up
    // on each call because a rebuild during the save replaces the button, and the new one is what
    // has to be enabled again.
    action.onBusyChanged = [self](bool running) {
        if (!self)
            return;
        self->savingLetter_ = running;
        if (self->letterPdf_)
            self->letterPdf_->setEnabled(!running);
    };
    action.onSuccess = [self, saved] {
        if (self && *saved)
            kit::showMessageSnackbar(self, text::tx("Lettre enregistrée", "Letter saved"));
    };
    // The coroutine holds the container pointer, the id and the flag itself, so it does not need
    // the view for the fetch. After the fetch it stops if the view is gone, since the dialog needs
    // it as parent.
    kit::runScreenAction(run, container_, std::move(action), [self, c = &container_, id = savedId_, saved]() -> QCoro::Task<> {
        auto client = engine::requireEngineClientForScreen(*c);
        const QByteArray bytes = co_await packetcalls::fetchLetterPdf(client, id);
        if (!self)
            co_return;
        kit::FileDialogRequest request;
        request.title = text::tx("Enregistrer la lettre (PDF)", "Save the letter (PDF)");
        request.mode = kit::FileDialogRequest::Mode::save;
        request.nameFilter = QStringLiteral("PDF (*.pdf)");
        request.suggestedName = defaultLetterTitle(text::current()) + QStringLiteral(".pdf");
        auto asked = c->read(kit::fileDialogProvider)(self.data(), request);
        const std::optional<QString> path = co_await std::move(asked);
        if (!path || path->isEmpty())
            co_return; // cancelled: the bytes are dropped
        // If writing throws, the flag below is never set and no "Letter saved" message appears.
        kit::writeFileOrThrow(*path, bytes);
        *saved = true;
    });
}

// Asks for the reference in a dialog, then records the submission. submitting_ covers both stages:
// it is set here while the dialog is open, released when it closes, and driven by onBusyChanged
// while the action runs.
void ApplicationPacketView::confirmPacketSubmission()
{
    if (submitting_)
        return;
    // Copied before the dialog opens. If another packet arrives meanwhile, the submission still
    // goes to the application the user was confirming.
    const QString applicationId = packet_.applicationId;
    if (applicationId.isEmpty()) {
        // Nothing to record the submission on: the engine prepared no application.
        kit::showErrorSnackbar(this, text::tx("Ce dossier n'est lié à aucune candidature : la soumission ne peut pas être enregistrée.",
                                              "This packet is linked to no application: the submission cannot be recorded."));
        return;
    }
    // Set before the coroutine starts, so a second call while the dialog is open returns at the
    // check above. Disabling the button alone would not stop direct calls to this public method.
    submitting_ = true;
    submit_->setEnabled(false);
    async::spawn(QStringLiteral("record a submission"), [this, self = QPointer<ApplicationPacketView>(this), applicationId]() -> QCoro::Task<> {
        std::vector<kit::TypedText> typed;
        auto asked = askSubmissionReference(this, &typed);
        const std::optional<QString> reference = co_await std::move(asked);
        // The view may be destroyed while the dialog is open. Members are reached through this, so
        // the check has to come before the first of them.
        if (!self)
            co_return;
        // Released however the dialog ended, so cancelling leaves the button usable. submit_ is
        // read afresh, as a rebuild may have replaced it.
        submitting_ = false;
        if (submit_)
            submit_->setEnabled(true);
        // Only a missing value means cancelled. A reference that is present but empty passes this
        // test and is recorded.
        if (!reference)
            co_return;
        auto *run = findChild<QWidget *>(QStringLiteral("submitRunner"), Qt::FindDirectChildrenOnly);
        auto action = packetAction(QStringLiteral("record a submission"), this);
        action.onBusyChanged = [self](bool running) {
            if (!self)
                return;
            self->submitting_ = running;
            // The button shown now: a packet shown again meanwhile has a new one.
            if (self->submit_)
                self->submit_->setEnabled(!running);
        };
        // This provider feeds the view, so the packet loaded after the submission comes back
        // through setPacket().
        action.invalidate = {&applicationPacketProvider(savedId_)};
        action.successText = [] { return text::tx("Candidature marquée comme soumise", "Application marked as submitted"); };
        // The dialog fills typed through the pointer it was given, so the copy is only meaningful
        // after the wait above.
        action.sends = typed;
        // Captures values and the container pointer but not the view, so recording can finish
        // after the page has closed. refreshSheet() runs only once recordSubmission() has
        // completed; if that throws, nothing is refreshed.
        kit::runScreenAction(run, container_, std::move(action),
                             [c = &container_, saved = savedId_, applicationId, ref = *reference]() -> QCoro::Task<> {
                                 auto client = engine::requireEngineClientForScreen(*c);
                                 co_await packetcalls::recordSubmission(client, applicationId, ref);
                                 // The sheet and the lists show the new status when they are shown again.
                                 refreshSheet(*c, saved, applicationId);
                             });
    });
}

ApplicationPacketScreen::ApplicationPacketScreen(cells::Container &container, QString savedId, QWidget *parent)
    : QWidget(parent), container_(container), savedId_(std::move(savedId))
{
    setObjectName(QStringLiteral("ApplicationPacketScreen"));
    kit::AsyncView::Options<ApplicationPacket> options;
    // With this option new data goes to the existing view's setPacket() instead of making a second
    // view, which is what lets focus and scroll position carry over.
    options.update = kit::AsyncView::updateWith(&ApplicationPacketView::setPacket);
    view_ = new kit::AsyncView(
        container_, applicationPacketProvider(savedId_),
        [this](const ApplicationPacket &packet) -> QWidget * { return new ApplicationPacketView(container_, savedId_, packet); },
        options);
    // ApplicationPacketView is itself a scroll area, so the scaffold must not scroll too. view_
    // has to exist before this line because it is passed as the body.
    scaffold_ = new kit::PageScaffold({.title = {}, .subtitle = {}, .body = view_, .actions = {}, .scrollable = false});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);
    text::onLanguageChanged(this, [this] {
        scaffold_->setTitle(text::tx("Dossier de candidature assistée", "Assisted Application Packet"));
        scaffold_->setSubtitle(text::tx("Consultez votre dossier complet, copiez les réponses et finalisez votre candidature sur le site officiel.",
                                        "Review your complete application packet, copy answers, and submit directly on the official site."));
    });
}

// The content is taken as a packet view only in the Data state; in any other state, or if the
// content is of another type, the result is null, and callers must check for it.
ApplicationPacketView *ApplicationPacketScreen::packetView() const
{
    return view_->shown() == kit::AsyncView::Shown::Data ? qobject_cast<ApplicationPacketView *>(view_->content()) : nullptr;
}

} // namespace tsy::tracking
