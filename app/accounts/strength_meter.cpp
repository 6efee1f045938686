/*
 * Rates a password while it is typed and shows the result as a bar with a name. Each edit restarts
 * a timer; when it runs out, check() sends the text to the checker and keeps the answer only if
 * the field still holds that text. Score and problems are the state the display is derived from:
 * level() combines them, and redraw() turns the level into bar, name and colour, or shows the
 * rules for a new password instead.
 */
#include "accounts/strength_meter.h"

#include "accounts/auth_controller.h"
#include "kit/forms/form_field.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "kit/theme/theme.h"
#include "kit/theme/spacing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tsy::accounts {

const cells::Provider<std::chrono::milliseconds> strengthDebounceProvider{
    "strengthDebounce", [](cells::Ref) { return std::chrono::milliseconds(300); }};

namespace {
// The arguments are taken by value because a coroutine keeps its own copies across the wait;
// references could dangle once the caller has returned.
QCoro::Task<PasswordStrength> checkWith(cells::Container *c, QString password, QStringList hints)
{
    auto controller = c->notifier(authStateProvider);
    auto answer = co_await controller->checkPasswordStrength(std::move(password), std::move(hints));
    co_return answer;
}
} // namespace

StrengthChecker engineStrengthChecker(cells::Container &container, std::function<QStringList()> hints)
{
    cells::Container *c = &container;
    // hints is called for every check, so it gives the current texts of the other fields; an empty
    // function gives no hints. The container is held by pointer and must outlive the checker.
    return [c, hints = std::move(hints)](QString password) { return checkWith(c, std::move(password), hints ? hints() : QStringList{}); };
}

StrengthBar::StrengthBar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StrengthBar::setLevel(int level, const QColor &color)
{
    // Even the lowest level fills a fifth, so that it shows: level 0 gives 0.2, level 2 gives 0.6
    // and level 4 the full width. Levels outside 0 to 4 are clamped first.
    fraction_ = (std::clamp(level, 0, 4) + 1) / 5.0;
    color_ = color;
    update();
}

void StrengthBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the height as radius makes the ends fully round. The track is painted first and the
    // filled part over it.
    const qreal r = height() / 2.0;
    p.setBrush(kit::currentTheme().scheme.surfaceContainerHighest);
    p.drawRoundedRect(rect(), r, r);
    QRectF filled = rect();
    filled.setWidth(width() * fraction_);
    p.setBrush(color_);
    p.drawRoundedRect(filled, r, r);
}

PasswordStrengthMeter::PasswordStrengthMeter(QLineEdit *field, StrengthChecker checker, std::chrono::milliseconds debounce,
                                             QWidget *parent)
    : QWidget(parent), field_(field), checker_(std::move(checker)), timer_(new QTimer(this)), hint_(new QLabel),
      row_(new QWidget), bar_(new StrengthBar), name_(new QLabel)
{
    timer_->setSingleShot(true);
    timer_->setInterval(debounce);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    name_->setTextFormat(Qt::PlainText);
    auto *row = new QHBoxLayout(row_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::Spacing::item);
    row->addWidget(bar_, 1);
    row->addWidget(name_);
    layout->addWidget(hint_);
    layout->addWidget(row_);
    connect(timer_, &QTimer::timeout, this, &PasswordStrengthMeter::check);
    connect(field, &QLineEdit::textChanged, this, &PasswordStrengthMeter::textChanged);
    text::onLanguageChanged(this, [this] { redraw(); });
    kit::onThemeChanged(this, [this] { redraw(); });
}

void PasswordStrengthMeter::textChanged(const QString &text)
{
    // Stopped before the empty test, so that clearing the field also cancels a check still waiting
    // for its turn.
    timer_->stop();
    if (text.isEmpty()) {
        score_ = -1;
        problems_.clear();
        redraw();
        return;
    }
    // The previous level stays on show until the new answer comes. With 300 ms, keys at 0, 100 and
    // 200 ms lead to one check at about 500 ms.
    pending_ = text;
    timer_->start();
}

void PasswordStrengthMeter::check()
{
    const QString sent = pending_;
    async::spawn(QStringLiteral("password strength"), [this, sent]() -> QCoro::Task<> {
        // The meter may be destroyed during the wait. The guard is tested before field_, which is
        // itself a member and could not be read then.
        QPointer<PasswordStrengthMeter> self(this);
        PasswordStrength answer;
        bool failed = false;
        try {
            answer = co_await checker_(sent);
        } catch (...) {
            failed = true;
        }
        // An answer for an older text is dropped.
        if (!self || !field_ || field_->text() != sent)
            co_return;
        if (failed) {
            // The level shown was for an earlier text: the rules again rather than a level
            // this text never got.
            score_ = -1;
            problems_.clear();
            redraw();
            co_return;
        }
        // -1 is reserved for no result, so a negative score from the checker counts as 0.
        score_ = std::max(0, answer.score);
        problems_ = answer.problems;
        redraw();
    });
}

int PasswordStrengthMeter::level() const
{
    if (score_ < 0)
        return -1;
    // These two problems override the score: a 3 with "too_short" is still level 0. Other problems
    // do not lower the level, and a score above 4 counts as 4.
    if (problems_.contains(QStringLiteral("too_short")) || problems_.contains(QStringLiteral("compromised")))
        return 0;
    return std::min(score_, 4);
}

QString PasswordStrengthMeter::levelName() const
{
    switch (level()) {
    case 0: return text::tx("Très faible", "Very weak");
    case 1: return text::tx("Faible", "Weak");
    case 2: return text::tx("Moyen", "Fair");
    case 3: return text::tx("Bon", "Good");
    case 4: return text::tx("Excellent", "Excellent");
    default: return QString();
    }
}

QColor PasswordStrengthMeter::levelColor() const
{
    switch (level()) {
    case 2: return QColor(0xF2, 0xA9, 0x00);
    case 3:
    case 4: return QColor(0x1E, 0x9E, 0x4A);
    // Levels 0 and 1 share the theme's error colour, looked up on each call so that it follows a
    // theme change.
    default: return kit::currentTheme().scheme.error;
    }
}

void PasswordStrengthMeter::redraw()
{
    const bool hint = showsHint();
    hint_->setVisible(hint);
    row_->setVisible(!hint);
    // Set even while hidden, so the hint has the right language and colour when it comes back.
    hint_->setText(kit::rules::newPasswordHint());
    hint_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(kit::currentTheme().scheme.onSurfaceVariant.name()));
    if (hint)
        return;
    const QColor color = levelColor();
    bar_->setLevel(level(), color);
    name_->setText(levelName());
    name_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(color.name()));
    // The bar is only painted and has no text of its own, so the row carries the level's name for
    // screen readers.
    row_->setAccessibleName(levelName());
}

} // namespace tsy::accounts
