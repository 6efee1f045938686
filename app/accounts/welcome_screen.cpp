#include "accounts/welcome_screen.h"

#include "accounts/auth_controller.h"
#include "kit/a11y/accessibility.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/forms/form_parts.h"
#include "platform/text/text.h"
#include "kit/pageparts/frames.h"
#include "kit/pageparts/icons.h"
#include "kit/settings/language_picker.h"
#include "kit/settings/settings.h"
#include "kit/theme/theme.h"
#include "kit/layout/layout.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextBoundaryFinder>

namespace tsy::accounts {

namespace {

// The first grapheme of the name in upper case; "?" for an empty name.
QString initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1).toUpper();
}

} // namespace

ProfileCard::ProfileCard(LocalProfile profile, std::function<void()> activate, QWidget *parent)
    : QFrame(parent), profile_(std::move(profile)), activate_(std::move(activate))
{
    setObjectName(QStringLiteral("profileCard"));
    setProperty("tsyVariant", QStringLiteral("card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(profile_.displayName);
    kit::a11y::setKind(this, kit::a11y::Kind::button);
    kit::a11y::setPressAction(this, [this] {
        if (activate_)
            activate_();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kit::Padding::tile);
    row->setSpacing(kit::Spacing::field);
    auto *avatar = text::plainLabel(initialOf(profile_.displayName));
    avatar->setObjectName(QStringLiteral("avatar"));
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    auto *name = text::plainLabel(profile_.displayName);
    QFont f = name->font();
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    auto *arrow = new kit::IconGlyph(kit::Icon{0xe5cc}, 22); // chevron_right
    row->addWidget(avatar);
    row->addWidget(name, 1);
    row->addWidget(arrow);
    const auto recolor = [this, avatar] {
        const auto &c = kit::currentTheme().scheme;
        avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px; font-weight: 600;")
                                  .arg(c.primaryContainer.name(), c.onPrimaryContainer.name()));
        setStyleSheet(QStringLiteral("QFrame#profileCard:hover { border-color: %1; }"
                                     " QFrame#profileCard:focus { border: 2px solid %2; }")
                          .arg(c.primary.name(), kit::currentTheme().focusRing().name()));
    };
    kit::onThemeChanged(this, recolor);
}

void ProfileCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && activate_)
        activate_();
}

void ProfileCard::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && activate_) {
        activate_();
        return;
    }
    QFrame::keyPressEvent(event);
}

std::vector<LocalProfile> WelcomeScreen::ordered(std::vector<LocalProfile> profiles, const std::optional<QString> &lastProfile)
{
    if (!lastProfile)
        return profiles;
    std::stable_partition(profiles.begin(), profiles.end(), [&](const LocalProfile &p) { return p.id == *lastProfile; });
    return profiles;
}

WelcomeScreen::WelcomeScreen(cells::Container &container, QWidget *parent) : QWidget(parent), container_(container)
{
    setObjectName(QStringLiteral("WelcomeScreen"));
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    auto *cards = new QWidget;
    cardsBox_ = new QVBoxLayout(cards);
    cardsBox_->setContentsMargins(0, 0, 0, 0);
    cardsBox_->setSpacing(kit::Spacing::field);
    column->addWidget(cards);
    create_ = kit::makeButton(kit::ButtonWeight::primary);
    create_->setIcon(kit::glyphIcon(kit::icons::add, 20, kit::currentTheme().scheme.onPrimary));
    otherEmail_ = kit::makeButton(kit::ButtonWeight::secondary);
    import_ = kit::makeButton(kit::ButtonWeight::text);
    import_->setIcon(kit::glyphIcon(kit::Icon{0xe2c6}, 20, kit::currentTheme().scheme.primary)); // upload_file
    column->addSpacing(kit::Spacing::item);
    column->addWidget(create_);
    column->addWidget(otherEmail_);
    column->addWidget(import_);

    layout_ = new kit::AuthLayout({QString(), QString(), form, new kit::LanguagePicker(container)});
    kit::layout::Column{layout_}.attachTo(this);

    connect(create_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::registration()); });
    connect(otherEmail_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::login()); });
    connect(import_, &QPushButton::clicked, this, [this] { kit::goTo(container_, kit::locations::importProfile()); });

    cells::watch(this, container_, authStateProvider, [this](const AuthState &) { rebuild(); });
    cells::watch(this, container_, kit::settingsProvider, [this](const kit::AppSettings &) { rebuild(); }, false);
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

QList<ProfileCard *> WelcomeScreen::cards() const
{
    QList<ProfileCard *> out;
    for (int i = 0; i < cardsBox_->count(); ++i)
        if (auto *c = qobject_cast<ProfileCard *>(cardsBox_->itemAt(i)->widget()))
            out << c;
    return out;
}

void WelcomeScreen::rebuild()
{
    const auto next = ordered(profilesOf(container_.read(authStateProvider)), container_.read(kit::settingsProvider).lastProfile);
    if (next != shown_ || cards().size() != int(next.size())) {
        shown_ = next;
        while (auto *item = cardsBox_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto &p : shown_) {
            const QString id = p.id;
            cardsBox_->addWidget(new ProfileCard(p, [this, id] { kit::goTo(container_, kit::locations::login(id)); }));
        }
        // The profiles come after the page: the focus it got on arrival moves up to the
        // first of them, unless the user has taken it elsewhere.
        QWidget *focus = window()->focusWidget();
        if (!cards().isEmpty() && isVisible() && (!focus || focus == create_))
            cards().constFirst()->setFocus(Qt::OtherFocusReason);
    }
    otherEmail_->setVisible(!shown_.empty());
    // Cards are made after the buttons and the language picker; Tab follows the screen
    // from the top instead.
    QWidget *previous = nullptr;
    for (auto *card : cards()) {
        if (previous)
            QWidget::setTabOrder(previous, card);
        previous = card;
    }
    if (previous)
        QWidget::setTabOrder(previous, create_);
    auto *picker = findChild<kit::LanguagePicker *>();
    kit::a11y::orderTabs({create_, otherEmail_, import_, picker ? picker->frenchButton() : nullptr,
                          picker ? picker->englishButton() : nullptr});
    applyTexts();
}

void WelcomeScreen::applyTexts()
{
    create_->setText(text::tx("Créer un profil", "Create a profile"));
    otherEmail_->setText(text::tx("Se connecter avec un autre courriel", "Sign in with another e-mail"));
    import_->setText(text::tx("Importer un profil depuis une sauvegarde", "Import a profile from a backup"));
    const bool none = shown_.empty();
    title_ = none ? text::tx("Bienvenue", "Welcome") : text::tx("Choisissez votre profil", "Choose your profile");
    subtitle_ = none ? text::tx("Un profil est chiffré avec votre mot de passe. Personne d'autre, pas même Brenlow Labs, ne peut le lire.",
                                "A profile is encrypted with your password. Nobody else, not even Brenlow Labs, can read it.")
                     : QString();
    layout_->setTitle(title_);
    layout_->setSubtitle(subtitle_);
}

} // namespace tsy::accounts
