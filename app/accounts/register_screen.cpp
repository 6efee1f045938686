/*
 * Creates a local profile and then shows its recovery phrase without leaving the route. submit()
 * validates the form and asks the auth controller to register, but does not change the page
 * itself: the screen watches the auth state, and applyState() stacks the phrase page on top once a
 * signed-in state carries a phrase. The phrase view keeps its own copy of the words, controls
 * their time on the clipboard, and tells the controller to drop the pending phrase when the user
 * continues. Continue stays disabled until the box saying the phrase is stored is ticked.
 */
#include "accounts/register_screen.h"

#include "accounts/auth_controller.h"
#include "kit/a11y/accessibility.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/forms/form_field.h"
#include "kit/actions/screen_action.h"
#include "kit/widgets/buttons.h"
#include "kit/pageparts/error_slot.h"
#include "kit/forms/unsent_texts.h"
#include "accounts/strength_meter.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/dialogs/dialogs.h"
#include "kit/errors/error_message.h"
#include "kit/layout/layout.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include "kit/theme/spacing.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>

namespace tsy::accounts {

// One minute by default. The view reads it once, in its constructor, so an override has to be in
// place before the view is built.
const cells::Provider<std::chrono::milliseconds> phraseClipboardLifetimeProvider{
    "phraseClipboardLifetime", [](cells::Ref) { return std::chrono::milliseconds(60'000); }};

namespace {
QString phraseTitle() { return text::tx("Votre phrase de récupération", "Your recovery phrase"); }
QString phraseSubtitle()
{
    return text::tx("Notez ces 12 mots dans l'ordre et conservez-les hors de l'ordinateur. Ils sont le seul moyen de récupérer vos données si vous oubliez votre mot de passe. Ils ne seront plus jamais affichés.",
                    "Write these 12 words down in order and keep them away from this computer. They are the only way to recover your data if you forget your password. They will never be shown again.");
}
} // namespace

RecoveryPhraseView::RecoveryPhraseView(cells::Container &container, QString phrase, QWidget *parent)
    : QWidget(parent), container_(container), phrase_(std::move(phrase))
{
    setObjectName(QStringLiteral("RecoveryPhraseView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("phraseBox"));
    // The twelve words in order: a list a reader can walk, one word a row.
    kit::a11y::setKind(box, kit::a11y::Kind::list);
    text::onLanguageChanged(box, [box] { box->setAccessibleName(phraseTitle()); });
    // The split is at single spaces, so the phrase must arrive with exactly one between words: two
    // in a row would give an empty chip and shift the numbers after it.
    const QStringList words = phrase_.split(QLatin1Char(' '));
    for (int i = 0; i < words.size(); ++i) {
        // Two plain labels: the number muted, the word semi-bold.
        auto *chip = new QFrame;
        chip->setObjectName(QStringLiteral("phraseChip"));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(10, 6, 10, 6);
        chipRow->setSpacing(kit::Spacing::none);
        auto *number = text::plainLabel(QStringLiteral("%1. ").arg(i + 1));
        number->setObjectName(QStringLiteral("chipNumber"));
        auto *word = text::plainLabel(words.at(i));
        QFont bold = word->font();
        bold.setWeight(QFont::DemiBold);
        word->setFont(bold);
        chipRow->addWidget(number);
        chipRow->addWidget(word);
        chipRow->addStretch();
        // The visible text is spread over two labels, so the joined form, such as "3. word", is
        // kept as a property. The accessible name and chipTexts() both take it from there.
        chip->setProperty("plain", QStringLiteral("%1. %2").arg(i + 1).arg(words.at(i)));
        chip->setAccessibleName(chip->property("plain").toString());
        kit::a11y::setKind(chip, kit::a11y::Kind::listItem);
        chips_ << chip;
    }
    kit::layout::Grid{}.flow(std::vector<QWidget *>(chips_.begin(), chips_.end()), 3).spacing(8, 8).padding({14, 14, 14, 14}).attachTo(box);
    // One style sheet on the box also reaches the chips and their numbers through their object
    // names. Renaming phraseBox, phraseChip or chipNumber without changing these selectors would
    // silently lose the colours and borders.
    kit::onThemeChanged(box, [box] {
        const auto &c = kit::currentTheme().scheme;
        box->setStyleSheet(QStringLiteral("QFrame#phraseBox { background: %1; border-radius: 14px; }"
                                          " QFrame#phraseChip { background: %2; border: 1px solid %3; border-radius: 8px; }"
                                          " QLabel#chipNumber { color: %4; }")
                               .arg(c.primaryContainer.name(), c.surface.name(), c.outlineVariant.name(), c.onSurfaceVariant.name()));
    });
    copy_ = kit::makeButton(kit::ButtonWeight::text);
    kit::setButtonIcon(copy_, kit::icons::contentCopy);
    stored_ = new QCheckBox;
    continue_ = kit::makeButton(kit::ButtonWeight::primary);
    continue_->setEnabled(false);
    column->addWidget(box);
    column->addWidget(copy_, 0, Qt::AlignRight);
    column->addWidget(stored_);
    column->addWidget(continue_);
    // Being a child of the view, the timer dies with it and cannot fire afterwards; the destructor
    // covers that case.
    clipboardExpiry_ = new QTimer(this);
    clipboardExpiry_->setSingleShot(true);
    clipboardExpiry_->setInterval(container_.read(phraseClipboardLifetimeProvider));
    connect(clipboardExpiry_, &QTimer::timeout, this, [this] {
        // Whatever the user copied since stays.
        if (auto *clipboard = QGuiApplication::clipboard(); clipboard && clipboard->text() == phrase_)
            clipboard->setText(QString());
    });
    connect(copy_, &QPushButton::clicked, this, [this] {
        // Marked as a secret so that clipboard managers neither show nor keep it.
        auto *data = new QMimeData;
        data->setText(phrase_);
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
        QGuiApplication::clipboard()->setMimeData(data);
        // Starting a running timer begins its interval again, so a second copy after 40 of the
        // default 60 seconds leaves the phrase another full 60.
        clipboardExpiry_->start();
        kit::showMessageSnackbar(this, text::tx("Copié dans le presse-papiers", "Copied to clipboard"));
    });
    // Follows the box both ways: clearing the tick disables Continue again.
    connect(stored_, &QCheckBox::toggled, continue_, &QPushButton::setEnabled);
    connect(continue_, &QPushButton::clicked, this, [this] {
        // Set before the controller is told, because clearing the pending phrase changes the auth
        // state and may lead to this view being destroyed. The destructor then finds the flag and
        // leaves the clipboard alone.
        confirmed_ = true;
        QGuiApplication::clipboard()->setText(QString());
        container_.notifier(authStateProvider)->clearPendingRecoveryPhrase();
    });
    text::onLanguageChanged(this, [this] {
        copy_->setText(text::tx("Copier", "Copy"));
        stored_->setText(text::tx("J'ai noté ma phrase de récupération en lieu sûr", "I have stored my recovery phrase in a safe place"));
        continue_->setText(text::tx("Continuer", "Continue"));
    });
}

RecoveryPhraseView::~RecoveryPhraseView()
{
    // After Continue the clipboard has already been dealt with, and anything on it now is from a
    // later copy.
    if (confirmed_)
        return;
    // Without Continue the expiry timer goes away with the view, so the phrase is removed at once
    // instead of at the end of its interval. The comparison keeps other text the user has copied
    // in the meantime.
    auto *clipboard = QGuiApplication::clipboard();
    if (clipboard && clipboard->text() == phrase_)
        clipboard->setText(QString());
}

// Gives the chips in phrase order with their numbers, as a screen reader gets them, rather than
// the bare words.
QStringList RecoveryPhraseView::chipTexts() const
{
    QStringList out;
    for (auto *c : chips_)
        out << c->property("plain").toString();
    return out;
}

namespace {

// How far to indent a text button so that its label starts where the check box's label
// does: the button sits under the box as a link belonging to its sentence.
int indentUnderLabel(QCheckBox *box, QPushButton *button)
{
    // Style sheets and fonts are applied when a widget is polished, which normally happens when it
    // is first shown. Measuring before that could use the wrong font or padding.
    box->ensurePolished();
    button->ensurePolished();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const int labelStart = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).left();
    // The button centres its text, so half of the width left over is the blank before it. With a
    // label starting at 24, a button 100 wide and text 80 wide, the inset is 10 and the result 14.
    const int textInset = (button->sizeHint().width() - button->fontMetrics().horizontalAdvance(button->text())) / 2;
    // A button with more inner blank than the check box needs would give a negative margin, so the
    // indent stops at 0.
    return std::max(0, labelStart - textInset);
}

} // namespace

// ---------------------------------------------------------------------------
RegisterScreen::RegisterScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("RegisterScreen"));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    name_ = new kit::TextField([] { return text::tx("Nom affiché", "Display name"); });
    name_->setObjectName(QStringLiteral("registerName"));
    name_->setValidator(kit::rules::required);
    name_->setLeadingIcon(kit::icons::person);
    email_ = new kit::TextField([] { return text::tx("Adresse électronique", "E-mail address"); });
    email_->setObjectName(QStringLiteral("registerEmail"));
    email_->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    email_->setLeadingIcon(kit::icons::mail);
    email_->setValidator(kit::rules::strictEmail);
    password_ = new kit::PasswordField([] { return text::tx("Mot de passe", "Password"); });
    password_->setValidator(kit::rules::newPassword);
    // Name and e-mail go along as hints, read at the time of each check. Editing either does not
    // start a new check by itself, since the meter listens to the password field.
    meter_ = new PasswordStrengthMeter(password_->lineEdit(),
                                       engineStrengthChecker(container, [this] { return QStringList{name_->text(), email_->text()}; }),
                                       container.read(strengthDebounceProvider));
    confirm_ = new kit::PasswordField([] { return text::tx("Confirmer le mot de passe", "Confirm password"); });
    // Compares with the password as it is when the validator runs. submit() validates this field
    // again, so a password changed after the confirmation was typed is still caught.
    confirm_->setValidator([this](const QString &t) -> std::optional<QString> {
        if (t != password_->text())
            return text::tx("Les mots de passe ne correspondent pas", "Passwords do not match");
        return std::nullopt;
    });
    terms_ = new QCheckBox;
    readTerms_ = kit::makeButton(kit::ButtonWeight::text);
    error_ = new kit::ErrorSlot;
    submit_ = new kit::BusyButton;
    haveProfile_ = kit::makeButton(kit::ButtonWeight::text);
    column->addWidget(name_);
    column->addWidget(email_);
    column->addWidget(password_);
    column->addWidget(meter_);
    column->addWidget(confirm_);
    column->addWidget(terms_);
    // The link gets a row of its own so that its left margin can move it under the check box's
    // label without shifting the fields around it.
    auto *termsLink = new QWidget;
    auto *termsLinkRow = new QHBoxLayout(termsLink);
    termsLinkRow->setContentsMargins(0, 0, 0, 0);
    termsLinkRow->addWidget(readTerms_, 0, Qt::AlignLeft);
    column->addWidget(termsLink);
    column->addWidget(error_);
    column->addWidget(submit_);
    column->addWidget(haveProfile_);
    formPage_ = new kit::AuthLayout({QString(), QString(), form, nullptr});

    // Only the form page exists at first. The phrase page is added by applyState() when there is a
    // phrase to show.
    stack_ = new QStackedLayout(this);
    stack_->addWidget(formPage_);

    // Enter walks down the fields and submits from the last one.
    connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { email_->lineEdit()->setFocus(); });
    connect(email_->lineEdit(), &QLineEdit::returnPressed, this, [this] { password_->lineEdit()->setFocus(); });
    connect(password_->lineEdit(), &QLineEdit::returnPressed, this, [this] { confirm_->lineEdit()->setFocus(); });
    connect(confirm_->lineEdit(), &QLineEdit::returnPressed, this, &RegisterScreen::submit);
    connect(submit_, &QPushButton::clicked, this, &RegisterScreen::submit);
    connect(haveProfile_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::welcome()); });
    connect(readTerms_, &QPushButton::clicked, this, [this] {
        // The coroutine holds the container and not the screen, so nothing in it touches this
        // widget after the wait.
        async::spawn(QStringLiteral("read the terms"), [c = &container_]() -> QCoro::Task<> {
            auto shown = c->read(kit::routerProvider)->router->push(kit::locations::legal());
            co_await shown;
        });
    });
    text::onLanguageChanged(this, [this, termsLinkRow] {
        formPage_->setTitle(text::tx("Créer votre profil local", "Create your local profile"));
        formPage_->setSubtitle(text::tx("Un profil est chiffré avec votre mot de passe. Personne d'autre, pas même Brenlow Labs, ne peut le lire.",
                                        "A profile is encrypted with your password. Nobody else, not even Brenlow Labs, can read it."));
        terms_->setText(text::tx("J'accepte les conditions d'utilisation et la politique de confidentialité",
                                 "I accept the terms of use and the privacy policy"));
        readTerms_->setText(text::tx("Lire les conditions", "Read the terms"));
        submit_->setLabel(text::tx("Créer un compte", "Create an account"));
        haveProfile_->setText(text::tx("J'ai déjà un profil", "I already have a profile"));
        // Must follow the setText calls above, because the indent is measured from both texts and
        // their widths differ between languages.
        termsLinkRow->setContentsMargins(indentUnderLabel(terms_, readTerms_), 0, 0, 0);
        // Null until a phrase has arrived. From then on a language change has to retitle that page
        // too, as its title and subtitle were passed to it as fixed strings.
        if (phrasePage_) {
            phrasePage_->setTitle(phraseTitle());
            phrasePage_->setSubtitle(phraseSubtitle());
        }
    });
    // The state passed in is ignored; applyState() reads the current one from the container.
    cells::watch(this, container_, authStateProvider, [this](const AuthState &) { applyState(); });
    QTimer::singleShot(0, this, [this] { name_->lineEdit()->setFocus(); });
}

void RegisterScreen::applyState()
{
    const AuthState state = container_.read(authStateProvider);
    const auto *in = signedIn(state);
    // Both conditions matter: a signed-in state without a phrase leaves the form showing.
    const bool pending = in && in->recoveryPhrase;
    // The test on phrase_ makes this happen once. Later state changes neither stack a second page
    // nor rebuild the first, which would lose the tick in its box. When the controller drops the
    // phrase, the page stays as it is, since the view holds its own copy of the words.
    if (pending && !phrase_) {
        phrase_ = new RecoveryPhraseView(container_, *in->recoveryPhrase);
        phrasePage_ = new kit::AuthLayout({phraseTitle(), phraseSubtitle(), phrase_, nullptr});
        stack_->addWidget(phrasePage_);
        // Adding a page to a stacked layout that already has one does not bring it to the front,
        // so it is made current explicitly.
        stack_->setCurrentWidget(phrasePage_);
        // A new page for the user, though the route stays.
        kit::a11y::focusArrivedPage(phrasePage_);
    }
}

void RegisterScreen::submit()
{
    // Enter in the confirm field arrives here without passing through the button, so a running
    // request has to be tested for.
    if (submit_->busy())
        return;
    if (!kit::validateAll({name_, email_, password_, confirm_}))
        return;
    // The check box is not one of the validated fields, so it is tested by hand and its message
    // goes to the shared error slot. Coming after the fields, it is reported only once they pass.
    if (!terms_->isChecked()) {
        error_->setError(text::tx("Vous devez accepter les conditions d'utilisation.", "You must accept the terms of use."));
        return;
    }
    // Read at the moment of submitting, so a language switched while filling in the form is the
    // one that is sent.
    const QString locale = container_.read(kit::effectiveLocaleProvider);
    auto controller = container_.notifier(authStateProvider);
    // Name and e-mail lose surrounding blanks, while both passwords go as typed: a space at either
    // end is part of the password.
    const QString name = name_->text().trimmed();
    const QString email = email_->text().trimmed();
    const QString password = password_->text();
    const QString confirm = confirm_->text();
    // The values are captured as copies and stay fixed while the request runs. Success is not
    // handled here: the phrase page follows from the auth state through applyState().
    kit::runScreenAction(this, container_, {.what = QStringLiteral("register"), .busyButton = submit_, .errorSlot = error_, .sends = kit::typedTexts({this})}, [=]() {
        return controller->registerAccount(name, email, password, confirm, locale, true);
    });
}

} // namespace tsy::accounts
