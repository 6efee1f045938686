#include "kit/pageparts/states.h"

#include "kit/a11y/accessibility.h"

#include "platform/text/text.h"
#include "kit/errors/error_message.h"
#include "kit/pageparts/details_disclosure.h"
#include "kit/theme/styled.h"
#include "kit/layout/layout.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tsy::kit {

namespace {

// An indeterminate circular progress indicator.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(40, 40);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 12) % 360;
            update();
        });
        timer->start(33);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
        QPen track(currentTheme().scheme.surfaceContainerHigh, 4);
        p.setPen(track);
        p.drawEllipse(r);
        QPen arc(currentTheme().scheme.primary, 4, Qt::SolidLine, Qt::RoundCap);
        p.setPen(arc);
        p.drawArc(r, -angle_ * 16, 100 * 16);
    }

private:
    int angle_ = 0;
};

QVBoxLayout *centredColumn(QWidget *owner, int maxWidth, QWidget **block)
{
    auto *inner = new QWidget(owner);
    inner->setMaximumWidth(maxWidth);
    // Centred by the room on either side rather than by an alignment: a layout asks an aligned
    // block its height for the whole width, so a wrapped text narrower than that was given
    // too few lines' height and lost its end and the button under it.
    layout::Column{layout::Stretch{},
                   layout::Row{layout::Stretch{1}, layout::Grow{inner, 1000}, layout::Stretch{1}},
                   layout::Stretch{}}
        .padding(Padding::card)
        .attachTo(owner);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::field);
    *block = inner;
    return column;
}

} // namespace

LoadingState::LoadingState(QWidget *parent) : QWidget(parent)
{
    QWidget *block = nullptr;
    auto *column = centredColumn(this, 480, &block);
    column->addWidget(new Spinner(block), 0, Qt::AlignHCenter);
    auto *label = styledLabel({}, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant, block);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    text::onLanguageChanged(label, [label] { label->setText(text::tx("Chargement…", "Loading…")); });
}

ErrorState::ErrorState(std::exception_ptr error, std::function<void()> onRetry, QWidget *parent) : QWidget(parent)
{
    QWidget *block = nullptr;
    auto *column = centredColumn(this, 480, &block);
    column->addWidget(new IconGlyph(icons::errorOutline, 48, &ColorScheme::error, block), 0, Qt::AlignHCenter);
    message_ = styledLabel({}, &TextStyles::bodyLarge, &ColorScheme::onSurface, block);
    message_->setObjectName(QStringLiteral("errorMessage"));
    message_->setAlignment(Qt::AlignCenter);
    column->addWidget(message_);
    // The text is always the catalogue's, in the active language; what the engine said in its
    // own words goes under "Technical details". Logged once, when first shown.
    logShownError(error);
    const ErrorTexts first = errorPanelTexts(text::current(), error);
    message_->setText(first.message);
    // An error that takes a page's place is said when it shows, as a notice is: the reader
    // would otherwise stay silent while the page it waited for never comes.
    a11y::setKind(message_, a11y::Kind::alert);
    message_->setAccessibleName(first.message);
    if (!first.details.isEmpty()) {
        details_ = new DetailsDisclosure(block);
        details_->showAsProse(96);
        details_->setDetails(first.details);
    }
    text::onLanguageChanged(message_, [this, error] {
        message_->setText(errorPanelTexts(text::current(), error).message);
        message_->setAccessibleName(message_->text());
    });
    if (onRetry) {
        retry_ = new QPushButton(block);
        retry_->setProperty(kVariant, "filled");
        onThemeChanged(retry_, [this] { retry_->setIcon(glyphIcon(icons::refresh, 18, currentTheme().scheme.onPrimary)); });
        column->addSpacing(Spacing::dense);
        column->addWidget(retry_, 0, Qt::AlignHCenter);
        connect(retry_, &QPushButton::clicked, this, [onRetry = std::move(onRetry)] { onRetry(); });
        text::onLanguageChanged(retry_, [this] { retry_->setText(text::tx("Réessayer", "Retry")); });
    }
    if (details_)
        column->addWidget(details_);
}

QString ErrorState::message() const { return message_->text(); }

EmptyState::EmptyState(Icon icon, const QString &title, const QString &message, QWidget *action, QWidget *parent)
    : QWidget(parent)
{
    QWidget *block = nullptr;
    auto *column = centredColumn(this, 440, &block);
    auto *circle = new QWidget(block);
    circle->setFixedSize(72, 72);
    circle->setObjectName(QStringLiteral("emptyCircle"));
    themedStyleSheet(circle, [](const Theme &t) {
        return QStringLiteral("#emptyCircle { background: %1; border-radius: 36px; }").arg(t.scheme.primaryContainer.name());
    });
    auto *circleLayout = new QVBoxLayout(circle);
    circleLayout->setContentsMargins(0, 0, 0, 0);
    circleLayout->addWidget(new IconGlyph(icon, 36, &ColorScheme::onPrimaryContainer, circle), 0, Qt::AlignCenter);
    column->addWidget(circle, 0, Qt::AlignHCenter);
    title_ = styledLabel(title, &TextStyles::titleMedium, &ColorScheme::onSurface, block);
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_);
    message_ = styledLabel(message, &TextStyles::bodyMedium, &ColorScheme::onSurfaceVariant, block);
    message_->setAlignment(Qt::AlignCenter);
    message_->setVisible(!message.isEmpty());
    column->addWidget(message_);
    if (action)
        column->addWidget(action, 0, Qt::AlignHCenter);
}

void EmptyState::setTitle(const QString &title) { text::setPlainText(title_, title); }

void EmptyState::setMessage(const QString &message)
{
    text::setPlainText(message_, message);
    message_->setVisible(!message.isEmpty());
}

} // namespace tsy::kit
