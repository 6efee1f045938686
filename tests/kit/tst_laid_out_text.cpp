// Texts drawn from a layout kept between paints: the application's style draws the labels'
// texts that way. The pixels must be those Qt draws, and a label must never show the text,
// font or width it had before a change.
#include "kit/theme/styled.h"
#include "kit/theme/laid_out_text.h"
#include "kit/theme/theme.h"
#include "kit/widgets/pill.h"
#include "platform/text/text.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using namespace tsy;
using namespace tsy::kit;

namespace {

// A new QImage holds undefined pixels, so the fill is needed before any comparison. The white
// ground is also what hasInk takes for empty.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// What `widget` paints, drawn from kept layouts or, with `laidOut` false, by drawText.
QImage rendered(QWidget &widget, bool laidOut = true)
{
    // The switch is static and so shared by all drawing in the process. It is set just around the
    // render and always put back to true, so a caller never has to restore it.
    LaidOutText::setEnabled(laidOut);
    QImage image = blank(widget.size());
    // DrawChildren alone leaves out the window's own background, so whatever differs from white
    // was painted by the child widgets.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    LaidOutText::setEnabled(true);
    return image;
}

// Guards the comparisons against passing on two empty images: one pixel that is not opaque white
// is enough to return true.
bool hasInk(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return true;
    return false;
}

// Makes numbered words so that each piece of a long text differs: words(3) gives "word0 word1
// word2". Trimming drops the space left after the last word, and a count of 0 gives an empty
// string.
QString words(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    return text.trimmed();
}

} // namespace

// The tests draw the same thing twice, once by Qt and once from kept layouts, and require equal
// images down to the pixel. They share the theme, the language and the static drawing switch, so
// each leaves these as it found them: light, English and on.
class TestLaidOutText : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests. Text styles and translated texts come from these shared
    // instances, so they are settled before a font or label is made.
    void initTestCase()
    {
        ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // Drawn from its layout, a text looks as QPainter::drawText draws it, first time and again.
    void drawsAsDrawText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flags");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("exact"); // false: left to drawText
        const QString sentence = QStringLiteral("Senior data analyst, Lyon");
        // The box starts at (3, 2) rather than at zero, so a layout drawn without adding the
        // rectangle's origin lands in the wrong place and fails.
        const QRect box(3, 2, 180, 40);
        const QPointF none;
        const int single = Qt::TextSingleLine;
        QTest::newRow("left top") << sentence << int(Qt::AlignLeft | Qt::AlignTop) << box << false << none << true;
        QTest::newRow("left vcenter") << sentence << int(Qt::AlignLeft | Qt::AlignVCenter) << box << false << none << true;
        QTest::newRow("right vcenter") << sentence << int(Qt::AlignRight | Qt::AlignVCenter) << box << false << none << true;
        QTest::newRow("centred") << sentence << int(Qt::AlignCenter) << box << false << none << true;
        QTest::newRow("bottom") << sentence << int(Qt::AlignBottom | Qt::AlignHCenter) << box << false << none << true;
        // With odd sides, centring can leave half a pixel over, so this row checks that the
        // rounding agrees with Qt's.
        QTest::newRow("odd height") << sentence << int(Qt::AlignCenter) << QRect(0, 0, 181, 27) << false << none << true;
        // The painter is moved by half a pixel across and a quarter down, which shows whether a
        // position is rounded before or after the painter's own translation.
        QTest::newRow("fractional origin") << sentence << int(Qt::AlignCenter) << box << false << QPointF(0.5, 0.25)
                                           << true;
        // Forty words on one line are far wider than 180 pixels; drawText clips them to the box,
        // and the kept layout has to cut at the same edge.
        QTest::newRow("wider than the box") << words(40) << int(Qt::AlignLeft | Qt::AlignVCenter) << box << false
                                            << none << true;
        QTest::newRow("word wrapped") << words(30) << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap)
                                      << QRect(0, 0, 150, 200) << false << none << true;
        // Sixty wrapped words need far more than 50 pixels of height. Centred vertically, they
        // overflow at both top and bottom, so both edges have to clip.
        QTest::newRow("wrapped and clipped") << words(60) << int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap)
                                             << QRect(0, 0, 150, 50) << false << none << true;
        QTest::newRow("wrapped centred") << words(30) << int(Qt::AlignCenter | Qt::TextWordWrap)
                                         << QRect(0, 0, 150, 200) << false << none << true;
        QTest::newRow("wrapped right") << words(30) << int(Qt::AlignRight | Qt::TextWordWrap) << QRect(0, 0, 150, 200)
                                       << false << none << true;
        QTest::newRow("wrap anywhere") << QStringLiteral("x").repeated(90) << int(Qt::TextWrapAnywhere)
                                       << QRect(0, 0, 120, 200) << false << none << true;
        // With TextDontClip the line runs on past a box of 60 by 10, so this row fails if the
        // layout is clipped regardless of the flags.
        QTest::newRow("not clipped") << words(40) << int(Qt::AlignLeft | Qt::TextDontClip) << QRect(0, 0, 60, 10)
                                     << false << none << true;
        // The text holds both a bare line feed and a carriage return with line feed; each must
        // make one new line, without an extra blank one.
        QTest::newRow("line breaks") << QStringLiteral("First\nsecond line\r\nthird") << int(Qt::AlignLeft)
                                     << QRect(0, 0, 200, 80) << false << none << true;
        // TextSingleLine turns the line feed into a space, so the same kind of text stays on one
        // line here.
        QTest::newRow("line breaks on one line") << QStringLiteral("First\nsecond") << int(Qt::AlignLeft | single)
                                                 << box << false << none << true;
        QTest::newRow("tab as a space") << QStringLiteral("a\tb") << int(Qt::AlignLeft) << box << false << none << true;
        // Without AlignAbsolute, Qt reads AlignLeft as the leading side, so with a right-to-left
        // painter this text sits against the right edge of the box.
        QTest::newRow("hebrew leading") << QStringLiteral("שלום עולם") << int(Qt::AlignLeft | Qt::AlignVCenter) << box
                                        << true << none << true;
        QTest::newRow("right to left painter") << sentence + QStringLiteral(" מהנדס")
                                               << int(Qt::AlignLeft | Qt::AlignVCenter) << box << true << none << true;
        // The direction comes from the flag here while the painter stays left to right, so reading
        // only the painter's direction would align the text wrongly.
        QTest::newRow("forced right to left") << QStringLiteral("abc שלום")
                                              << int(Qt::AlignLeft | Qt::TextForceRightToLeft) << box << false << none
                                              << true;
        // AlignAbsolute stops the mirroring: the text stays at the left edge although the painter
        // runs right to left.
        QTest::newRow("absolute left in rtl") << QStringLiteral("abc שלום") << int(Qt::AlignLeft | Qt::AlignAbsolute)
                                              << box << true << none << true;
        // The first of the rows expected to find no layout. Unwrapped right-to-left text is kept,
        // as is wrapped left-to-right text; the two together are not.
        QTest::newRow("rtl wrapped") << QStringLiteral("שלום עולם ").repeated(12)
                                     << int(Qt::AlignLeft | Qt::TextWordWrap) << QRect(0, 0, 150, 200) << true << none
                                     << false;
        QTest::newRow("mnemonic") << QStringLiteral("&Save") << int(Qt::AlignLeft | Qt::TextShowMnemonic) << box
                                  << false << none << false;
        // The flag by itself does not rule out a layout. It takes an ampersand in the text, as in
        // the row above, so the choice depends on text and flags together.
        QTest::newRow("mnemonic flag, no ampersand")
            << sentence << int(Qt::AlignLeft | Qt::TextShowMnemonic) << box << false << none << true;
        QTest::newRow("justified") << words(30) << int(Qt::AlignJustify | Qt::TextWordWrap) << QRect(0, 0, 150, 200)
                                   << false << none << false;
        // The same text as in "tab as a space", but TextExpandTabs asks for real tab stops, and
        // then no layout is given.
        QTest::newRow("expanded tab") << QStringLiteral("a\tb") << int(Qt::AlignLeft | Qt::TextExpandTabs) << box
                                      << false << none << false;
    }
    void drawsAsDrawText()
    {
        QFETCH(QString, text);
        QFETCH(int, flags);
        QFETCH(QRect, rect);
        QFETCH(bool, rightToLeft);
        QFETCH(QPointF, offset);
        QFETCH(bool, exact);
        // One cache serves both fonts and both passes, so the second font asks for the same text,
        // flags and rectangle as the first. A cache that ignored the font would hand back the
        // first font's layout and fail the comparison.
        LaidOutTextCache cache(8);
        for (const QFont &font : {QFont(), textStylesOf().titleMedium}) {
            // Both ways of drawing go through this one function, so they get the same translation,
            // direction, font and pen. These are set before `how` runs because the cache lookup is
            // handed the painter too.
            const auto draw = [&](const std::function<void(QPainter &)> &how) {
                // The image is larger than every rectangle in the data, so text spilling out of
                // its box shows up instead of being lost at the image's edge.
                QImage image = blank(QSize(220, 220));
                QPainter painter(&image);
                painter.translate(offset);
                painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
                painter.setFont(font);
                painter.setPen(QColor(30, 20, 120));
                how(painter);
                return image;
            };
            const QImage expected = draw([&](QPainter &p) { p.drawText(rect, flags, text); });
            QVERIFY(hasInk(expected));
            // The first pass meets this font for the first time and the second asks again for the
            // same thing; a layout that changed by being drawn or kept would differ on the second.
            for (int time = 0; time < 2; ++time) {
                bool found = false;
                const QImage image = draw([&](QPainter &p) {
                    if (const LaidOutText *laidOut = cache.find(p, rect, flags, text)) {
                        found = true;
                        laidOut->draw(p, QRectF(rect));
                    }
                });
                // Without a layout nothing is drawn and the image stays white, so the pixels are
                // compared only when one is expected. For the other rows the null result itself is
                // the check, on both passes.
                QCOMPARE(found, exact);
                if (exact)
                    QCOMPARE(image, expected);
            }
        }
    }

    // Labels as the screens make them look the same drawn from kept layouts as drawn by Qt.
    void labelsLookAsQtDrawsThem_data()
    {
        // The alignment travels as a plain int, as do the flags above, and is turned back into
        // Qt::Alignment when set on the label.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("enabled");
        const QString title = QStringLiteral("Saved opportunities");
        QTest::newRow("left") << title << int(Qt::AlignLeft | Qt::AlignVCenter) << false << false << true;
        QTest::newRow("right") << title << int(Qt::AlignRight | Qt::AlignVCenter) << false << false << true;
        QTest::newRow("centre") << title << int(Qt::AlignCenter) << false << false << true;
        QTest::newRow("top") << title << int(Qt::AlignLeft | Qt::AlignTop) << false << false << true;
        QTest::newRow("wrapped") << words(40) << int(Qt::AlignLeft | Qt::AlignTop) << true << false << true;
        QTest::newRow("wrapped centre") << words(40) << int(Qt::AlignCenter) << true << false << true;
        QTest::newRow("right to left") << title << int(Qt::AlignLeft | Qt::AlignVCenter) << false << true << true;
        QTest::newRow("hebrew") << QStringLiteral("שלום עולם") << int(Qt::AlignLeft | Qt::AlignVCenter) << false
                                << false << true;
        QTest::newRow("disabled") << title << int(Qt::AlignLeft | Qt::AlignVCenter) << false << false << false;
        QTest::newRow("mnemonic") << QStringLiteral("&Name") << int(Qt::AlignLeft | Qt::AlignVCenter) << false << false
                                  << true;
    }
    void labelsLookAsQtDrawsThem()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(bool, wrapped);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, enabled);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QLabel *label = styledLabel(text, &TextStyles::bodyMedium);
        // In a QLabel the ampersand marks a mnemonic once the label has a buddy, so this row gives
        // it one; the window serves, since nothing here presses the shortcut.
        if (text.startsWith(QLatin1Char('&'))) {
            label->setTextFormat(Qt::AutoText);
            label->setBuddy(&window);
        }
        label->setAlignment(Qt::Alignment(alignment));
        label->setWordWrap(wrapped);
        label->setEnabled(enabled);
        // Set on the window, the direction is inherited by the label and mirrors the column as
        // well, as it would on a whole screen.
        window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        column->addWidget(label);
        window.resize(260, wrapped ? 200 : 60);
        window.show();
        // The label has its final size only once the window is shown and its layout has run, and
        // both pictures depend on that size.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage byQt = rendered(window, false);
        QVERIFY(hasInk(byQt));
        // Compared twice because the second render can use what the first one kept, and has to
        // look the same.
        QCOMPARE(rendered(window), byQt);
        QCOMPARE(rendered(window), byQt);
    }

    // Chips look the same drawn from kept layouts, whole, elided, mirrored or with an icon.
    void pillsLookAsQtDrawsThem_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width"); // 0: the width the pill asks
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("text") << QStringLiteral("Deadline soon") << 0 << false << false;
        QTest::newRow("icon") << QStringLiteral("Verified") << 0 << true << false;
        QTest::newRow("mirrored") << QStringLiteral("Verified") << 0 << true << true;
        QTest::newRow("elided") << QStringLiteral("A chip whose text is far too long") << 90 << false << false;
    }
    void pillsLookAsQtDrawsThem()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, withIcon);
        QFETCH(bool, mirrored);
        const PillLook look{QColor(230, 235, 250), QColor(90, 90, 120), QColor(20, 30, 90), textStylesOf().labelLarge};
        const std::optional<Icon> icon = withIcon ? std::optional<Icon>(icons::check) : std::nullopt;
        const QSize size = pillSize(look, icon, text);
        // Both images below are drawn in the same rectangle, so they could not reveal a wrong
        // size; it is checked separately here. The icon adds its own width and the gap after it,
        // and nothing when there is no icon.
        QCOMPARE(size.width(), look.padding.left() + look.padding.right() + QFontMetrics(look.font).horizontalAdvance(text)
                                   + 1 + (withIcon ? look.iconSize + look.gap : 0));
        // The rectangle starts at (2, 2) and the image is 4 pixels larger each way, leaving a
        // 2-pixel border that shows any paint outside the pill. The elided row is 90 wide, so its
        // image is 94.
        const QRect rect(2, 2, width > 0 ? width : size.width(), size.height());
        const auto draw = [&](bool laidOut) {
            LaidOutText::setEnabled(laidOut);
            QImage image = blank(rect.size() + QSize(4, 4));
            QPainter painter(&image);
            paintPill(painter, rect, look, icon, text, 0, mirrored);
            // The painter is ended explicitly so that all drawing is finished before the image is
            // handed back.
            painter.end();
            LaidOutText::setEnabled(true);
            return image;
        };
        const QImage byQt = draw(false);
        QCOMPARE(draw(true), byQt);
        QCOMPARE(draw(true), byQt);
    }

    // After a change the label draws what a label made afresh draws, never its text, font,
    // width or language of before.
    void labelsShowNothingStale_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << "text";
        QTest::newRow("font") << "font";
        QTest::newRow("narrower") << "width";
        QTest::newRow("colour") << "colour";
        QTest::newRow("language") << "language";
    }
    void labelsShowNothingStale()
    {
        QFETCH(QString, change);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *label = new QLabel(&window);
        // The text comes from this callback, so the language row changes the label without the
        // test setting a text itself.
        text::onLanguageChanged(label, [label] { label->setText(text::tx("Offres enregistrées", "Saved offers")); });
        label->setWordWrap(true);
        column->addWidget(label);
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawing from the kept layout before the change matters: without it there would be
        // nothing old to show afterwards, and the test could not fail.
        QCOMPARE(rendered(window), rendered(window, false));
        const QImage before = rendered(window);
        // The new text differs from "Saved offers" in its last letter only and has the same
        // length, so a check on length alone would miss it. The width row narrows the window from
        // 300 to 90 pixels, which changes where the lines break.
        if (change == "text")
            label->setText(QStringLiteral("Saved offerz"));
        else if (change == "font") {
            QFont font = label->font();
            // pixelSize() is -1 when a font is sized in points; such a font gets 15 pixels, while
            // one of 14 pixels goes to 15.
            font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() + 1 : 15);
            label->setFont(font);
        } else if (change == "width")
            window.resize(90, 120);
        else if (change == "colour") {
            // A new colour leaves text, font and width alone, so a kept layout may still fit, but
            // it must be drawn with the new pen.
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::darkRed);
            label->setPalette(palette);
        } else if (change == "language")
            text::Localization::instance().setLanguage(text::Language::French);
        // Changes of size and text reach the layout through posted events, which have to be
        // handled before the label is drawn again.
        QApplication::processEvents();
        const QImage after = rendered(window);
        const QImage byQt = rendered(window, false);
        // English comes back before the checks, since a failing one returns at once and would
        // leave later tests in French. Both pictures have to be taken by then.
        text::Localization::instance().setLanguage(text::Language::English);
        // Shows that the change is visible at all; if it were not, the comparison with Qt would
        // pass even for a stale label.
        QVERIFY(after != before);
        QCOMPARE(after, byQt);
    }
};

// QTEST_MAIN creates the QApplication that widgets and fonts need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLaidOutText)
#include "tst_laid_out_text.moc"
