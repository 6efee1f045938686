/*
 * Keeps the CV import page in one of two states, told apart by import_: the file choice while it
 * is empty, the review list with Discard and Apply while it holds an import. showImport alone sets
 * import_ and moves the page between them. Upload, decide, apply and discard each run as a
 * coroutine under kit::runScreenAction, call the engine, then pass its answer to showImport, so
 * the page shows what the engine returned and not a local guess. The page may be destroyed while a
 * call is awaited: the coroutines hold a QPointer to it, test it before touching members, and
 * carry the container pointer and import id as captured copies.
 */
#include "profile/cv_import_screen.h"

#include "engine_connection/engine_client.h"

#include "ai/ai_api.h"
#include "ai/ai_consent.h"
#include "kit/format/ui_language.h"
#include "kit/dialogs/save_file.h"
#include "kit/a11y/accessibility.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/dialogs.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/widgets/buttons.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "profile/cv_import_review.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace tsy::profile {

namespace {

// A switch row: the setting's name and what it means, the switch at the end.
kit::ListRow *switchRow(kit::ToggleSwitch *toggle, std::optional<kit::Icon> icon)
{
    toggle->setCheckable(true);
    // Without an icon the row gets a null leading widget.
    return new kit::ListRow({.leading = icon ? new kit::IconGlyph(*icon, 22) : nullptr, .trailing = {toggle}, .wrapTitle = true});
}

} // namespace

// Defined here and not in the header: QPointer casts its QObject to CvImportReviewList, which
// needs the complete class, and the header only declares it.
CvImportReviewList *CvImportScreen::reviewList() const { return review_; }

// Builds both states at once and hides the review side. Labels are left empty while the widgets
// are made; the language callback at the end fills them, so one place holds the texts of both
// languages.
CvImportScreen::CvImportScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("cvImportScreen"));
    using namespace kit::layout;

    choose_ = new kit::BusyButton;
    choose_->setObjectName(QStringLiteral("chooseCvFile"));
    kit::setButtonIcon(choose_, kit::icons::uploadFile);
    connect(choose_, &QPushButton::clicked, this, &CvImportScreen::uploadCvImport);
    empty_ = new kit::EmptyState(kit::icons::fileUpload, QString(), QString(), choose_);

    useAi_ = new kit::ToggleSwitch;
    useAi_->setObjectName(QStringLiteral("cvImportUseAi"));
    // The local aiRow keeps the ListRow type that the language callback needs for setTitle and
    // setSubtitle; the member aiRow_ is a plain QWidget, used for visibility.
    auto *aiRow = switchRow(useAi_, kit::icons::autoAwesome);
    aiRow_ = aiRow;
    aiRow_->setVisible(false);
    keepFile_ = new kit::ToggleSwitch;
    keepFile_->setObjectName(QStringLiteral("cvImportKeepFile"));
    auto *keepRow = switchRow(keepFile_, std::nullopt);
    // The card's message says where the CV text goes, which the AI switch changes.
    connect(useAi_, &QAbstractButton::toggled, this, [this] { refreshTexts(); });

    auto *choiceBody = new QWidget;
    Column{empty_, aiRow_, keepRow}.spacing(Gap::section).attachTo(choiceBody);
    choiceCard_ = new kit::SectionCard({.child = choiceBody});
    choiceCard_->setObjectName(QStringLiteral("cvImportChoice"));

    // Stays empty until an import comes. Its layout is attached here because showImport adds the
    // review list through reviewHolder_->layout().
    reviewHolder_ = new QWidget;
    Column{}.attachTo(reviewHolder_);
    reviewHolder_->setVisible(false);

    auto *body = new QWidget;
    Column{choiceCard_, reviewHolder_, Stretch{}}.attachTo(body);

    discard_ = kit::makeButton(kit::ButtonWeight::secondary);
    discard_->setObjectName(QStringLiteral("discardCvImport"));
    apply_ = kit::makeButton(kit::ButtonWeight::primary, kit::icons::check);
    apply_->setObjectName(QStringLiteral("applyCvImport"));
    discard_->setVisible(false);
    apply_->setVisible(false);
    connect(discard_, &QPushButton::clicked, this, &CvImportScreen::discardCvImport);
    connect(apply_, &QPushButton::clicked, this, &CvImportScreen::applyCvImport);

    scaffold_ = new kit::PageScaffold({.body = body, .actions = {discard_, apply_}}, this);
    Column{scaffold_}.attachTo(this);

    // Offered only while AI is known to be usable: not while that is read, nor when it failed.
    cells::watch(this, container, ai::aiUsableProvider, [this](const cells::AsyncValue<bool> &v) {
        // The value is read last, once the state is known to hold one without an error. A loading
        // state counts as not usable even if it carries a value. The switch keeps its position
        // while its row is hidden, so its checked state means nothing without aiUsable_.
        aiUsable_ = !v.isLoading() && v.hasValue() && !v.hasError() && v.value();
        aiRow_->setVisible(aiUsable_);
        refreshTexts();
    });
    // The review names languages by the engine's reference list: once it is read, the lines
    // shown say them again.
    cells::watch(this, container, refLanguagesProvider, [this](const auto &) {
        if (review_)
            review_->refreshTexts();
    }, false);

    text::onLanguageChanged(this, [this, aiRow, keepRow] {
        scaffold_->setTitle(text::tx("Importer un CV", "Import a CV"));
        scaffold_->setSubtitle(text::tx("Créez des CV optimisés ATS, adaptez-les à vos opportunités et exportez en PDF ou DOCX.",
                                        "Create ATS-optimized CVs, tailor them to opportunities, and export to PDF or DOCX."));
        empty_->setTitle(text::tx("Importer votre CV", "Import your CV"));
        choose_->setLabel(text::tx("Choisir un fichier", "Choose a file"));
        const QString ai = text::tx("Analyser avec l'IA", "Analyse with AI");
        aiRow->setTitle(ai);
        aiRow->setSubtitle(text::tx("Le texte du CV est envoyé sans nom, courriel, téléphone ni liens ; chaque élément reste à valider.",
                                    "The CV text is sent without name, e-mail, phone or links; every item still needs your validation."));
        useAi_->setAccessibleName(ai);
        const QString keep = text::tx("Conserver le fichier du CV", "Keep the CV file");
        keepRow->setTitle(keep);
        keepRow->setSubtitle(text::tx("Le fichier est chiffré dans votre coffre local. Sinon il est supprimé après l'analyse.",
                                      "The file is encrypted in your local vault. Otherwise it is deleted after parsing."));
        keepFile_->setAccessibleName(keep);
        discard_->setText(text::tx("Abandonner l'import", "Discard import"));
        apply_->setText(text::tx("Ajouter au profil", "Add to profile"));
        // The card's message depends on the language as well as on the AI switch, so it is set by
        // its own method and must be refreshed here too.
        refreshTexts();
    });
}

// Run when the switch is toggled, when AI availability changes and when the language changes. The
// condition below is the one uploadCvImport uses to choose an AI upload: change both together, or
// the card announces something other than what is done.
void CvImportScreen::refreshTexts()
{
    // With AI on, the CV text does leave this computer: the card must not say otherwise.
    if (useAi_->isChecked() && aiUsable_)
        empty_->setMessage(text::tx("PDF, DOCX ou TXT, 10 Mo maximum. Avec l'analyse par IA, le texte du CV est envoyé à votre fournisseur d'IA.",
                                    "PDF, DOCX or TXT, up to 10 MB. With AI analysis, the CV text is sent to your AI provider."));
    else
        empty_->setMessage(text::tx("PDF, DOCX ou TXT, 10 Mo maximum. L'analyse se fait sur cet ordinateur, sans envoi en ligne.",
                                    "PDF, DOCX or TXT, up to 10 MB. Parsing happens on this computer, nothing is sent online."));
}

// Shows an import, or goes back to the file choice on nullopt. With a list already there, the new
// import is handed to it in place; a first import builds the list; nullopt removes it.
void CvImportScreen::showImport(std::optional<CvImport> import)
{
    // Read before import_ is overwritten: the focus step at the end compares the state before with
    // the state after.
    const bool wasShown = import_.has_value();
    import_ = std::move(import);
    const bool shown = import_.has_value();
    // The path of an answered decision. It returns before the visibility and focus steps, so the
    // focus stays on the button just pressed.
    if (shown && review_) {
        review_->setImport(*import_);
        return;
    }
    if (shown) {
        // The list takes its own copy of the import and reports each decision through the first
        // callback. It cannot change import_ itself: that happens when the engine's answer comes
        // back to showImport.
        review_ = new CvImportReviewList(
            *import_,
            [this, self = QPointer<CvImportScreen>(this)](CvImportItem item, QString decision, std::optional<CvImportPayload> payload) {
                if (self)
                    decideCvImportItem(std::move(item), std::move(decision), std::move(payload));
            },
            [c = &container_](const QString &code) {
                // Read anew for each name, not captured once: the list may not be loaded when the
                // review is built. Until it is, or for a code it lacks, the code itself is shown.
                const auto languages = c->read(refLanguagesProvider);
                if (languages.hasData())
                    for (const RefLanguage &language : languages.value())
                        if (language.code == code)
                            return kit::uiLanguageCode(text::current()) == QLatin1String("en") ? language.nameEn : language.nameFr;
                return code;
            },
            reviewHolder_);
        reviewHolder_->layout()->addWidget(review_);
    } else if (review_) {
        // Deleted at once, which clears the QPointer: the next import then takes the building path
        // and not the in-place one.
        delete review_.data();
    }
    // Set before the focus is given: hiding a widget that holds the focus makes Qt pass it on,
    // which would undo a choice made earlier.
    reviewHolder_->setVisible(shown);
    discard_->setVisible(shown);
    apply_->setVisible(shown);
    choiceCard_->setVisible(!shown);
    if (shown != wasShown) {
        // The page's content changed in place, and what held the focus may have gone (the file
        // choice, the file dialog): it goes at once to the first item's Accept (Discard when
        // nothing was found), or back to the file choice. Given while the window waits to be
        // active again, it is there once it is.
        QWidget *target = choose_;
        if (shown)
            target = review_->tiles().empty() ? static_cast<QWidget *>(discard_) : review_->tiles().front()->acceptButton();
        target->setFocus(Qt::OtherFocusReason);
    }
}

// Asks for a file, then uploads it. The dialog is awaited before the action starts, so busy_
// covers the reading, the consent and the upload, not the time spent choosing.
void CvImportScreen::uploadCvImport()
{
    if (busy_)
        return;
    async::spawn(QStringLiteral("import a CV into the profile"), [this, self = QPointer<CvImportScreen>(this)]() -> QCoro::Task<> {
        kit::FileDialogRequest request;
        request.title = text::tx("Importer un CV", "Import a CV");
        request.nameFilter = QStringLiteral("CV (*.pdf *.docx *.txt)");
        auto asked = container_.read(kit::fileDialogProvider)(this, request);
        const std::optional<QString> path = co_await std::move(asked);
        // The page is tested first, since the lines after read its members. No path, or an empty
        // one, means nothing was chosen, and the page stays as it was.
        if (!self || !path || path->isEmpty())
            co_return;
        // Both switches are read once, after the dialog closes; toggling them during the upload
        // does not alter it.
        const bool keepFile = keepFile_->isChecked();
        // Only while AI can serve now: a switch left on and hidden since then does not count.
        const bool useAi = useAi_->isChecked() && aiUsable_;
        // Lets the upload reach the container without going through this, which may be gone by
        // then.
        cells::Container *c = &container_;
        kit::runScreenAction(
            this, container_,
            {.what = QStringLiteral("import a CV into the profile"),
             .busyButton = choose_,
             .onBusyChanged =
                 [this](bool running) {
                     // This is the flag the guard at the top tests, so another call during the
                     // upload returns at once.
                     busy_ = running;
                     if (running)
                         choose_->setIcon(QIcon());
                     else
                         kit::setButtonIcon(choose_, kit::icons::uploadFile);
                 },
             .always = [this] { kit::takeBackActivation(this); },
             .length = kit::ActionLength::lengthy},
            [this, self, c, file = *path, keepFile, useAi]() -> QCoro::Task<> {
                // The file is read whole first: if that throws, the coroutine ends before consent
                // is asked or anything is sent.
                const QByteArray bytes = kit::readFileOrThrow(file);
                // The engine gets the bare name, not the path: /docs/cv.pdf is sent as cv.pdf.
                const QString name = QFileInfo(file).fileName();
                // Returns a function that starts an upload, not an upload under way, so nothing is
                // sent until runWithAiConsent calls one of the two it is given. With useAi false,
                // both are the plain upload. Everything is captured by value, so neither depends
                // on the page; QByteArray shares its data, so the copies are cheap.
                const auto upload = [c, bytes, name, keepFile](bool ai) {
                    return std::function<QCoro::Task<CvImport>()>([c, bytes, name, keepFile, ai]() -> QCoro::Task<CvImport> {
                        CvImport made = co_await uploadCvFile(engine::requireEngineClientForScreen(*c), bytes, name, keepFile, ai);
                        co_return made;
                    });
                };
                auto running = ai::runWithAiConsent<CvImport>(this, c, upload(useAi), upload(false));
                std::optional<CvImport> made = co_await std::move(running);
                // Without a result the page stays on the file choice.
                if (self && made)
                    showImport(std::move(made));
            });
    });
}

// Sends one decision; the review list calls it through its callback. The engine answers with the
// whole import, which replaces the one shown.
void CvImportScreen::decideCvImportItem(CvImportItem item, QString decision, std::optional<CvImportPayload> payload)
{
    if (!import_)
        return;
    kit::runScreenAction(this, container_, {.what = QStringLiteral("review a CV import item")},
                         [this, self = QPointer<CvImportScreen>(this), c = &container_, id = import_->id, item = std::move(item),
                          decision = std::move(decision), payload = std::move(payload)]() -> QCoro::Task<> {
                             CvImport now = co_await updateCvImportItem(engine::requireEngineClientForScreen(*c), id, item.id, decision, payload);
                             // An answer may come after the import was discarded or another one
                             // took its place. Comparing ids drops it, so a late answer about
                             // import A cannot overwrite import B or bring A back.
                             if (self && import_ && import_->id == id)
                                 showImport(std::move(now));
                         });
}

// Works in three steps whose order matters: read the profile's skills, settle the items that
// repeat them, then apply what is left.
void CvImportScreen::applyCvImport()
{
    if (!import_)
        return;
    // The import is copied whole because showImport replaces import_ during the loop, while the
    // changes are worked out from the import as it was at the press.
    kit::runScreenAction(this, container_, {.what = QStringLiteral("add a CV import to the profile"), .buttons = {discard_, apply_}},
                         [this, self = QPointer<CvImportScreen>(this), c = &container_, import = *import_]() -> QCoro::Task<> {
                             auto client = engine::requireEngineClientForScreen(*c);
                             // A skill the profile holds already (or that an item before names) is
                             // not added twice: those names leave their items before the apply.
                             const Profile profile = co_await fetchProfile(client);
                             QStringList held;
                             for (const Skill &skill : profile.skills)
                                 held << skill.name;
                             for (const CvImportSkillChange &change : cvImportSkillsAlreadyHeld(import, held)) {
                                 // A payload holds what remains of the item once the repeated
                                 // names are out. With SQL in the profile, an item naming SQL and
                                 // Python is accepted with Python alone; an item naming only SQL
                                 // has nothing left, carries no payload and is rejected.
                                 const QString decision = change.payload ? QStringLiteral("accepted") : QStringLiteral("rejected");
                                 // Awaited one at a time, so each change is answered before the
                                 // apply below. If one throws, nothing is applied, but the changes
                                 // already answered stay with the engine. If the page is left
                                 // meanwhile, the loop goes on and only the display is skipped.
                                 CvImport now = co_await updateCvImportItem(client, import.id, change.item.id, decision, change.payload);
                                 if (self && import_ && import_->id == import.id)
                                     showImport(std::move(now));
                             }
                             const std::int64_t applied = co_await applyCvImportItems(client, import.id);
                             // Comes before the test of self: the profile has changed even if the
                             // user has left this page, and its readers must read it again.
                             c->invalidate(profileProvider);
                             if (!self)
                                 co_return;
                             // Navigation comes last, since it leaves this page, and the message
                             // needs the page.
                             kit::showMessageSnackbar(this, cvImportAppliedText(text::current(), applied));
                             kit::goTo(*c, kit::locations::profile());
                         });
}

void CvImportScreen::discardCvImport()
{
    if (!import_)
        return;
    kit::runScreenAction(this, container_, {.what = QStringLiteral("discard a CV import"), .buttons = {discard_, apply_}},
                         [this, self = QPointer<CvImportScreen>(this), c = &container_, id = import_->id]() -> QCoro::Task<> {
                             // The review goes away only once the engine has deleted the import.
                             // If that throws, showImport is not reached and the import stays on
                             // screen.
                             co_await deleteCvImport(engine::requireEngineClientForScreen(*c), id);
                             if (self)
                                 showImport(std::nullopt);
                         });
}

} // namespace tsy::profile
