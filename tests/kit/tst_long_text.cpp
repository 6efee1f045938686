// Engine text that is long or carries direction controls, as the user meets it: a few lines
// with "Show more", the whole text in a bounded view, and our own words and dates beside an
// engine text drawn in their own order whatever that text holds.
#include "kit/format/isolate.h"
#include "kit/widgets/display.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/laid_out_text.h"
#include "kit/theme/theme.h"
#include "kit/widgets/clamped_text.h"
#include "kit/widgets/expandable_text.h"
#include "kit/widgets/list_row.h"
#include "platform/text/text.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

#include <memory>

using namespace tsy;
using namespace tsy::kit;

namespace {

// Where the characters of `part` are drawn in `line`, left to right in logical order.
QList<int> xOfPart(const QString &line, const QString &part)
{
    QTextLayout layout(line, QFont());
    layout.beginLayout();
    QTextLine row = layout.createLine();
    row.setLineWidth(100000);
    layout.endLayout();
    QList<int> xs;
    const qsizetype start = line.indexOf(part);
    for (qsizetype i = start; i < start + part.size(); ++i)
        xs << int(row.cursorToX(int(i)));
    return xs;
}

bool increasing(const QList<int> &xs)
{
    for (qsizetype i = 1; i < xs.size(); ++i)
        if (xs[i] <= xs[i - 1])
            return false;
    return true;
}

QString longText(int words)
{
    QString text;
    for (int i = 0; i < words; ++i)
        text += QStringLiteral("word%1 ").arg(i % 97);
    return text;
}

// The lines of `text` on `maxLines` lines of `width` as Qt's own text functions make them:
// wrapped by a QTextLayout of just enough of the text, the last one elided by QFontMetrics.
QStringList linesAsQtMakesThem(const QString &text, int maxLines, const QFont &font, int width)
{
    QStringList lines;
    const qsizetype enough = qsizetype(maxLines) * (width + 1) + 1;
    const bool cut = text.size() > enough;
    QString flat = text.left(enough);
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = flat.mid(line.textStart());
            const QString shown = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            lines << (cut && !shown.endsWith(QChar(0x2026))
                          ? QFontMetrics(font).elidedText(rest + QChar(0x2026), Qt::ElideRight, width)
                          : shown);
            break;
        }
        lines << flat.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// What `clamped` paints, on white.
QImage painted(ClampedText &clamped)
{
    QImage image(clamped.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    clamped.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// What `clamped` paints when its lines are drawn by drawText.
QImage paintedByDrawText(ClampedText &clamped)
{
    LaidOutText::setEnabled(false);
    const QImage image = painted(clamped);
    LaidOutText::setEnabled(true);
    return image;
}

} // namespace

class TestLongText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    void isolation_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("isolated");
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E));
        QTest::newRow("empty stays empty") << QString() << QString();
        QTest::newRow("plain") << QStringLiteral("abc") << fsi + QStringLiteral("abc") + pdi;
        QTest::newRow("override kept inside") << rlo + QStringLiteral("abc") << fsi + rlo + QStringLiteral("abc") + pdi;
        QTest::newRow("stray closing isolate left out") << QStringLiteral("a") + pdi + rlo + QStringLiteral("b")
                                                        << fsi + QStringLiteral("a") + rlo + QStringLiteral("b") + pdi;
        QTest::newRow("balanced isolate kept") << QChar(0x2067) + QStringLiteral("x") + pdi
                                               << fsi + QChar(0x2067) + QStringLiteral("x") + pdi + pdi;
    }
    void isolation()
    {
        QFETCH(QString, engine);
        QFETCH(QString, isolated);
        QCOMPARE(isolate(engine), isolated);
    }

    // A right-to-left override in an engine text reversed the date beside it.
    void ourTextKeepsItsOrderBesideEngineText_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("reversedWhenJoinedAsIs");
        const QString rlo(QChar(0x202E)), rle(QChar(0x202B)), pdi(QChar(0x2069));
        QTest::newRow("override") << QStringLiteral("New offers") + rlo + QStringLiteral("tfel") << true;
        QTest::newRow("embedding") << rle + QStringLiteral("abc") << false;
        QTest::newRow("stray closing isolate") << pdi + rlo + QStringLiteral("abc") << true;
        QTest::newRow("hebrew") << QStringLiteral("שלום") << false;
    }
    void ourTextKeepsItsOrderBesideEngineText()
    {
        QFETCH(QString, body);
        QFETCH(bool, reversedWhenJoinedAsIs);
        const QString date = QStringLiteral("16/12/2026 09:15");
        if (reversedWhenJoinedAsIs)
            QVERIFY(!increasing(xOfPart(body + QStringLiteral(" · ") + date, date)));
        QVERIFY(increasing(xOfPart(joinLine({body, date}), date)));
    }

    void joinLineIsolatesEachPart()
    {
        QCOMPARE(joinLine({QStringLiteral("a")}), QStringLiteral("a"));
        QCOMPARE(joinLine({QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral(", ")),
                 isolate(QStringLiteral("a")) + QStringLiteral(", ") + isolate(QStringLiteral("b")));
    }

    // What every label of an engine text shows: isolated when it holds anything that could
    // reorder its neighbours, bounded so that no text costs a layout more than a few lines.
    void labelText_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("shown");
        const QString fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlo(QChar(0x202E)), cut(QChar(0x2026));
        const QString emoji = QStringLiteral("\U0001F680");
        QTest::newRow("left to right as it is") << QStringLiteral("Acme Ltd. (2026)") << QStringLiteral("Acme Ltd. (2026)");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("override isolated") << QStringLiteral("Groq") + rlo + QStringLiteral("x")
                                          << fsi + QStringLiteral("Groq") + rlo + QStringLiteral("x") + pdi;
        QTest::newRow("hebrew isolated") << QStringLiteral("שלום") << fsi + QStringLiteral("שלום") + pdi;
        QTest::newRow("stray closing isolate") << QStringLiteral("a") + pdi << fsi + QStringLiteral("a") + pdi;
        QTest::newRow("unclosed isolate") << QChar(0x2067) + QStringLiteral("a") << fsi + QChar(0x2067) + QStringLiteral("a") + pdi;
        const QString joined = joinLine({QStringLiteral("שלום"), QStringLiteral("16/12/2026")});
        QTest::newRow("a composed line is not wrapped again") << joined << joined;
        QTest::newRow("long text cut")
            << QStringLiteral("x").repeated(100000) << QStringLiteral("x").repeated(text::kLabelMaxChars) + cut;
        QTest::newRow("long right-to-left text cut, then isolated")
            << QStringLiteral("ש").repeated(100000) << fsi + QStringLiteral("ש").repeated(text::kLabelMaxChars) + cut + pdi;
        QTest::newRow("never inside a surrogate pair")
            << QStringLiteral("x").repeated(text::kLabelMaxChars - 1) + emoji + QStringLiteral("tail")
            << QStringLiteral("x").repeated(text::kLabelMaxChars - 1) + cut;
        QTest::newRow("many lines cut")
            << QStringLiteral("line\n").repeated(1000) << QStringLiteral("line\n").repeated(text::kLabelMaxLines - 1) + QStringLiteral("line") + cut;
    }
    void labelText()
    {
        QFETCH(QString, engine);
        QFETCH(QString, shown);
        QCOMPARE(text::labelText(engine), shown);
        // The path every engine string takes into a label.
        std::unique_ptr<QLabel> label(text::plainLabel(engine));
        QCOMPARE(label->text(), shown);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // A text of a hundred thousand characters set through any of the kit's labels froze the
    // window for seconds (a label shapes its whole text at each layout pass) and made its page
    // many screens tall: the label holds a bounded text, so it lays out a few lines.
    void everyKitLabelStaysAFewLines_data()
    {
        QTest::addColumn<QString>("part");
        for (const char *part : {"styledLabel", "plainLabel", "page title", "page subtitle", "section title", "labelled value",
                                 "list row", "info banner", "empty state"})
            QTest::newRow(part) << QString::fromLatin1(part);
    }
    void everyKitLabelStaysAFewLines()
    {
        QFETCH(QString, part);
        const QString huge = longText(15000);
        QVERIFY(huge.size() > 100000);
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        QWidget *made = nullptr;
        if (part == QLatin1String("styledLabel")) {
            made = styledLabel(huge, &TextStyles::bodyMedium);
        } else if (part == QLatin1String("plainLabel")) {
            QLabel *label = text::plainLabel(huge);
            label->setWordWrap(true);
            made = label;
        } else if (part == QLatin1String("page title") || part == QLatin1String("page subtitle")) {
            auto *page = new PageScaffold({.body = new QWidget});
            part == QLatin1String("page title") ? page->setTitle(huge) : page->setSubtitle(huge);
            made = page;
        } else if (part == QLatin1String("section title")) {
            auto *card = new SectionCard({.title = QStringLiteral("Title"), .child = new QWidget});
            card->setTitle(huge);
            made = card;
        } else if (part == QLatin1String("labelled value")) {
            auto *value = new LabelledValue(QStringLiteral("Other device"), QStringLiteral("short"));
            value->setValue(huge);
            made = value;
        } else if (part == QLatin1String("list row")) {
            made = new ListRow({.title = huge, .subtitle = huge, .wrapTitle = true});
        } else if (part == QLatin1String("info banner")) {
            auto *banner = new InfoBanner(InfoBanner::InfoTone{}, QString());
            banner->setText(huge);
            made = banner;
        } else {
            auto *empty = new EmptyState(icons::info, QStringLiteral("Title"), QString());
            empty->setMessage(huge);
            made = empty;
        }
        column->addWidget(made);
        column->addStretch();
        window.resize(500, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The characters any label there shapes are bounded, whatever the text's length.
        const auto labels = made->findChildren<QLabel *>() << qobject_cast<QLabel *>(made);
        int longest = 0;
        for (QLabel *label : labels) {
            if (!label)
                continue;
            QVERIFY2(label->text().size() <= text::kLabelMaxChars + 3, qPrintable(QString::number(label->text().size())));
            QVERIFY(label->textFormat() == Qt::PlainText);
            longest = std::max<int>(longest, int(label->text().size()));
            if (label->wordWrap()) {
                // A headline of the longest text a label holds, at the width of a narrow column.
                const int lines = label->heightForWidth(480) / label->fontMetrics().lineSpacing();
                QVERIFY2(lines <= 12, qPrintable(QString::number(lines)));
            }
        }
        QCOMPARE(longest, int(text::kLabelMaxChars) + 1); // the text was cut and marked
        QVERIFY(made->sizeHint().height() < 2 * window.height() / 3);
    }

    // The kit's default for a long engine text meant to be read whole: a few lines and "Show
    // more", as the notifications show their bodies.
    void anEngineTextShowsThreeLinesAndShowMore()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *text = new ExpandableText(longText(15000), &window);
        column->addWidget(text);
        column->addStretch();
        window.resize(500, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(text->clamped()->maxLines(), 3);
        QTRY_VERIFY(text->toggle()->isVisible());
        QCOMPARE(text->toggle()->text(), QStringLiteral("Show more"));
        QCOMPARE(text->clamped()->shownLines(text->clamped()->width()).size(), 3);
        QCOMPARE(text->clamped()->heightForWidth(400), 3 * QFontMetrics(textStylesOf().bodyMedium).lineSpacing());
    }

    void clampedTextOfAHugeText()
    {
        ClampedText clamped(longText(20000), 3, QFont(), {});
        clamped.resize(400, clamped.heightForWidth(400));
        const QStringList lines = clamped.shownLines(400);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(clamped.isElided());
        QVERIFY(clamped.sizeHint().width() <= 480);
        QCOMPARE(clamped.heightForWidth(400), 3 * QFontMetrics(QFont()).lineSpacing());
    }

    void shortTextHasNoShowMore()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *text = new ExpandableText(QStringLiteral("A short body."), &window);
        column->addWidget(text);
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!text->clamped()->isElided());
        QVERIFY(!text->toggle()->isVisible());
    }

    // A description of a hundred thousand characters laid the whole text out and made its
    // page several screens high.
    void longTextShowsMoreWithinBounds()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        const QString whole = longText(15000);
        QVERIFY(whole.size() > 100000);
        auto *text = new ExpandableText(whole, {.maxLines = 3, .maxExpandedLines = 10}, &window);
        column->addWidget(text);
        column->addStretch();
        window.resize(500, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const int lineSpacing = QFontMetrics(textStylesOf().bodyMedium).lineSpacing();
        QTRY_VERIFY(text->toggle()->isVisible());
        QCOMPARE(text->toggle()->text(), QStringLiteral("Show more"));
        QVERIFY(text->clamped()->height() <= 3 * lineSpacing + 2);

        QTest::mouseClick(text->toggle(), Qt::LeftButton);
        QVERIFY(text->isExpanded());
        QVERIFY(text->fullView());
        QTRY_VERIFY(text->fullView()->isVisible());
        QCOMPARE(text->fullView()->toPlainText(), whole);
        QCOMPARE(text->fullView()->document()->toPlainText().size(), whole.size());
        QVERIFY(text->fullView()->height()
                <= 10 * QFontMetrics(text->fullView()->font()).lineSpacing() + 2 * text->fullView()->frameWidth() + 2);
        QVERIFY(text->height() < window.height());
        QCOMPARE(text->toggle()->text(), QStringLiteral("Show less"));
        QVERIFY(text->fullView()->isReadOnly());

        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(text->toggle()->text(), QStringLiteral("Afficher moins"));
        text::Localization::instance().setLanguage(text::Language::English);

        text->toggle()->click();
        QVERIFY(!text->isExpanded());
        QVERIFY(!text->fullView()->isVisible());
        QVERIFY(text->clamped()->isVisible());
        QCOMPARE(text->toggle()->text(), QStringLiteral("Show more"));
    }

    // A wrapped label keeps the heights it measured; after each change it must measure
    // what a plain QLabel measures, never a height of before the change.
    void wrappedLabelHeightFollowsItsText_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("longer text") << "text";
        QTest::newRow("larger font") << "font";
        QTest::newRow("margins") << "margins";
        QTest::newRow("indent") << "indent";
        QTest::newRow("no longer wrapped") << "nowrap";
        QTest::newRow("rich text") << "format";
        QTest::newRow("maximum width") << "maximum";
        QTest::newRow("minimum width") << "minimum";
        QTest::newRow("right aligned") << "alignment";
        QTest::newRow("style sheet") << "sheet";
    }
    // Its height for each width and its size hints are QLabel's, before and after a change,
    // and so are those of a second label of the same text and style, which shares them: the
    // change of one never shows in the other.
    void wrappedLabelHeightFollowsItsText()
    {
        QFETCH(QString, change);
        auto *styled = styledLabel(longText(12), &TextStyles::bodyMedium);
        std::unique_ptr<QLabel> label(styled);
        std::unique_ptr<QLabel> twin(styledLabel(longText(12), &TextStyles::bodyMedium));
        QLabel plain;
        plain.setTextFormat(label->textFormat());
        plain.setText(label->text());
        plain.setFont(label->font());
        plain.setWordWrap(true);
        plain.setStyleSheet(label->styleSheet());
        const auto measuresAsPlain = [&plain](const QLabel &l) {
            QCOMPARE(l.sizeHint(), plain.sizeHint());
            QCOMPARE(l.minimumSizeHint(), plain.minimumSizeHint());
        };
        measuresAsPlain(*label);
        // Widths under zero are asked by layouts before the label has a width.
        for (const int width : {120, 300, -1, 120, 500, 90, -50, 300})
            QCOMPARE(label->heightForWidth(width), plain.heightForWidth(width));
        measuresAsPlain(*twin);
        for (const int width : {300, -7, 120, 77})
            QCOMPARE(twin->heightForWidth(width), plain.heightForWidth(width));
        const auto apply = [&change](QLabel &l) {
            if (change == "text")
                l.setText(longText(40));
            else if (change == "font") {
                QFont f = l.font();
                f.setPointSizeF(f.pointSizeF() * 2);
                l.setFont(f);
            } else if (change == "margins")
                l.setContentsMargins(30, 4, 30, 4);
            else if (change == "indent")
                l.setIndent(60);
            else if (change == "nowrap")
                l.setWordWrap(false);
            else if (change == "format") {
                l.setTextFormat(Qt::RichText);
                l.setText(QStringLiteral("<h1>") + longText(12) + QStringLiteral("</h1>"));
            } else if (change == "maximum")
                l.setMaximumWidth(150);
            else if (change == "minimum")
                l.setMinimumWidth(420);
            else if (change == "alignment")
                l.setAlignment(Qt::AlignRight | Qt::AlignBottom);
            else if (change == "sheet") // a style's font and padding, given when it polishes
                l.setStyleSheet(QStringLiteral("QLabel { font-size: 23px; padding: 3px 17px; }"));
        };
        apply(*label);
        apply(plain);
        measuresAsPlain(*label);
        for (const int width : {120, 300, 500, -1, -50})
            QCOMPARE(label->heightForWidth(width), plain.heightForWidth(width));
        // The twin, unchanged, still measures as the text it shows.
        QLabel unchanged;
        unchanged.setTextFormat(twin->textFormat());
        unchanged.setText(twin->text());
        unchanged.setFont(twin->font());
        unchanged.setWordWrap(true);
        QCOMPARE(twin->sizeHint(), unchanged.sizeHint());
        QCOMPARE(twin->minimumSizeHint(), unchanged.minimumSizeHint());
        for (const int width : {120, 300, 500, -1})
            QCOMPARE(twin->heightForWidth(width), unchanged.heightForWidth(width));
    }

    // One measure answers for the widths that break the text into the same lines: at every
    // width, asked in any order, a wrapped label (and a twin that shares its measures) gives
    // the height a plain QLabel gives, whatever the text, font, frame and limits.
    void wrappedLabelMeasuresAsQLabelAtEveryWidth_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("setup");
        const QString words = longText(40);
        QTest::newRow("words") << words << "";
        QTest::newRow("title font") << longText(25) << "title";
        QTest::newRow("italic") << QStringLiteral("fluff stuff of jiff ").repeated(12) << "italic";
        QTest::newRow("margins and indent") << words << "margins";
        QTest::newRow("frame, indent of the frame") << words << "frame";
        QTest::newRow("centred at the top") << words << "centre";
        QTest::newRow("minimum size") << words << "minimum";
        QTest::newRow("short") << QStringLiteral("Loading…") << "";
        QTest::newRow("short, margins") << QStringLiteral("Loading…") << "margins";
        QTest::newRow("line breaks") << QStringLiteral("First line\nsecond line of the text\n\nthird") << "";
        QTest::newRow("one long word") << QStringLiteral("x").repeated(90) + QLatin1Char(' ') + longText(10) << "";
        QTest::newRow("spaces") << QStringLiteral("  padded   title with   spaces   ").repeated(4) << "";
        QTest::newRow("hebrew") << QStringLiteral("שלום עולם ").repeated(20) << "";
        QTest::newRow("emoji") << QStringLiteral("Team 🚀 lead 👩‍💻 ").repeated(8) << "";
        QTest::newRow("tabs") << QStringLiteral("Name\tValue\t") + longText(20) << "";
        QTest::newRow("soft hyphens") << QStringLiteral("extra\u00ADordinary super\u00ADcali\u00ADfragilistic ").repeated(8)
                                      << "";
    }
    void wrappedLabelMeasuresAsQLabelAtEveryWidth()
    {
        QFETCH(QString, text);
        QFETCH(QString, setup);
        const auto configure = [&](QLabel &l) {
            l.setTextFormat(Qt::PlainText);
            l.setText(text);
            l.setWordWrap(true);
            if (setup == "title")
                l.setFont(textStylesOf().titleMedium);
            if (setup == "italic") {
                QFont f(QStringLiteral("DejaVu Serif"));
                f.setItalic(true);
                f.setPointSize(13);
                l.setFont(f);
            }
            if (setup == "margins") {
                l.setContentsMargins(7, 3, 11, 5);
                l.setMargin(4);
                l.setIndent(9);
            }
            if (setup == "frame") {
                l.setFrameStyle(QFrame::Box | QFrame::Plain);
                l.setLineWidth(2);
            }
            if (setup == "centre")
                l.setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            if (setup == "minimum")
                l.setMinimumSize(180, 50);
        };
        QLabel plain;
        configure(plain);
        constexpr int kWidths = 640;
        QList<int> expected(kWidths + 1);
        for (int width = 1; width <= kWidths; ++width)
            expected[width] = plain.heightForWidth(width);
        QList<int> ascending, descending, scattered;
        for (int width = 1; width <= kWidths; ++width) {
            ascending << width;
            descending.prepend(width);
            scattered << 1 + (width * 389) % kWidths;
        }
        int turn = 0;
        for (const QList<int> &order : {ascending, descending, scattered}) {
            WrappedLabel label;
            configure(label);
            // A maximum height of its own (no part of a measure for a width) keeps it from
            // sharing the spans the label of the order before measured.
            label.setMaximumHeight(QWIDGETSIZE_MAX - ++turn);
            for (const int width : order)
                QVERIFY2(label.heightForWidth(width) == expected[width],
                         qPrintable(QStringLiteral("at %1: %2, QLabel %3")
                                        .arg(width)
                                        .arg(label.heightForWidth(width))
                                        .arg(expected[width])));
        }
        // A twin made after them meets the spans they measured, in another order again.
        WrappedLabel twin;
        configure(twin);
        for (int width = kWidths; width >= 1; width -= 7)
            QCOMPARE(twin.heightForWidth(width), expected[width]);
        // Under zero, as a layout asks before the label has a width, each label and the twin
        // that shares what it measured give QLabel's height too.
        for (const int width : {-1, -25, -50, -kWidths}) {
            WrappedLabel label;
            configure(label);
            QCOMPARE(label.heightForWidth(width), plain.heightForWidth(width));
            QCOMPARE(twin.heightForWidth(width), plain.heightForWidth(width));
        }
    }

    // The lines kept for the widths asked before never outlive a new text or font: at every
    // width the clamped text shows what one made afresh shows.
    void clampedTextKeepsNoStaleLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("text") << "text";
        QTest::newRow("font") << "font";
    }
    void clampedTextKeepsNoStaleLines()
    {
        QFETCH(QString, change);
        ClampedText clamped(longText(30), 2, QFont(), {});
        const QList<int> widths{90, 200, 400, 90, 650, 200, 120, 400};
        for (const int width : widths)
            QCOMPARE(clamped.shownLines(width), ClampedText(longText(30), 2, QFont(), {}).shownLines(width));
        QFont larger;
        larger.setPointSizeF(larger.pointSizeF() * 1.8);
        const QString text = change == "text" ? QStringLiteral("Short") : longText(30);
        const QFont font = change == "font" ? larger : QFont();
        if (change == "text")
            clamped.setText(text);
        else
            clamped.setFont(font);
        ClampedText fresh(text, 2, font, {});
        for (const int width : widths) {
            QCOMPARE(clamped.shownLines(width), fresh.shownLines(width));
            QCOMPARE(clamped.heightForWidth(width), fresh.heightForWidth(width));
        }
        QCOMPARE(clamped.sizeHint(), fresh.sizeHint());
    }

    // The lines are laid out once per text and cut from that layout: at every width they are
    // those QTextLayout and QFontMetrics::elidedText make of the text.
    void clampedTextCutsAsQtDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLines");
        QTest::newRow("short") << QStringLiteral("Data analyst") << 2;
        QTest::newRow("words on two lines") << longText(30) << 2;
        QTest::newRow("one line") << longText(30) << 1;
        QTest::newRow("three lines") << longText(60) << 3;
        QTest::newRow("one long word") << QStringLiteral("x").repeated(400) << 2;
        QTest::newRow("spaces around") << QStringLiteral("  padded   title with   spaces   ") << 2;
        QTest::newRow("line breaks") << QStringLiteral("First line\nsecond line\n\nthird line of the text") << 2;
        QTest::newRow("ligatures and accents") << QStringLiteral("Efficient officer, fluent in Français ").repeated(5) << 2;
        QTest::newRow("hebrew") << QStringLiteral("שלום עולם ").repeated(20) << 2;
        QTest::newRow("mixed directions") << QStringLiteral("Engineer מהנדס ") + longText(20) << 2;
        QTest::newRow("isolates") << joinLine({QStringLiteral("Acme"), longText(15)}) << 1;
        QTest::newRow("emoji") << QStringLiteral("Team 🚀 lead 👩‍💻 ").repeated(8) << 2;
        QTest::newRow("huge") << longText(20000) << 3;
    }
    void clampedTextCutsAsQtDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLines);
        for (const QFont &font : {QFont(), textStylesOf().titleMedium}) {
            ClampedText clamped(text, maxLines, font, {});
            for (int width = 17; width <= 620; width += 29) {
                const QStringList expected = linesAsQtMakesThem(text, maxLines, font, width);
                QCOMPARE(clamped.shownLines(width), expected);
                QCOMPARE(clamped.heightForWidth(width),
                         int(std::max<qsizetype>(1, expected.size())) * QFontMetrics(font).lineSpacing());
            }
            const int natural = std::min(QFontMetrics(font).horizontalAdvance(text.left(481)), 480);
            QCOMPARE(clamped.sizeHint().width(), natural);
        }
    }

    // Painted from what was laid out, the lines look as drawText draws them; after a change
    // of text, font or width the widget paints the new lines, never those of before.
    void clampedTextPaintsItsLines_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rightToLeft");
        for (const bool rtl : {false, true}) {
            const char *side = rtl ? " right to left" : "";
            QTest::addRow("as made%s", side) << "" << rtl;
            QTest::addRow("new text%s", side) << "text" << rtl;
            QTest::addRow("new font%s", side) << "font" << rtl;
            QTest::addRow("narrower%s", side) << "width" << rtl;
        }
    }
    void clampedTextPaintsItsLines()
    {
        QFETCH(QString, change);
        QFETCH(bool, rightToLeft);
        const QColor color(20, 30, 140);
        ClampedText clamped(QStringLiteral("Engineer מהנדס ") + longText(25), 2, QFont(), [color] { return color; });
        clamped.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        clamped.resize(330, clamped.heightForWidth(330));
        QCOMPARE(painted(clamped), paintedByDrawText(clamped));
        QFont font;
        if (change == "text")
            clamped.setText(QStringLiteral("Analyst, short"));
        else if (change == "font")
            clamped.setFont(font = textStylesOf().titleMedium);
        else if (change == "width")
            clamped.resize(170, clamped.heightForWidth(170));
        const QImage image = painted(clamped);
        QCOMPARE(image, paintedByDrawText(clamped));
        if (!change.isEmpty()) {
            ClampedText fresh(clamped.text(), 2, font, [color] { return color; });
            fresh.setLayoutDirection(clamped.layoutDirection());
            fresh.resize(clamped.size());
            QCOMPARE(image, painted(fresh));
        }
    }

    // Whether the text is cut is told once the widget has a size of its own, and again when
    // a new width or text changes it; a widget never laid out tells nothing.
    void clampedTextTellsWhenItIsCut()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *clamped = new ClampedText(longText(12), 1, QFont(), {});
        QSignalSpy spy(clamped, &ClampedText::elidedChanged);
        clamped->setFont(textStylesOf().bodySmall);
        clamped->setText(longText(14));
        QCOMPARE(spy.count(), 0);
        column->addWidget(clamped);
        window.resize(160, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.last().at(0).toBool(), true);
        QVERIFY(clamped->isElided());
        clamped->setText(QStringLiteral("Short"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.last().at(0).toBool(), false);
        clamped->setText(longText(14));
        QCOMPARE(spy.count(), 3);
        window.resize(3000, 100);
        QTRY_COMPARE(spy.count(), 4);
        QCOMPARE(spy.last().at(0).toBool(), false);
        QVERIFY(!clamped->isElided());
    }

    void aFewLinesExpandToTheirOwnHeight()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *text = new ExpandableText(longText(60), {.maxLines = 2, .maxExpandedLines = 40}, &window);
        column->addWidget(text);
        column->addStretch();
        window.resize(400, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(text->toggle()->isVisible());
        text->setExpanded(true);
        const int lineSpacing = QFontMetrics(text->fullView()->font()).lineSpacing();
        // Sixty words on 400 pixels are a few lines, far fewer than forty.
        QVERIFY(text->fullView()->height() < 20 * lineSpacing);
        QVERIFY(text->fullView()->height() >= 2 * lineSpacing);
    }
};

QTEST_MAIN(TestLongText)
#include "tst_long_text.moc"
