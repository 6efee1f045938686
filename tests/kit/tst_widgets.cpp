// The shared widgets of the kit, as the user meets them: wrapping rows, chips, segmented
// choices, switches, folding sections, list rows, and the texts that name a count.
#include "kit/format/count_text.h"
#include "kit/widgets/buttons.h"
#include "kit/theme/theme.h"
#include "kit/widgets/card.h"
#include "kit/widgets/chip.h"
#include "kit/widgets/collapsible_section.h"
#include "kit/widgets/compact_row.h"
#include "kit/widgets/flow_layout.h"
#include "kit/theme/laid_out_text.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/list_row.h"
#include "kit/widgets/segmented_choice.h"
#include "kit/widgets/toggle_switch.h"
#include "platform/text/text.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace tsy;
using namespace tsy::kit;

// Drives the kit's widgets through simulated clicks, keys and screen reader presses, then compares
// their state, signals, geometry and drawn pixels with expected values. Most checks are
// table-driven: a slot ending in _data fills the rows and the slot of the same name fetches one
// row per run. The helpers before the class build sample widgets and turn icons, screenshots and
// tooltips into values that can be compared. The theme and the language are singletons shared by
// the whole run, so initTestCase() sets light and English, and a test that switches either one
// switches it back at its end.
Q_DECLARE_METATYPE(tsy::kit::ButtonWeight)
Q_DECLARE_METATYPE(tsy::kit::Card::Look)

namespace {

// The box has no parent, so the caller must hand it to a layout or hold it. Fixing the size makes
// minimum and maximum equal, so a layout can only place the box and its hint is exactly w by h.
QWidget *fixedBox(int w, int h)
{
    auto *box = new QWidget;
    box->setFixedSize(w, h);
    return box;
}

// Qt's accessibility cache owns the interface, so callers must not delete it. It stays tied to its
// object and reports the current state, which lets a test keep the pointer and read it again after
// a change.
QAccessibleInterface *accessibleOf(QObject *object) { return QAccessible::queryAccessibleInterface(object); }

// Tests address the segments by position: 0 is "remote", 1 is "hybrid", 2 is "onsite". The value
// and the label differ on purpose ("onsite" against "On site"), so a widget that reported its
// label as its value would fail.
SegmentedChoice *threeSegments(SegmentedChoice::Mode mode, QWidget *parent)
{
    auto *choice = new SegmentedChoice(mode, parent);
    choice->setOptions({{QStringLiteral("remote"), QStringLiteral("Remote")},
                        {QStringLiteral("hybrid"), QStringLiteral("Hybrid")},
                        {QStringLiteral("onsite"), QStringLiteral("On site")}});
    choice->setAccessibleName(QStringLiteral("Work mode"));
    return choice;
}

// The colour of the most opaque pixel of an icon as drawn at `px` in `mode`: the glyph's ink.
QColor inkOf(const QIcon &icon, int px, QIcon::Mode mode = QIcon::Normal)
{
    // The ratio of 1.0 asks for px real pixels whatever the screen's scale, and the 32-bit format
    // with alpha gives the scan a known layout to read.
    const QImage image = icon.pixmap(QSize(px, px), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
    // Starting at alpha 0 and replacing only on a strictly higher alpha means the first of equally
    // opaque pixels wins: with alphas 40, 255, 255 it is the second pixel. An icon that draws
    // nothing leaves the result transparent, which a caller can see in its alpha.
    QColor ink(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > ink.alpha())
                ink = c;
    return ink;
}

// Whether two colours are the same but for the rounding of a half-transparent pixel.
bool sameColour(const QColor &a, const QColor &b)
{
    // Premultiplied storage loses precision at low alpha: a channel of 27 at alpha 97 is stored as
    // 10 and comes back as 26. The margin of 4 per channel absorbs that. Alpha itself is not
    // compared, so a caller that cares about the fading must check it separately.
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4 && std::abs(a.blue() - b.blue()) <= 4;
}

// How far the glyph of a shot button stands out from the button's face: the largest channel
// distance between a pixel of the glyph's square and the face beside it.
int contrastOf(const QImage &shot, int glyph)
{
    // The face is sampled 4 pixels from the left edge at half height, which must lie outside the
    // glyph's square. For a 36 pixel button with a 22 pixel glyph the square starts at (36 - 22) /
    // 2 = 7, so x = 4 is still plain face.
    const QColor face = shot.pixelColor(4, shot.height() / 2);
    const QRect square((shot.width() - glyph) / 2, (shot.height() - glyph) / 2, glyph, glyph);
    int most = 0;
    // QRect's bottom() and right() name the last row and column inside the rectangle, hence <=
    // here. A square from 7 with side 22 ends at 28.
    for (int y = square.top(); y <= square.bottom(); ++y)
        for (int x = square.left(); x <= square.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            most = std::max({most, std::abs(c.red() - face.red()), std::abs(c.green() - face.green()),
                             std::abs(c.blue() - face.blue())});
        }
    // 0 means the glyph cannot be told from the face; 255 is the furthest possible, as black on
    // white.
    return most;
}

// What a tooltip shows, read as Qt reads it: rich text when it looks like markup.
QString shownToolTip(const QString &tip)
{
    // A bare "<b>Delete</b> & <i>keep</i>" would be taken for markup and come back as "Delete &
    // keep", so comparing the result with the name shows whether the button protected its text.
    // "Tom &amp; Jerry" holds no tag, so given bare it is read as plain text and keeps its entity.
    QTextDocument doc;
    if (Qt::mightBeRichText(tip))
        doc.setHtml(tip);
    else
        doc.setPlainText(tip);
    return doc.toPlainText();
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared, with initTestCase() once before the rest. A slot ending in _data is not a test: it
// runs first and its rows are then fed one by one to the slot of that name, so the two names must
// stay in step.
class TestWidgets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // False selects the light theme. Both settings are made explicit because the expected
        // English texts, such as "Remove python", would otherwise depend on the machine's own
        // settings.
        ThemeManager::instance().apply(false);
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // Five boxes 100 wide with 8 between them: as many per line as fit, lines 8 apart.
    void flowLayoutWraps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QPoint>("lastTopLeft");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // Five boxes and four gaps need 5 * 100 + 4 * 8 = 532, which fits in 600. The last box
        // starts after four steps of 108, at 432.
        QTest::newRow("all on one line") << 600 << 30 << QPoint(432, 0) << Qt::LeftToRight;
        // Two boxes need 208 and three need 316, so 250 holds two. That gives three lines, 3 * 30
        // + 2 * 8 = 106 high, with the fifth box alone on the line at 2 * 38 = 76.
        QTest::newRow("two per line") << 250 << 106 << QPoint(0, 76) << Qt::LeftToRight;
        // 4 * 100 + 3 * 8 is exactly 424, so the row fails if the layout demands spare room or
        // counts a gap after the last box of a line.
        QTest::newRow("exactly four fit") << 424 << 68 << QPoint(0, 38) << Qt::LeftToRight;
        // A box wider than the line still gets a line of its own, and no empty line is left before
        // the first one: 5 * 30 + 4 * 8 = 182, with the last at 4 * 38 = 152.
        QTest::newRow("one per line, narrower than a box") << 60 << 182 << QPoint(0, 152) << Qt::LeftToRight;
        // The lines break as they do from left to right but are filled from the right edge, so the
        // lone last box starts at 250 - 100 = 150.
        QTest::newRow("right to left, two per line") << 250 << 106 << QPoint(150, 76) << Qt::RightToLeft;
    }

    void flowLayoutWraps()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QPoint, lastTopLeft);
        QFETCH(Qt::LayoutDirection, direction);
        QWidget host;
        host.setLayoutDirection(direction);
        auto *flow = new FlowLayout(&host, 8, 8);
        QWidget *last = nullptr;
        for (int i = 0; i < 5; ++i)
            flow->addWidget(last = fixedBox(100, 30));
        // The height is asked for before anything is placed, as a parent layout would do, and must
        // agree with the placement checked below.
        QCOMPARE(flow->heightForWidth(width), height);
        // The host is never shown, so nothing would lay the boxes out by itself; the geometry is
        // set by hand.
        flow->setGeometry(QRect(0, 0, width, height));
        QCOMPARE(last->geometry().topLeft(), lastTopLeft);
    }

    // A hidden item takes no room; clear() deletes the widgets.
    void flowLayoutSkipsHiddenAndClears()
    {
        QWidget host;
        auto *flow = new FlowLayout(&host, 8, 8);
        // A QPointer turns null when its widget is destroyed, which is how the end of the test
        // tells deleting from merely taking the widget out of the layout.
        QPointer<QWidget> a = fixedBox(100, 30);
        auto *b = fixedBox(100, 30);
        flow->addWidget(a);
        flow->addWidget(b);
        host.show();
        a->hide();
        // Laying out by hand avoids waiting for the event loop to handle the layout request that
        // follows hide(). At 150 only one box fits per line, so if the hidden one still counted,
        // the other would sit at (0, 38) and the height would be 68.
        flow->setGeometry(QRect(0, 0, 150, 100));
        QCOMPARE(b->pos(), QPoint(0, 0));
        QCOMPARE(flow->heightForWidth(150), 30);
        flow->clear();
        QCOMPARE(flow->count(), 0);
        // No event loop has run since clear(), so the widget must be deleted at once and not by a
        // deferred delete.
        QVERIFY(a.isNull());
    }

    void chipKinds()
    {
        QWidget host;
        auto *row = new QVBoxLayout(&host);
        auto *action = new Chip(Chip::Kind::action, QStringLiteral("Add a keyword"));
        auto *filter = new Chip(Chip::Kind::filter, QStringLiteral("Remote"));
        auto *removable = new Chip(Chip::Kind::removable, QStringLiteral("python"));
        row->addWidget(action);
        row->addWidget(filter);
        row->addWidget(removable);
        host.show();
        // Focus and key delivery need a window that is really on screen, so the test waits for it
        // before sending input.
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QSignalSpy actionClicks(action, &Chip::clicked);
        QTest::mouseClick(action, Qt::LeftButton);
        action->setFocus();
        QTest::keyClick(action, Qt::Key_Space);
        // One click comes from the mouse and one from Space. An action chip must not become
        // checkable, or pressing it would leave a lasting state behind.
        QCOMPARE(actionClicks.size(), 2);
        QVERIFY(!action->isCheckable());

        // A filter chip toggles, by mouse and by keyboard, and keeps its width.
        const int width = filter->sizeHint().width();
        QTest::mouseClick(filter, Qt::LeftButton);
        QVERIFY(filter->isChecked());
        // The width was taken while the chip was unchecked. If being checked made it wider, the
        // chips after it in a wrapping row would move under the user's pointer.
        QCOMPARE(filter->sizeHint().width(), width);
        filter->setFocus();
        QTest::keyClick(filter, Qt::Key_Space);
        QVERIFY(!filter->isChecked());
        QCOMPARE(accessibleOf(filter)->role(), QAccessible::CheckBox);

        // A removable chip is not pressed itself; its remove button asks for removal and
        // is named after the value.
        QSignalSpy removeAsked(removable, &Chip::removeRequested);
        QSignalSpy removableClicks(removable, &Chip::clicked);
        // The point near the left edge is over the label. Without a position the click would land
        // in the chip's centre, which on a short chip could come close to the remove button.
        QTest::mouseClick(removable, Qt::LeftButton, {}, QPoint(8, removable->height() / 2));
        QCOMPARE(removableClicks.size(), 0);
        QVERIFY(removable->removeButton());
        // right() is the last column the button covers, so a value below the width means that the
        // button does not stick out of the chip.
        QVERIFY(removable->removeButton()->geometry().right() < removable->width());
        QCOMPARE(removable->removeButton()->accessibleName(), QStringLiteral("Remove python"));
        QTest::mouseClick(removable->removeButton(), Qt::LeftButton);
        removable->removeButton()->setFocus();
        QTest::keyClick(removable->removeButton(), Qt::Key_Space);
        // One request comes from the mouse and one from Space on the focused button.
        QCOMPARE(removeAsked.size(), 2);

        // The chip is not rebuilt: its remove button must rename itself when the language changes,
        // and the value inside the name stays untranslated.
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(removable->removeButton()->accessibleName(), QStringLiteral("Retirer python"));
        text::Localization::instance().setLanguage(text::Language::English);
    }

    // An engine label with "&" is shown and announced as it is, and makes no shortcut.
    void chipLabelIsPlainText()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *chip = new Chip(Chip::Kind::action, QStringLiteral("R&D"));
        layout->addWidget(chip);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy clicks(chip, &Chip::clicked);
        // Qt buttons read "&" as the mark of a shortcut letter, so an unescaped "R&D" would answer
        // to Alt+D. The key goes to the window because such shortcuts work wherever the focus is.
        QTest::keyClick(&host, Qt::Key_D, Qt::AltModifier);
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(accessibleOf(chip)->text(QAccessible::Name), QStringLiteral("R&D"));
        QCOMPARE(chip->label(), QStringLiteral("R&D"));
    }

    // Presses on segments: (mode, start value, segments pressed) → value and signals.
    void segmentedChoicePresses_data()
    {
        QTest::addColumn<SegmentedChoice::Mode>("mode");
        QTest::addColumn<QString>("start"); // "" for none
        QTest::addColumn<QList<int>>("presses");
        QTest::addColumn<QString>("value"); // "" for none
        QTest::addColumn<int>("emitted");
        using M = SegmentedChoice::Mode;
        // With no start value, a choice that must have one falls back to its first option.
        QTest::newRow("always one starts on the first") << M::alwaysOne << "" << QList<int>{} << "remote" << 0;
        QTest::newRow("always one: another") << M::alwaysOne << "remote" << QList<int>{2} << "onsite" << 1;
        // Pressing index 1 when "hybrid" is already chosen must neither clear it nor announce a
        // change that did not happen.
        QTest::newRow("always one: pressing the chosen keeps it") << M::alwaysOne << "hybrid" << QList<int>{1} << "hybrid" << 0;
        QTest::newRow("emptiable starts empty") << M::emptiable << "" << QList<int>{} << "" << 0;
        // The first press chooses "remote" and the second on the same segment clears it. Both are
        // changes, hence two signals.
        QTest::newRow("emptiable: choose then clear") << M::emptiable << "" << QList<int>{0, 0} << "" << 2;
        // Moving from "remote" to "hybrid" to "onsite" gives one signal per press. A widget that
        // announced an empty value between the old and the new one would give four.
        QTest::newRow("emptiable: move along") << M::emptiable << "remote" << QList<int>{1, 2} << "onsite" << 2;
        QTest::newRow("emptiable: unknown value is none") << M::emptiable << "moon" << QList<int>{} << "" << 0;
    }

    void segmentedChoicePresses()
    {
        QFETCH(SegmentedChoice::Mode, mode);
        QFETCH(QString, start);
        QFETCH(QList<int>, presses);
        QFETCH(QString, value);
        QFETCH(int, emitted);
        QWidget host;
        auto *choice = threeSegments(mode, &host);
        // The table writes "no value" as an empty text, so it is turned into nullopt here and back
        // into an empty text when the result is compared.
        choice->setValue(start.isEmpty() ? std::nullopt : std::optional<QString>(start));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The spy starts after setValue(), so the counts cover only the presses and say nothing
        // about signals sent while the start value was set.
        QSignalSpy changed(choice, &SegmentedChoice::valueChanged);
        for (int index : presses)
            QTest::mouseClick(choice->segment(index), Qt::LeftButton);
        QCOMPARE(choice->value().value_or(QString()), value);
        QCOMPARE(changed.size(), emitted);
        // The checked segments must agree with the value. When the value is empty no option equals
        // it, so every segment has to be unchecked.
        for (int i = 0; i < choice->count(); ++i)
            QCOMPARE(choice->segment(i)->isChecked(), choice->options().at(i).value == value);
    }

    // The arrows move the focus without choosing; Space and Enter choose. One Tab stop.
    void segmentedChoiceKeyboard()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        // Tab follows the order in which the widgets joined the window, so the three are created
        // in the order the test walks through them. Creating one of them earlier or later would
        // change where Tab lands.
        auto *before = new QToolButton(&host);
        auto *choice = threeSegments(SegmentedChoice::Mode::emptiable, &host);
        auto *after = new QToolButton(&host);
        before->setFocusPolicy(Qt::StrongFocus);
        after->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(before);
        layout->addWidget(choice);
        layout->addWidget(after);
        choice->setValue(QStringLiteral("hybrid"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy changed(choice, &SegmentedChoice::valueChanged);

        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        // Tab enters the group on the chosen segment, here the middle one, and not on the first.
        QCOMPARE(QApplication::focusWidget(), choice->segment(1));
        QTest::keyClick(choice->segment(1), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), choice->segment(2));
        QCOMPARE(choice->value(), std::optional<QString>(QStringLiteral("hybrid")));
        QTest::keyClick(choice->segment(2), Qt::Key_Right); // the last stays
        QCOMPARE(QApplication::focusWidget(), choice->segment(2));
        QTest::keyClick(choice->segment(2), Qt::Key_Space);
        QCOMPARE(choice->value(), std::optional<QString>(QStringLiteral("onsite")));
        // Each key is sent to the segment that should hold the focus by then: from 2 to 1, then
        // from 1 to 0, where Return chooses.
        QTest::keyClick(choice->segment(2), Qt::Key_Left);
        QTest::keyClick(choice->segment(1), Qt::Key_Left);
        QTest::keyClick(choice->segment(0), Qt::Key_Return);
        QCOMPARE(choice->value(), std::optional<QString>(QStringLiteral("remote")));
        // Only Space on "onsite" and Return on "remote" changed the value; the four arrow presses
        // add nothing.
        QCOMPARE(changed.size(), 2);
        QTest::keyClick(choice->segment(0), Qt::Key_Tab);
        // From the first segment Tab leaves the group instead of going on to the second, which is
        // what makes the group a single Tab stop.
        QCOMPARE(QApplication::focusWidget(), after);
    }

    void segmentedChoiceAccessibility()
    {
        QWidget host;
        auto *choice = threeSegments(SegmentedChoice::Mode::alwaysOne, &host);
        choice->setValue(QStringLiteral("onsite"));
        // The reader meets a named group holding radio buttons, so the name set on the whole
        // choice is read apart from the label of each segment.
        QAccessibleInterface *group = accessibleOf(choice);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Work mode"));
        QAccessibleInterface *segment = accessibleOf(choice->segment(2));
        QCOMPARE(segment->role(), QAccessible::RadioButton);
        QCOMPARE(segment->text(QAccessible::Name), QStringLiteral("On site"));
        QVERIFY(segment->state().checked);
        QVERIFY(!accessibleOf(choice->segment(0))->state().checked);
        // A screen reader's press chooses.
        accessibleOf(choice->segment(0))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(choice->value(), std::optional<QString>(QStringLiteral("remote")));
        // New labels after a change of language keep the choice.
        choice->setLabels({QStringLiteral("À distance"), QStringLiteral("Hybride"), QStringLiteral("Sur site")});
        // The labels are replaced by position while the values stay, so segment 0 still stands for
        // "remote" under its French label.
        QCOMPARE(choice->value(), std::optional<QString>(QStringLiteral("remote")));
        QCOMPARE(accessibleOf(choice->segment(0))->text(QAccessible::Name), QStringLiteral("À distance"));
    }

    void toggleSwitch()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *toggle = new ToggleSwitch(QStringLiteral("Start at login"));
        layout->addWidget(toggle);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy toggled(toggle, &ToggleSwitch::toggled);
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(!toggle->isChecked());
        // One signal for the click and one for Space, counted before the test itself calls
        // setChecked().
        QCOMPARE(toggled.size(), 2);
        QAccessibleInterface *a = accessibleOf(toggle);
        QCOMPARE(a->role(), QAccessible::CheckBox);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Start at login"));
        toggle->setChecked(true);
        // The interface was fetched before this change, so it has to report the switch's present
        // state and not a copy from that moment.
        QVERIFY(a->state().checked);
        toggle->setEnabled(false);
        QTest::mouseClick(toggle, Qt::LeftButton);
        // A click that got through would have turned the switch off, since it was on when it was
        // disabled.
        QVERIFY(toggle->isChecked());
    }

    void collapsibleSection()
    {
        QWidget host;
        auto *layout = new QVBoxLayout(&host);
        auto *section = new CollapsibleSection(QStringLiteral("More criteria"));
        auto *content = new QLabel(QStringLiteral("inside"));
        section->setContent(content);
        layout->addWidget(section);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A section starts folded, so content given to it must be hidden even though the window is
        // shown.
        QVERIFY(!content->isVisible());
        QSignalSpy changed(section, &CollapsibleSection::expandedChanged);
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QVERIFY(section->isExpanded());
        QVERIFY(content->isVisible());
        section->header()->setFocus();
        QTest::keyClick(section->header(), Qt::Key_Space);
        QVERIFY(!content->isVisible());
        QCOMPARE(changed.size(), 2);
        // Space has folded the section again by now. The description tells a reader what sighted
        // users see from the header, and it must also follow setExpanded() and a change of
        // language.
        QCOMPARE(section->header()->accessibleDescription(), QStringLiteral("Section collapsed"));
        section->setExpanded(true);
        QCOMPARE(section->header()->accessibleDescription(), QStringLiteral("Section expanded"));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(section->header()->accessibleDescription(), QStringLiteral("Section dépliée"));
        text::Localization::instance().setLanguage(text::Language::English);
        section->setTitle(QStringLiteral("Salary & benefits"));
        QCOMPARE(section->title(), QStringLiteral("Salary & benefits"));
        // The header is a button, where a single "&" would mark a shortcut letter and vanish from
        // the label. It is doubled for display only; title() still returns the text as given.
        QCOMPARE(section->header()->text(), QStringLiteral("Salary && benefits"));
    }

    // The two sizes of the scale: the glyph and the square it sits on.
    void iconButtonSizes_data()
    {
        QTest::addColumn<IconButton::Scale>("scale");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<int>("square");
        QTest::newRow("small") << IconButton::Scale::small << 20 << 32;
        QTest::newRow("regular") << IconButton::Scale::regular << 22 << 36;
    }
    void iconButtonSizes()
    {
        QFETCH(IconButton::Scale, scale);
        QFETCH(int, glyph);
        QFETCH(int, square);
        IconButton button(icons::remove, QStringLiteral("Delete"));
        button.setScale(scale);
        QCOMPARE(button.iconSize(), QSize(glyph, glyph));
        QCOMPARE(button.size(), QSize(square, square));
        // The maximum must match the size as well, otherwise a layout with room to spare could
        // stretch the button and its background.
        QCOMPARE(button.maximumSize(), QSize(square, square));
        // A fully opaque pixel proves that the icon really draws at this size, because inkOf()
        // returns alpha 0 for an empty one.
        QCOMPARE(inkOf(button.icon(), glyph).alpha(), 255);
    }

    // The glyph takes its role's colour in the theme in use, and again after every change of
    // theme or of role; disabled, it fades in both themes.
    void iconButtonFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("primary");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("light, primary") << false << true;
        QTest::newRow("dark, primary") << true << true;
    }
    void iconButtonFollowsTheTheme()
    {
        QFETCH(bool, dark);
        QFETCH(bool, primary);
        // The button is built under the opposite theme, and its role is set there too. It can then
        // only show the right colour if it repaints its icon on the switch; building it under the
        // final theme would prove nothing about that.
        ThemeManager::instance().apply(!dark);
        IconButton button(icons::remove, QStringLiteral("Delete"));
        // The role is a pointer to a member of the colour scheme, not a colour, so it can be
        // looked up again in whichever scheme is current.
        if (primary)
            button.setRole(&ColorScheme::primary);
        ThemeManager::instance().apply(dark);
        const auto &scheme = currentTheme().scheme;
        const QColor expected = primary ? scheme.primary : scheme.onSurfaceVariant;
        QCOMPARE(inkOf(button.icon(), button.glyphSize()).rgb(), expected.rgb());
        // The disabled glyph drops its role's colour: with or without the primary role it is the
        // scheme's onSurface, at less than half opacity.
        const QColor faded = inkOf(button.icon(), button.glyphSize(), QIcon::Disabled);
        QVERIFY2(sameColour(faded, scheme.onSurface), qPrintable(faded.name()));
        QVERIFY(faded.alpha() < 128);

        // On screen, the disabled button's glyph stands out far less from its background.
        QWidget host;
        auto *shown = new IconButton(icons::remove, QStringLiteral("Delete"), &host);
        shown->setFocusPolicy(Qt::NoFocus); // no focus fill under the glyph in either shot
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The window is grabbed, not the button, so that what lies behind a see-through button is
        // in the picture. Both shots use the same area and differ only in the enabled state.
        const int enabled = contrastOf(host.grab(shown->geometry()).toImage(), shown->glyphSize());
        shown->setEnabled(false);
        const int disabled = contrastOf(host.grab(shown->geometry()).toImage(), shown->glyphSize());

        // This is disabled < enabled * 2 / 3 without integer division. With an enabled contrast of
        // 180, 119 passes (357 < 360) and 120 does not.
        QVERIFY2(disabled * 3 < enabled * 2, qPrintable(QStringLiteral("%1 vs %2").arg(disabled).arg(enabled)));
        ThemeManager::instance().apply(false);
    }

    // The name is read as it stands and shown as a plain tooltip, even when it looks like
    // markup (an engine text); a name given as a function follows the language.
    void iconButtonNameIsPlainText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Delete");
        QTest::newRow("markup") << QStringLiteral("<b>Delete</b> & <i>keep</i>");
        QTest::newRow("entity") << QStringLiteral("Tom &amp; Jerry");
    }
    void iconButtonNameIsPlainText()
    {
        QFETCH(QString, name);
        IconButton button(icons::remove, name);
        QCOMPARE(button.accessibleName(), name);
        QCOMPARE(accessibleOf(&button)->text(QAccessible::Name), name);
        QCOMPARE(shownToolTip(button.toolTip()), name);
        // The added tag makes even the plain name look like markup, so setName() has to protect
        // its text just as the constructor does.
        button.setName(name + QStringLiteral(" <br>"));
        QCOMPARE(shownToolTip(button.toolTip()), name + QStringLiteral(" <br>"));
    }
    void iconButtonNameFollowsTheLanguage()
    {
        // The function is kept and called again on a change of language, where a fixed text could
        // not follow. tx() takes the French text first and the English one second.
        IconButton *button = makeIconButton(QStringLiteral("delete"), icons::remove, [] { return text::tx("Supprimer", "Delete"); });
        // The button is made without a parent, so the scoped pointer deletes it, also when a
        // failed check leaves the test early.
        QScopedPointer<IconButton> owner(button);
        QCOMPARE(button->objectName(), QStringLiteral("delete"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Delete"));
        text::Localization::instance().setLanguage(text::Language::French);
        QCOMPARE(button->accessibleName(), QStringLiteral("Supprimer"));
        QCOMPARE(button->toolTip(), QStringLiteral("Supprimer"));
        text::Localization::instance().setLanguage(text::Language::English);
        QCOMPARE(button->toolTip(), QStringLiteral("Delete"));
    }

    // A push button's icon takes the colour of its label in either theme: the on-colour of a
    // filled button (a fixed white is wrong on the dark theme's light fill), the primary colour
    // on outlined and text buttons.
    void buttonIconsTakeTheLabelColour_data()
    {
        QTest::addColumn<ButtonWeight>("weight");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("dark");
        // Each of the four weights is tried in both themes, giving eight rows with the theme in
        // their names.
        for (bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("primary, %s", theme) << ButtonWeight::primary << QStringLiteral("filled") << dark;
            // A secondary button carries no variant. Reading a property that was not set gives an
            // invalid QVariant, whose text is empty and so equals this QString().
            QTest::addRow("secondary, %s", theme) << ButtonWeight::secondary << QString() << dark;
            QTest::addRow("text, %s", theme) << ButtonWeight::text << QStringLiteral("text") << dark;
            QTest::addRow("danger, %s", theme) << ButtonWeight::danger << QStringLiteral("danger") << dark;
        }
    }
    void buttonIconsTakeTheLabelColour()
    {
        QFETCH(ButtonWeight, weight);
        QFETCH(QString, variant);
        QFETCH(bool, dark);
        ThemeManager::instance().apply(!dark);
        QScopedPointer<QPushButton> button(makeButton(weight, icons::search));
        QCOMPARE(button->property(kVariant).toString(), variant);
        ThemeManager::instance().apply(dark);
        const auto &scheme = currentTheme().scheme;
        // Filled buttons take the "on" colour that belongs to their fill; secondary and text
        // buttons have no fill of that kind and use the primary colour for both.
        const QColor expected = weight == ButtonWeight::primary  ? scheme.onPrimary
                                : weight == ButtonWeight::danger ? scheme.onError
                                                                 : scheme.primary;
        QCOMPARE(inkOf(button->icon(), 18).rgb(), expected.rgb());
        // A new icon keeps following the theme.
        setButtonIcon(button.get(), icons::add);
        // The icon was replaced just before, under the first theme, so this switch shows that the
        // new icon is tied to the theme as the original one was.
        ThemeManager::instance().apply(!dark);
        const auto &other = currentTheme().scheme;
        const QColor now = weight == ButtonWeight::primary  ? other.onPrimary
                           : weight == ButtonWeight::danger ? other.onError
                                                            : other.primary;
        QCOMPARE(inkOf(button->icon(), 18).rgb(), now.rgb());
        // Once disabled, the weight no longer matters: a filled button's icon fades to the same
        // onSurface as the others.
        QVERIFY(sameColour(inkOf(button->icon(), 18, QIcon::Disabled), other.onSurface));
        ThemeManager::instance().apply(false);
    }

    // An activatable row runs its action once for a press of the mouse, Return, Enter,
    // Space or a reader's press; a held key that repeats does not run it again.
    void listRowActivates_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Return") << "Return";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("Space") << "Space";
        QTest::newRow("reader's press") << "press";
    }
    void listRowActivates()
    {
        QFETCH(QString, how);
        int runs = 0;
        QWidget window;
        auto *before = new QToolButton;
        // The texts and the callback go in together; it is the callback that makes the row a
        // button, as listRowNames() shows with an empty one.
        auto *row = new ListRow({.title = QStringLiteral("Backups"),
                                 .subtitle = QStringLiteral("Every day"),
                                 .onActivate = [&runs] { ++runs; }});
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(row);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        row->setFocus();
        if (how == QLatin1String("click"))
            QTest::mouseClick(row, Qt::LeftButton);
        else if (how == QLatin1String("Return"))
            QTest::keyClick(row, Qt::Key_Return);
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(row, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("Space"))
            QTest::keyClick(row, Qt::Key_Space);
        else
            accessibleOf(row)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Exactly one run: a row that acted on both the press and the release would give two.
        QCOMPARE(runs, 1);
        // The last argument marks the event as an auto-repeat. It is built by hand because
        // keyClick() sends a fresh press each time.
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(row, &repeated);
        QCOMPARE(runs, 1);
        // Another button, or a press let go outside the row, runs nothing.
        QTest::mouseClick(row, Qt::RightButton);
        QTest::mousePress(row, Qt::LeftButton, {}, QPoint(4, 4));
        // The release goes to the row itself, at a point 20 pixels below it, because Qt keeps
        // sending mouse events to the widget that was pressed until the button is let go.
        QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(4, row->height() + 20));
        QCOMPARE(runs, 1);
    }

    // A card is pressed once by a left click let go inside it, Return, Enter or Space, and a
    // reader's press; a repeat of a held key, another key, another button or a press let go
    // outside it does nothing. The callback runs and activated() follows it.
    void cardActivates_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("runs");
        QTest::newRow("click") << "click" << 1;
        QTest::newRow("Return") << "Return" << 1;
        QTest::newRow("Enter on the keypad") << "Enter" << 1;
        QTest::newRow("Space") << "Space" << 1;
        QTest::newRow("reader's press") << "press" << 1;
        // The rows expecting 0 matter as much as the others: a card that reacted to auto-repeat
        // would run its action over and over while a key is held.
        QTest::newRow("Return held") << "Return repeated" << 0;
        QTest::newRow("Space held") << "Space repeated" << 0;
        QTest::newRow("Escape") << "Escape" << 0;
        QTest::newRow("a letter") << "letter" << 0;
        QTest::newRow("right button") << "right click" << 0;
        QTest::newRow("let go outside") << "released outside" << 0;
    }
    void cardActivates()
    {
        QFETCH(QString, how);
        QFETCH(int, runs);
        QWidget window;
        auto *before = new QToolButton;
        auto *card = new Card;
        card->setAccessibleName(QStringLiteral("Backups"));
        // The card has no content to give it a size. The minimum makes sure that the points used
        // below, such as (4, 4), fall where the test means them to.
        card->setMinimumSize(120, 60);
        int ran = 0;
        card->setOnActivate([&ran] { ++ran; });
        QSignalSpy activated(card, &Card::activated);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(card);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        card->setFocus();
        // Space carries its character in the event, as a real key would, while Return is sent with
        // no text here. Nothing was pressed before, so the repeat alone must not start a press.
        const auto held = [card](Qt::Key key) {
            QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), true);
            QApplication::sendEvent(card, &repeated);
        };
        if (how == QLatin1String("click"))
            QTest::mouseClick(card, Qt::LeftButton);
        else if (how == QLatin1String("Return"))
            QTest::keyClick(card, Qt::Key_Return);
        else if (how == QLatin1String("Enter"))
            QTest::keyClick(card, Qt::Key_Enter, Qt::KeypadModifier);
        else if (how == QLatin1String("Space"))
            QTest::keyClick(card, Qt::Key_Space);
        else if (how == QLatin1String("press"))
            accessibleOf(card)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        else if (how == QLatin1String("Return repeated"))
            held(Qt::Key_Return);
        else if (how == QLatin1String("Space repeated"))
            held(Qt::Key_Space);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(card, Qt::Key_Escape);
        else if (how == QLatin1String("letter"))
            QTest::keyClick(card, Qt::Key_A);
        else if (how == QLatin1String("right click"))
            QTest::mouseClick(card, Qt::RightButton);
        else {
            QTest::mousePress(card, Qt::LeftButton, {}, QPoint(4, 4));
            QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(4, card->height() + 20));
        }
        QCOMPARE(ran, runs);
        // The callback and the signal are two ways to listen for the same press, so their counts
        // must match for each input, including those that do nothing.
        QCOMPARE(activated.count(), runs);
    }

    // What the keyboard, the pointer and a reader meet: a button reached by Tab and by
    // click, the pointing hand, and the look asked for (none for one that paints itself).
    void cardLooks_data()
    {
        QTest::addColumn<Card::Look>("look");
        QTest::addColumn<QVariant>("variant");
        QTest::newRow("card") << Card::Look::card << QVariant(QStringLiteral("card"));
        QTest::newRow("chip") << Card::Look::chip << QVariant(QStringLiteral("chip"));
        // A card that paints itself must have no variant property at all. The column is a QVariant
        // so that "not set" can be told from an empty text.
        QTest::newRow("painted by itself") << Card::Look::painted << QVariant();
    }
    void cardLooks()
    {
        QFETCH(Card::Look, look);
        QFETCH(QVariant, variant);
        Card card(nullptr, look);
        card.setAccessibleName(QStringLiteral("Backups"));
        QCOMPARE(card.property(kVariant).isValid(), variant.isValid());
        if (variant.isValid())
            QCOMPARE(card.property(kVariant).toString(), variant.toString());
        QCOMPARE(card.focusPolicy(), Qt::StrongFocus);
        QCOMPARE(card.cursor().shape(), Qt::PointingHandCursor);
        QAccessibleInterface *reader = accessibleOf(&card);
        QCOMPARE(reader->role(), QAccessible::Button);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Backups"));
        // The interface is checked before it is used, because Qt returns null for widgets that
        // offer no actions.
        QVERIFY(reader->actionInterface());
        QVERIFY(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }

    // What a reader and the keyboard get: an activatable row is a focusable button named by
    // its texts; a plain row is neither, and leaves its texts and controls to be read.
    void listRowNames_data()
    {
        QTest::addColumn<bool>("activatable");
        QTest::addColumn<bool>("clamped");
        QTest::newRow("activatable") << true << false;
        QTest::newRow("activatable, clamped") << true << true;
        QTest::newRow("plain") << false << false;
        QTest::newRow("plain, clamped") << false << true;
    }
    void listRowNames()
    {
        QFETCH(bool, activatable);
        QFETCH(bool, clamped);
        // Left empty, the function tells the row that there is nothing to activate.
        std::function<void()> action;
        if (activatable)
            action = [] {};
        auto *control = new QToolButton;
        control->setAccessibleName(QStringLiteral("Delete"));
        ListRow row({.leading = new QLabel(QStringLiteral("·")),
                     .title = QStringLiteral("<b>Ada</b>"),
                     .subtitle = QStringLiteral("Daily"),
                     .trailing = {control},
                     .onActivate = action,
                     .clamped = clamped});
        row.show();
        QCOMPARE(row.title(), QStringLiteral("<b>Ada</b>"));
        // A clamped row has no label for its title, so titleLabel() is null there and must be
        // checked before use, as the next step does.
        QCOMPARE(row.titleLabel() == nullptr, clamped);
        if (!clamped)
            QCOMPARE(row.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(row.focusPolicy(), activatable ? Qt::StrongFocus : Qt::NoFocus);
        // The control was created without a parent; the row takes it in and so becomes responsible
        // for deleting it.
        QCOMPARE(control->parentWidget(), &row);
        // The name joins title and subtitle with a comma and keeps the markup characters as typed.
        // A plain row has no name of its own, so a reader goes on to the texts inside it.
        QCOMPARE(row.accessibleName(), activatable ? QStringLiteral("<b>Ada</b>, Daily") : QString());
        if (activatable)
            QCOMPARE(accessibleOf(&row)->role(), QAccessible::Button);
        row.setTitle(QStringLiteral("Grace"));
        row.setSubtitle(QString());
        // With the subtitle gone the separator goes too: the name is "Grace", not "Grace, ".
        QCOMPARE(row.accessibleName(), activatable ? QStringLiteral("Grace") : QString());
    }

    // An empty subtitle leaves no line under the title: given empty, or emptied later.
    void listRowHidesAnEmptySubtitle_data()
    {
        QTest::addColumn<bool>("clamped");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("labels, empty") << false << "";
        QTest::newRow("labels, given") << false << "Every day";
        QTest::newRow("clamped, empty") << true << "";
        QTest::newRow("clamped, given") << true << "Every day";
    }
    void listRowHidesAnEmptySubtitle()
    {
        QFETCH(bool, clamped);
        QFETCH(QString, subtitle);
        ListRow row({.title = QStringLiteral("Backups"), .subtitle = subtitle, .clamped = clamped});
        row.show();
        QCOMPARE(row.subtitleWidget()->isVisible(), !subtitle.isEmpty());
        const int height = row.sizeHint().height();
        // Each row of the table is turned into its opposite: an empty subtitle is filled, a given
        // one is emptied. So both ways of changing are tested, with labels and with clamped texts.
        row.setSubtitle(subtitle.isEmpty() ? QStringLiteral("Now shown") : QString());
        QCOMPARE(row.subtitleWidget()->isVisible(), subtitle.isEmpty());
        QCOMPARE(row.subtitle(), subtitle.isEmpty() ? QStringLiteral("Now shown") : QString());
        // The row is as tall as its shown lines.
        QCOMPARE(row.sizeHint().height() > height, subtitle.isEmpty());
    }

    // Building a row opens no window of its own, not even for a moment: a text made visible
    // before the row holds it would show as a window, and the one the user works in would
    // lose the keyboard focus.
    void listRowOpensNoWindowOfItsOwn_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::newRow("list row") << false;
        QTest::newRow("compact row") << true;
    }
    void listRowOpensNoWindowOfItsOwn()
    {
        QFETCH(bool, compact);
        // A filter on the application sees the events of the widgets before they do, including one
        // shown and hidden again within a constructor. isWindow() holds for a widget without a
        // parent, which is what a text is until its row adopts it.
        struct WindowShows : QObject {
            QStringList shown;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
                    shown << QString::fromLatin1(watched->metaObject()->className());
                // False lets the event go on, so watching does not change what is being watched.
                return false;
            }
        } shows;
        qApp->installEventFilter(&shows);
        std::unique_ptr<QWidget> row;
        if (compact)
            row = std::make_unique<CompactRow>(nullptr, QStringLiteral("Interview"), QStringLiteral("Tomorrow"), [] {});
        else
            row = std::make_unique<ListRow>(ListRow::Args{.title = QStringLiteral("Backups"), .subtitle = QStringLiteral("Every day")});
        // The filter covers the construction only. The row itself is never shown, so even one
        // class name in the list is a window that should not have opened, and the name tells which
        // widget it was.
        qApp->removeEventFilter(&shows);
        QCOMPARE(shows.shown, QStringList{});
    }

    void countTexts_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("expected");
        // Zero has a sentence of its own in both languages and is not written as a number.
        QTest::newRow("fr 0") << false << qint64(0) << "Aucun résultat";
        QTest::newRow("fr 1") << false << qint64(1) << "1 résultat";
        QTest::newRow("fr 2") << false << qint64(2) << "2 résultats";
        QTest::newRow("en 0") << true << qint64(0) << "No results";
        QTest::newRow("en 1") << true << qint64(1) << "1 result";
        QTest::newRow("en 2") << true << qint64(2) << "2 results";
        QTest::newRow("en 1234 grouped") << true << qint64(1234) << "1,234 results";
        // French groups thousands with a narrow no-break space, U+202F, where English uses a
        // comma. An ordinary space in the expected text would not match.
        QTest::newRow("fr 1234 grouped") << false << qint64(1234) << QStringLiteral("1\u202f234 résultats");
        // The singular is for exactly 1, not for a distance of 1 from zero.
        QTest::newRow("en -1 is many") << true << qint64(-1) << "-1 results";
    }

    void countTexts()
    {
        QFETCH(bool, english);
        QFETCH(qint64, count);
        QFETCH(QString, expected);
        // The language is passed in by value here, so this test leaves the shared Localization
        // alone and has nothing to set back.
        const text::AppLocalizations l{english ? text::Language::English : text::Language::French};
        QCOMPARE(countText(l, count, {"Aucun résultat", "No results"}, {"1 résultat", "1 result"},
                           {"%1 résultats", "%1 results"}),
                 expected);
    }

    // A line drawn from its kept layout shows what drawText shows, in every font it is asked in
    // (the same text at another size or weight is laid out again, not taken from the first).
    void linesDrawAsDrawTextDoes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left") << QStringLiteral("15/01/2027 · 30 days left") << int(Qt::AlignLeft) << false;
        QTest::newRow("right") << QStringLiteral("Université de Douala") << int(Qt::AlignRight) << false;
        QTest::newRow("centred dash") << QStringLiteral("—") << int(Qt::AlignHCenter) << false;
        QTest::newRow("centred number") << QStringLiteral("87") << int(Qt::AlignHCenter) << false;
        QTest::newRow("a line break reads as a space") << QStringLiteral("Two\nlines") << int(Qt::AlignLeft) << false;
        // The painter's direction is reversed as well, and Qt then mirrors left and right
        // alignment, so the kept layout has to mirror in the same way.
        QTest::newRow("right to left") << QStringLiteral("1,500 – 3,000 EUR") << int(Qt::AlignRight) << true;
    }
    void linesDrawAsDrawTextDoes()
    {
        QFETCH(QString, text);
        QFETCH(int, alignment);
        QFETCH(bool, rightToLeft);
        // Both pictures are made with the same canvas, font and rectangle, so the drawing call is
        // the only difference. The rectangle leaves a margin on each side, where text drawn out of
        // place would also show up.
        const auto draw = [&](const QFont &font, bool kept) {
            QImage image(220, 40, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels; without the fill two equal drawings could
            // compare as different.
            image.fill(Qt::white);
            QPainter p(&image);
            p.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            p.setFont(font);
            p.setPen(Qt::black);
            const QRect rect(10, 3, 200, 33);
            if (kept)
                drawLaidOutText(p, rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
            else
                p.drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text);
            return image;
        };
        QFont font = textStylesOf().bodySmall;
        // The same text is drawn at 12 and 19 pixels, each in normal and bold. Layouts kept by
        // text alone would return the first one, at 12 normal, for the other three and fail here.
        for (const int pixels : {12, 19}) {
            font.setPixelSize(pixels);
            for (const bool bold : {false, true}) {
                font.setBold(bold);
                QCOMPARE(draw(font, true), draw(font, false));
                // The width measured through the kit must equal Qt's own, or a caller that
                // reserves room with it would cut or misplace the text.
                QCOMPARE(textAdvance(font, text), QFontMetrics(font).horizontalAdvance(text));
            }
        }
    }
};

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, not a header, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
