// Not a test: draws each kind of button unfocused and with the keyboard focus, in the
// light and the dark theme, into focus-light.png and focus-dark.png in the folder given
// (xvfb-run -a build/tests/kit/focus_sample docs/a11y).
#include "kit/a11y/accessibility.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/theme/styled.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tsy;

namespace {

// Pairs two pictures of each part, one with the focus elsewhere and one with the focus on it. For
// each theme, main applies it first, then has shot() make every part twice in a fresh window, and
// lays the pairs out as rows of one sheet. The sheet's size is added up while the pictures are
// taken, so they all exist before any is painted.
QImage shot(bool dark, QWidget *(*make)(), bool focused)
{
    QWidget window;
    window.setProperty("tsyPage", true);
    window.setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(&window);
    grid->setContentsMargins(16, 16, 16, 16);
    QWidget *part = make();
    // Takes the focus in the unfocused picture, so the window is active in both and only the focus
    // differs. One pixel keeps it out of the way.
    auto *other = new QPushButton(QStringLiteral("x"));
    other->setFixedSize(1, 1);
    grid->addWidget(part, 0, 0);
    grid->addWidget(other, 1, 0);
    window.resize(260, 90);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("the window did not become active: no focus to draw");
    (focused ? part : other)->setFocus();
    // In the password field the part of interest is its button, so the focus moves on from the
    // field to that.
    if (focused)
        if (auto *field = qobject_cast<kit::PasswordField *>(part))
            field->toggleButton()->setFocus();
    // Runs the event loop for a moment, so the repaint caused by the focus change is done before
    // the grab.
    QTest::qWait(30);
    Q_UNUSED(dark);
    // Cuts the picture off 16 pixels below the part: a part whose bottom is at 55 gives a height
    // of 71.
    return window.grab(QRect(0, 0, 260, part->geometry().bottom() + 16)).toImage();
}

QWidget *filled()
{
    auto *b = kit::makeButton(kit::ButtonWeight::primary);
    b->setText(QStringLiteral("Create a profile"));
    return b;
}
QWidget *outlined()
{
    auto *b = kit::makeButton(kit::ButtonWeight::secondary);
    b->setText(QStringLiteral("Sign in with another e-mail"));
    return b;
}
QWidget *textButton()
{
    auto *b = kit::makeButton(kit::ButtonWeight::text);
    b->setText(QStringLiteral("Import a profile"));
    return b;
}
QWidget *password()
{
    return new kit::PasswordField([] { return QStringLiteral("Password"); });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    kit::a11y::install();
    kit::loadEmbeddedFonts();
    text::Localization::instance().setLanguage(text::Language::English);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(folder);
    // Shares its order with names below; the drawing loop pairs the two by index.
    QWidget *(*parts[])() = {filled, outlined, textButton, password};
    const char *names[] = {"filled", "outlined", "text", "Show/Hide"};
    for (bool dark : {false, true}) {
        kit::ThemeManager::instance().apply(dark);
        const auto &theme = kit::currentTheme();
        std::vector<std::pair<QImage, QImage>> shots;
        // The 40 pixels are the heading row, and y starts at the same 40 further down.
        int width = 0, height = 40;
        for (auto *make : parts) {
            shots.emplace_back(shot(dark, make, false), shot(dark, make, true));
            // Two pictures 260 wide plus the 140 of the name column make 660, which matches the
            // columns drawn at 140 and 400.
            width = std::max(width, shots.back().first.width() * 2 + 140);
            height += std::max(shots.back().first.height(), shots.back().second.height());
        }
        QImage sheet(width, height, QImage::Format_ARGB32);
        sheet.fill(theme.pageBackground());
        QPainter p(&sheet);
        p.setPen(theme.scheme.onSurface);
        QFont f = theme.text.labelLarge;
        p.setFont(f);
        p.drawText(QRect(140, 8, 260, 24), Qt::AlignCenter, QStringLiteral("unfocused"));
        p.drawText(QRect(400, 8, 260, 24), Qt::AlignCenter, QStringLiteral("keyboard focus"));
        int y = 40;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            p.drawText(QRect(12, y, 124, shots[i].first.height()), Qt::AlignVCenter, QString::fromLatin1(names[i]));
            p.drawImage(140, y, shots[i].first);
            p.drawImage(400, y, shots[i].second);
            // The same maximum as in the height sum above; if they differed, the last rows would
            // be cut off or leave a gap.
            y += std::max(shots[i].first.height(), shots[i].second.height());
        }
        // The painter must let go of the image before it is saved.
        p.end();
        sheet.save(folder + (dark ? QStringLiteral("/focus-dark.png") : QStringLiteral("/focus-light.png")));
    }
    return 0;
}
