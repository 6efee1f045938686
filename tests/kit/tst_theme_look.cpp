// The theme's look where the style sheet leaves the drawing to the style: drop-down arrows,
// menu buttons, check boxes, the tabs' focus ring and placeholders, measured in the pixels
// real widgets draw offscreen, in both themes.
#include "kit/widgets/chip.h"
#include "kit/widgets/buttons.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/rounded_frame.h"
#include "kit/theme/styled.h"
#include "kit/theme/contrast.h"
#include "kit/theme/theme.h"
#include "platform/text/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

using namespace tsy;

namespace {

bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// A page of the theme, as the screens have: its background is the page colour, and it sits
// in a window part with a style sheet of its own, as the frame has, so that the style sheet
// hands the parts it does not draw through to the application's own.
struct Page {
    QWidget frame;
    QWidget window;
    QVBoxLayout *column;
    Page()
    {
        frame.setStyleSheet(QStringLiteral("QScrollArea#sidebar { background: transparent; }"));
        (new QVBoxLayout(&frame))->addWidget(&window);
        frame.layout()->setContentsMargins(0, 0, 0, 0);
        window.setProperty("tsyPage", true);
        window.setAttribute(Qt::WA_StyledBackground);
        column = new QVBoxLayout(&window);
    }
};

QColor over(QColor top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The strongest contrast of any pixel of `area` against `against`.
double strongest(const QImage &image, const QRect &area, const QColor &against)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, kit::contrastRatio(image.pixelColor(x, y), against));
    return best;
}

// How many pixels of `area` are not `plain`.
int marked(const QImage &image, const QRect &area, const QColor &plain)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += kit::contrastRatio(image.pixelColor(x, y), plain) > 1.05 ? 1 : 0;
    return count;
}

QImage grabOf(QWidget &widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

void addThemeRows()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

} // namespace

class TestThemeLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { text::Localization::instance().setLanguage(text::Language::English); }
    void cleanup() { kit::ThemeManager::instance().apply(false); }

    // What a placeholder is drawn in reads at 4.5:1 on the field, as any other text must.
    void placeholdersAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("combo");
        for (bool dark : {false, true}) {
            QTest::addRow("%s line edit", dark ? "dark" : "light") << dark << false;
            QTest::addRow("%s drop-down", dark ? "dark" : "light") << dark << true;
        }
    }
    void placeholdersAreReadable()
    {
        QFETCH(bool, dark);
        QFETCH(bool, combo);
        kit::ThemeManager::instance().apply(dark);
        Page page;
        QWidget *field = nullptr;
        if (combo) {
            auto *box = new QComboBox;
            box->addItems({QStringLiteral("Any"), QStringLiteral("Some")});
            box->setPlaceholderText(QStringLiteral("Minimum relevance"));
            box->setCurrentIndex(-1);
            field = box;
        } else {
            auto *edit = new QLineEdit;
            edit->setPlaceholderText(QStringLiteral("Search"));
            field = edit;
        }
        page.column->addWidget(field);
        page.frame.show();
        field->ensurePolished();
        const QColor base = kit::currentTheme().scheme.surface;
        const QColor drawn = over(field->palette().color(QPalette::Active, QPalette::PlaceholderText), base);
        const double ratio = kit::contrastRatio(drawn, base);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 is %3:1").arg(drawn.name(), base.name()).arg(ratio, 0, 'f', 2)));
    }

    // The borders of text fields, drop-downs and chips stand out at 3:1 from the surface they
    // enclose and from the page around them, as a control's must.
    void controlBordersStandOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("control"); // 0 text field, 1 drop-down, 2 chip
        for (bool dark : {false, true})
            for (int control : {0, 1, 2})
                QTest::addRow("%s %s", dark ? "dark" : "light", control == 0 ? "text field" : control == 1 ? "drop-down" : "chip")
                    << dark << control;
    }
    void controlBordersStandOut()
    {
        QFETCH(bool, dark);
        QFETCH(int, control);
        kit::ThemeManager::instance().apply(dark);
        Page page;
        QWidget *field = nullptr;
        if (control == 0)
            field = new QLineEdit;
        else if (control == 1)
            field = new QComboBox;
        else
            field = new kit::Chip(kit::Chip::Kind::action, QStringLiteral("Remote"));
        // The focus is elsewhere: a focused control shows its focus ring, not its resting border.
        auto *elsewhere = new QPushButton(QStringLiteral("Elsewhere"));
        page.column->addWidget(elsewhere);
        page.column->addWidget(field);
        page.column->addStretch();
        page.frame.resize(260, 160);
        QVERIFY(activate(page.frame));
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        const QImage image = grabOf(*field);
        // The left edge at mid-height: the border's pixels, whatever its antialiasing.
        const QRect edge(0, image.height() / 2 - 2, 3, 5);
        for (const QColor &against : {kit::currentTheme().scheme.surface, kit::currentTheme().pageBackground()}) {
            const double ratio = strongest(image, edge, against);
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("the border is %1:1 against %2").arg(ratio, 0, 'f', 2).arg(against.name())));
        }
    }

    // A drop-down's arrow is a visible mark on the field's own surface: no button of its own.
    void dropDownArrowSitsOnTheField_data() { addThemeRows(); }
    void dropDownArrowSitsOnTheField()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        Page page;
        auto *box = new QComboBox;
        box->addItems({QStringLiteral("Relevance"), QStringLiteral("Date")});
        auto *other = new QLineEdit;
        page.column->addWidget(box);
        page.column->addWidget(other);
        page.frame.resize(260, 120);
        QVERIFY(activate(page.frame));
        other->setFocus();
        QTest::qWait(10);
        const QImage image = grabOf(*box);
        const QColor surface = kit::currentTheme().scheme.surface;
        // The right-hand part inside the border, where the arrow is.
        const QRect arrowPart(image.width() - 40, 4, 36, image.height() - 8);
        const int area = arrowPart.width() * arrowPart.height();
        const int notSurface = marked(image, arrowPart, surface);
        QVERIFY2(notSurface * 6 < area, qPrintable(QStringLiteral("%1 of %2 pixels are not the field").arg(notSurface).arg(area)));
        const double arrow = strongest(image, arrowPart, surface);
        QVERIFY2(arrow >= 3.0, qPrintable(QStringLiteral("the arrow is %1:1").arg(arrow, 0, 'f', 2)));
    }

    // A button that opens a menu beside drop-downs is as tall as they are, and its arrow
    // has room of its own, clear of the label.
    void menuButtonMatchesTheDropDowns_data() { addThemeRows(); }
    void menuButtonMatchesTheDropDowns()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        Page page;
        auto *box = new QComboBox;
        box->addItems({QStringLiteral("Relevance"), QStringLiteral("Date")});
        auto *button = kit::makeMenuButton(kit::icons::description);
        button->setText(QStringLiteral("Export"));
        button->setMenu(new QMenu(button));
        button->menu()->addAction(QStringLiteral("CSV"));
        page.column->addWidget(box);
        page.column->addWidget(button, 0, Qt::AlignLeft);
        QVERIFY(activate(page.frame));
        QVERIFY2(std::abs(button->height() - box->height()) <= 1, qPrintable(QStringLiteral("%1 beside %2").arg(button->height()).arg(box->height())));
        const QImage image = grabOf(*button);
        const QColor surface = kit::currentTheme().scheme.surface;
        // The label ends before the arrow's room; the arrow shows in it.
        const int labelEnd = 12 + 18 + 4 + button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY2(labelEnd < image.width() - 30, qPrintable(QStringLiteral("label to %1 in %2").arg(labelEnd).arg(image.width())));
        const QRect arrowRoom(image.width() - 28, 6, 22, image.height() - 12);
        QVERIFY(strongest(image, arrowRoom, surface) >= 3.0);
    }

    // A check box shows its box on a dialog's background, checked or not.
    void checkBoxShowsItsBox_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        for (bool dark : {false, true})
            for (bool checked : {false, true})
                QTest::addRow("%s %s", dark ? "dark" : "light", checked ? "checked" : "unchecked") << dark << checked;
    }
    void checkBoxShowsItsBox()
    {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        kit::ThemeManager::instance().apply(dark);
        QDialog dialog;
        auto *box = new QCheckBox(QStringLiteral("Attach the logs"));
        box->setChecked(checked);
        (new QVBoxLayout(&dialog))->addWidget(box);
        QVERIFY(activate(dialog));
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage image = grabOf(*box);
        QVERIFY(indicator.width() >= 16);
        const QColor background = kit::currentTheme().scheme.surfaceContainerHigh;
        const double ratio = strongest(image, indicator, background);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("the box is %1:1").arg(ratio, 0, 'f', 2)));
    }

    // The focused tab wears the buttons' ring, at least 3:1 against the tab without focus,
    // around the tab and never over its icon or label.
    void tabFocusRingStandsOutClearOfTheLabel_data() { addThemeRows(); }
    void tabFocusRingStandsOutClearOfTheLabel()
    {
        QFETCH(bool, dark);
        kit::ThemeManager::instance().apply(dark);
        Page page;
        auto *tabs = new QTabBar;
        tabs->setDrawBase(false);
        tabs->addTab(kit::glyphIcon(kit::icons::search, 18, kit::currentTheme().scheme.primary), QStringLiteral("List"));
        tabs->addTab(QStringLiteral("Board"));
        auto *other = new QPushButton(QStringLiteral("Other"));
        page.column->addWidget(tabs);
        page.column->addWidget(other);
        page.frame.resize(320, 200);
        QVERIFY(activate(page.frame));
        other->setFocus();
        QTest::qWait(10);
        const QRect tab = tabs->tabRect(0);
        const QImage before = grabOf(*tabs).copy(tab);
        tabs->setFocus(Qt::TabFocusReason);
        QTest::qWait(10);
        const QImage after = grabOf(*tabs).copy(tab);
        QCOMPARE(before.size(), after.size());
        const int y = before.height() / 2;
        for (int x : {0, 1}) {
            const double ratio = kit::contrastRatio(before.pixelColor(x, y), after.pixelColor(x, y));
            QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("x=%1: %2 → %3 is %4:1")
                                                  .arg(x)
                                                  .arg(before.pixelColor(x, y).name(), after.pixelColor(x, y).name())
                                                  .arg(ratio, 0, 'f', 2)));
        }
        // Inside the ring (clear of its rounded corners) the tab is drawn exactly as without the focus.
        const QRect inside = QRect(QPoint(0, 0), before.size()).adjusted(10, 4, -10, -5);
        QCOMPARE(after.copy(inside), before.copy(inside));
    }

    // The rounded frame drawn from its corners' picture is the antialiased path's, pixel for
    // pixel: at the smallest size it takes that way, a card's size, a tall narrow one, one
    // with an odd radius, shifted as a widget inside its window is, and in the dark colours.
    void roundedFrameDrawsAsItsPath_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<bool>("dark");
        QTest::newRow("smallest") << QSize(27, 27) << 12 << QPoint() << false;
        QTest::newRow("a card") << QSize(968, 183) << 12 << QPoint(16, 40) << false;
        QTest::newRow("a card, dark") << QSize(968, 183) << 12 << QPoint(16, 40) << true;
        QTest::newRow("tall and narrow") << QSize(40, 300) << 12 << QPoint(3, 0) << false;
        QTest::newRow("odd radius") << QSize(200, 61) << 7 << QPoint(0, 5) << true;
        QTest::newRow("too small for the picture") << QSize(20, 90) << 12 << QPoint(2, 2) << false;
    }
    void roundedFrameDrawsAsItsPath()
    {
        QFETCH(QSize, size);
        QFETCH(int, radius);
        QFETCH(QPoint, shift);
        QFETCH(bool, dark);
        const QColor outline = dark ? QColor("#2E3749") : QColor("#DCE2EB");
        const QColor fill = dark ? QColor("#0B0F17") : QColor("#FFFFFF");
        const QColor under = dark ? QColor("#121826") : QColor("#F3F5F9");
        const QSize canvas = size + QSize(2 * shift.x() + 4, 2 * shift.y() + 4);
        const auto draw = [&](bool byHand) {
            QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
            image.fill(under);
            QPainter painter(&image);
            painter.translate(shift);
            const QRect box(QPoint(2, 2), size);
            if (byHand) {
                kit::paintRoundedFrame(painter, box, radius, outline, fill);
            } else {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(outline, 1));
                painter.setBrush(fill);
                painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
            }
            return image;
        };
        const QImage path = draw(false);
        const QImage frame = draw(true);
        // A pixel of an antialiased edge may round one step apart, drawn over a picture.
        int worst = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                const QColor a = path.pixelColor(x, y);
                const QColor b = frame.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
                if (worst > 1)
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3 drawn, %4 for the path").arg(x).arg(y).arg(b.name(), a.name())));
            }
    }

    // A styled label draws exactly as a label coloured by a style sheet of its own (colour,
    // no background, no border) does: on a page, under an ancestor whose style sheet reaches
    // the labels inside it, and after a change of theme.
    void styledLabelDrawsAsWithItsOwnSheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("themeChanged");
        QTest::addColumn<bool>("styledAncestor");
        QTest::addColumn<bool>("sparingAncestor");
        QTest::newRow("light") << false << false << false << false;
        QTest::newRow("dark") << true << false << false << false;
        QTest::newRow("dark after light") << true << true << false << false;
        QTest::newRow("light after dark") << false << true << false << false;
        QTest::newRow("under a styled box") << false << false << true << false;
        QTest::newRow("under a styled box, dark after light") << true << true << true << false;
        // A box whose sheet styles itself alone and says so: its labels keep their palette.
        QTest::newRow("under a box that spares labels") << false << false << false << true;
        QTest::newRow("under a box that spares labels, dark after light") << true << true << false << true;
    }
    void styledLabelDrawsAsWithItsOwnSheet()
    {
        QFETCH(bool, dark);
        QFETCH(bool, themeChanged);
        QFETCH(bool, styledAncestor);
        QFETCH(bool, sparingAncestor);
        kit::ThemeManager::instance().apply(themeChanged ? !dark : dark);
        // A page with no style sheet above it (the frame's page area has none).
        QWidget page;
        page.setProperty("tsyPage", true);
        page.setAttribute(Qt::WA_StyledBackground);
        auto *column = new QVBoxLayout(&page);
        auto *box = new QFrame;
        box->setObjectName(QStringLiteral("box"));
        if (styledAncestor)
            box->setStyleSheet(QStringLiteral("QFrame#box QLabel { color: #FF0000; background: #00FF00; border: 2px solid #0000FF; }"));
        if (sparingAncestor) {
            box->setStyleSheet(QStringLiteral("QFrame#box { background: transparent; }"));
            box->setProperty(kit::kSheetSparesLabels, true);
        }
        auto *rows = new QVBoxLayout(box);
        column->addWidget(box);
        const QString text = QStringLiteral("Help & services: a line long enough to wrap once in the width given");
        struct Case {
            kit::TextStyle style;
            kit::SchemeRole role;
        };
        const Case cases[] = {{&kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface},
                              {&kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurfaceVariant},
                              {&kit::TextStyles::labelSmall, &kit::ColorScheme::primary}};
        std::vector<std::pair<QLabel *, QLabel *>> pairs;
        for (const Case &c : cases) {
            auto *styled = kit::styledLabel(text, c.style, c.role);
            auto *sheet = new QLabel(text);
            sheet->setTextFormat(Qt::PlainText);
            sheet->setWordWrap(true);
            kit::onThemeChanged(sheet, [sheet, c] {
                sheet->setFont(kit::textStylesOf().*c.style);
                sheet->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                         .arg(kit::roleColor(c.role).name(QColor::HexArgb)));
            });
            for (QLabel *label : {styled, sheet}) {
                label->setFixedSize(260, 90);
                rows->addWidget(label);
            }
            pairs.emplace_back(styled, sheet);
        }
        page.resize(300, 700);
        QVERIFY(activate(page));
        if (themeChanged) {
            kit::ThemeManager::instance().apply(dark);
            QTest::qWait(10);
        }
        for (const auto &[styled, sheet] : pairs) {
            QCOMPARE(styled->font(), sheet->font());
            // As drawn on the page (a label alone is grabbed without what shows through it).
            const QImage shown = grabOf(page);
            const auto drawn = [&](QLabel *label) { return shown.copy(QRect(label->mapTo(&page, QPoint()), label->size())); };
            QCOMPARE(drawn(styled), drawn(sheet));
        }
    }
};

QTEST_MAIN(TestThemeLook)
#include "tst_theme_look.moc"
