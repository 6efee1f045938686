/*
 * Shows one month of dated entries and saves the engine's calendar to a file. A month change, a
 * refresh and Retry all end in fetch(), which numbers its request with generation_, awaits the
 * answer and passes it to showEntries() or to an error state. Both go through present(), the one
 * place where the content below the header is replaced. rows_ belongs to that content: present()
 * empties it and showEntries() fills it again afterwards. The export runs apart from this and
 * reads neither the month nor the entries. The coroutines hold the widget by QPointer and test it
 * after an await before touching it again.
 */
#include "tracking/application_calendar.h"

#include "engine_connection/engine_client.h"
#include "kit/widgets/card.h"
#include "kit/a11y/focus_carry.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/file_dialog.h"
#include "kit/dialogs/save_file.h"
#include "kit/format/formatters.h"
#include "kit/layout/layout.h"
#include "kit/navigation/locations.h"
#include "kit/navigation/navigation.h"
#include "kit/navigation/push_over.h"
#include "kit/theme/icons.h"
#include "kit/pageparts/states.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/icon_button.h"
#include "kit/widgets/unreadable_row.h"
#include "kit/theme/theme.h"
#include "kit/widgets/compact_row.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "tracking/sheet_action.h"
#include "tracking/tracking_api.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace tsy::tracking {

namespace {

// The padding on all four sides of the tab's body, inside the scroll area, so it scrolls with the
// content.
constexpr int kInset = 32;

} // namespace

kit::Icon calendarEntryIcon(const QString &type)
{
    if (type == QLatin1String("deadline"))
        return kit::icons::alarm;
    if (type == QLatin1String("personal_deadline"))
        return kit::icons::flag;
    if (type == QLatin1String("interview"))
        return kit::icons::recordVoiceOver;
    return kit::icons::event;
}

QDate initApplicationsCalendarState()
{
    // Read once, so that the year and the month come from the same day even if midnight passes
    // between the two uses.
    const QDate today = QDate::currentDate();
    return QDate(today.year(), today.month(), 1);
}

QString calendarMonthTitle(const text::AppLocalizations &l, const QDate &month)
{
    // The month name follows the application's language, not the system locale. A language other
    // than French gives English.
    const QLocale locale(l.isFrench() ? QLocale::French : QLocale::English);
    return locale.toString(month, QStringLiteral("MMMM yyyy"));
}

QString calendarEntryLabel(const text::AppLocalizations &l, const QString &type)
{
    if (type == QLatin1String("deadline"))
        return l.pick("Date limite officielle", "Official deadline");
    if (type == QLatin1String("personal_deadline"))
        return l.pick("Échéance personnelle", "Personal deadline");
    if (type == QLatin1String("interview"))
        return l.pick("Entretien", "Interview");
    // An unknown type shows its raw code, so the entry still has a label.
    return type;
}

// The test is on the end of the type, so “deadline” and “personal_deadline” both show a day only,
// as would another type with that ending. “interview” shows date and time.
QString calendarEntryDateText(const text::AppLocalizations &l, const CalendarEntry &entry)
{
    // A deadline is a day; everything else happens at a time, shown in local time.
    return entry.type.endsWith(QLatin1String("deadline")) ? kit::formatDate(l, entry.date)
                                                          : kit::formatDateTime(l, entry.date);
}

ApplicationCalendar::ApplicationCalendar(cells::Container &container, QWidget *parent)
    : QWidget(parent), container_(container), month_(initApplicationsCalendarState())
{
    setObjectName(QStringLiteral("ApplicationCalendar"));
    // The buttons start with empty names; applyTexts() is the one place that sets them, so a
    // language change and the first display share the same code.
    previous_ = new kit::IconButton(kit::icons::navigateBefore, QString());
    previous_->setObjectName(QStringLiteral("calendarPrevious"));
    previous_->setScale(kit::IconButton::Scale::regular);
    next_ = new kit::IconButton(kit::icons::navigateNext, QString());
    next_->setObjectName(QStringLiteral("calendarNext"));
    next_->setScale(kit::IconButton::Scale::regular);
    title_ = kit::styledLabel({}, &kit::TextStyles::titleLarge);
    title_->setObjectName(QStringLiteral("calendarMonth"));
    kit::markHeading(title_);
    export_ = new QPushButton;
    export_->setObjectName(QStringLiteral("calendarExport"));

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("calendarBody"));
    slot_ = new QVBoxLayout;
    slot_->setContentsMargins(0, 0, 0, 0);
    slot_->setSpacing(kit::Spacing::item);
    using namespace kit::layout;
    // The last Stretch takes the spare height, which keeps a short list at the top under the
    // header.
    Column{Row{previous_, title_, next_, Stretch{}, export_}.spacing(Gap::item), Gap::field, Grow{slot_, 0}, Stretch{}}
        .padding(QMargins(kInset, kInset, kInset, kInset))
        .attachTo(body);
    // The tab scrolls as one block.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("calendarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The scroll area itself is no stop for the Tab key; the focus goes to the buttons and rows
    // inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(body);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(previous_, &QToolButton::clicked, this, &ApplicationCalendar::previousMonth);
    connect(next_, &QToolButton::clicked, this, &ApplicationCalendar::nextMonth);
    connect(export_, &QPushButton::clicked, this, &ApplicationCalendar::exportApplicationCalendar);
    kit::onThemeChanged(this, [this] {
        const auto &scheme = kit::currentTheme().scheme;
        export_->setIcon(kit::glyphIcon(kit::icons::fileDownload, 18, scheme.primary));
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
    // Comes last because fetch() puts the loading state into slot_ at once, so the layout must
    // already exist.
    fetch();
}

void ApplicationCalendar::applyTexts()
{
    const auto l = text::current();
    previous_->setName(l.pick("Mois précédent", "Previous month"));
    next_->setName(l.pick("Mois suivant", "Next month"));
    // The title depends on the month as well as the language, which is why setMonth() calls this
    // function too.
    title_->setText(calendarMonthTitle(l, month_));
    export_->setText(l.pick("Exporter le calendrier (.ics)", "Export calendar (.ics)"));
}

// Any day of a month stands for the whole month: 17 March 2027 becomes 1 March 2027, and if March
// is already shown nothing is fetched again. The first-of-month form is what makes the comparison
// with month_ work.
void ApplicationCalendar::setMonth(QDate month)
{
    month = QDate(month.year(), month.month(), 1);
    if (month == month_)
        return;
    // Set before the two calls below, since both read month_.
    month_ = month;
    applyTexts();
    fetch();
}

// Because month_ is a first of the month, adding months never has to shorten the day: 1 January
// 2027 minus one month is 1 December 2026.
void ApplicationCalendar::previousMonth() { setMonth(month_.addMonths(-1)); }
void ApplicationCalendar::nextMonth() { setMonth(month_.addMonths(1)); }

QList<QWidget *> ApplicationCalendar::entryRows() const { return rows_; }

void ApplicationCalendar::present(QWidget *widget)
{
    // The rows are children of the content about to go, so the list is emptied before their
    // deletion can leave dangling pointers in it.
    rows_.clear();
    // The new content takes the focus the old one held (Retry pressed from the keyboard, say)
    // before the old one goes: deleted with the focus inside, it left the focus on nothing.
    QPointer<QWidget> old = content_;
    const kit::a11y::FocusCarry carry(old);
    content_ = widget;
    slot_->addWidget(widget);
    widget->show();
    carry.giveTo(widget);
    if (old) {
        // Hidden at once so that it takes no room beside the new content, but deleted later: Retry
        // reaches this point from a callback of the very ErrorState being replaced, which must
        // survive until that call returns.
        old->hide();
        old->deleteLater();
    }
}

// Only the wait is silent. A failed refresh still replaces the entries with the error state.
void ApplicationCalendar::refreshInPlace() { fetch(true); }

void ApplicationCalendar::fetch(bool keepShown)
{
    // Only the answer for the month shown when it lands is applied.
    const std::uint64_t generation = ++generation_;
    if (!keepShown)
        present(new kit::LoadingState);
    // Named copies, not a structured binding: clang 14 cannot capture one.
    const auto range = monthRange(month_);
    const QDate start = range.first;
    const QDate end = range.second;
    QPointer<ApplicationCalendar> self(this);
    async::spawn(QStringLiteral("read the applications calendar"), [self, generation, start, end]() -> QCoro::Task<> {
        CalendarEntries entries;
        // The failure is kept and handled after the catch, so that a failed answer passes the same
        // two checks as a good one: a late error for a month no longer shown must not replace the
        // current content.
        std::exception_ptr failure;
        try {
            auto client = engine::requireEngineClientForScreen(self->container_);
            auto answer = tracking::fetchApplicationCalendar(client, start, end);
            entries = co_await std::move(answer);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Counted before the generation check, so an answer that is then dropped counts too.
        ++self->answersLanded_;
        // If May was asked as number 3 and June as number 4, May's answer finds 3 != 4 and is
        // dropped, whichever of the two lands first. A second request for the same month outdates
        // the first in the same way.
        if (generation != self->generation_)
            co_return;
        if (failure) {
            // Retry calls fetch() without keepShown, so the loading state takes the place of the
            // error while the new request runs.
            self->present(new kit::ErrorState(failure, [self] {
                if (self)
                    self->fetch();
            }));
            co_return;
        }
        self->showEntries(entries);
    });
}

namespace {
// When an entry happens, for the month's order: a day-only date at the start of its day, a time
// in local time; an entry with no readable date has none and goes last.
std::optional<QDateTime> calendarEntryWhen(const CalendarEntry &entry)
{
    if (!entry.date)
        return std::nullopt;
    const QString &text = *entry.date;
    // An ISO day such as “2027-01-15” has exactly 10 characters; anything longer is read as a date
    // with a time. Text that does not parse gives an invalid value and so counts as no date.
    if (text.size() <= 10) {
        const QDate day = QDate::fromString(text, Qt::ISODate);
        return day.isValid() ? std::optional<QDateTime>(day.startOfDay()) : std::nullopt;
    }
    const QDateTime at = QDateTime::fromString(text, Qt::ISODate);
    // A text with an offset or “Z” is converted to local time; one without either is already read
    // as local time. Day-only dates also start at local midnight, so the two kinds compare on one
    // scale.
    return at.isValid() ? std::optional<QDateTime>(at.toLocalTime()) : std::nullopt;
}
} // namespace

// Sorts its own copy, so the caller's list keeps its order. A deadline on “2027-01-15” counts as
// 00:00 and comes before an interview at 09:00 local time that day; an entry without a date
// follows both.
CalendarEntries inDateOrder(CalendarEntries entries)
{
    // Stable: entries of the same moment keep the engine's order; unreadable ones go last.
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        const CalendarEntry *ra = kit::recordOf(a);
        const CalendarEntry *rb = kit::recordOf(b);
        const auto wa = ra ? calendarEntryWhen(*ra) : std::nullopt;
        const auto wb = rb ? calendarEntryWhen(*rb) : std::nullopt;
        // True only when the first has a date and the second has none. Two undated entries compare
        // as equal, which std::stable_sort needs: a comparison that said “before” in both
        // directions would break its contract.
        if (!wa || !wb)
            return wa.has_value() && !wb.has_value();
        return *wa < *wb;
    });
    return entries;
}

void ApplicationCalendar::showEntries(const CalendarEntries &unordered)
{
    const CalendarEntries entries = inDateOrder(unordered);
    if (entries.empty()) {
        present(new kit::EmptyState(kit::icons::event, text::tx("Aucune échéance ce mois-ci.", "No deadlines this month.")));
        return;
    }
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("calendarEntries"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::item);
    // Collected locally because present() clears rows_; the member is set only after that call.
    QList<QWidget *> rows;
    // The entries are a local copy that ends with this function. The builder may refer to them,
    // but the row's click handler and language listener run later and so capture their own copies.
    kit::addRows(column, entries, [&](const CalendarEntry &entry) -> QWidget * {
        const auto l = text::current();
        auto *card = new QFrame;
        kit::markCard(card);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(kit::Spacing::dense, kit::Spacing::dense, kit::Spacing::dense, kit::Spacing::dense);
        auto *row = new kit::CompactRow(
            new kit::IconGlyph(calendarEntryIcon(entry.type), 22, &kit::ColorScheme::primary), entry.title,
            calendarEntryDateText(l, entry) + QStringLiteral(" · ") + calendarEntryLabel(l, entry.type),
            [this, savedId = entry.savedId] { kit::pushOver(container_, kit::locations::savedItem(savedId)); });
        row->setObjectName(QStringLiteral("calendarEntry"));
        row->setProperty("entryType", entry.type);
        cardLayout->addWidget(row);
        // Rebuilds the date and the label in the new language without a fetch. The title comes
        // from the entry and has no translation here.
        text::onLanguageChanged(row, [row, entry] {
            const auto now = text::current();
            row->setSubtitle(calendarEntryDateText(now, entry) + QStringLiteral(" · ") + calendarEntryLabel(now, entry.type));
        });
        // Stores the clickable row, not the card around it, so entryRows() returns the rows
        // themselves.
        rows << row;
        return card;
    });
    present(list);
    rows_ = rows;
}

void ApplicationCalendar::exportApplicationCalendar()
{
    QPointer<ApplicationCalendar> self(this);
    async::spawn(QStringLiteral("export the applications calendar"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The path is asked before the download, so a cancelled dialog costs no request.
        auto asked = kit::askSavePath(self->container_, self, QStringLiteral("tessaryn.ics"));
        const std::optional<QString> path = co_await std::move(asked);
        if (!self || !path)
            co_return;
        cells::Container &container = self->container_;
        kit::runScreenAction(self, container,
                             {.what = QStringLiteral("export the applications calendar"),
                              .buttons = {self->export_},
                              .successText = [] { return text::tx("Export enregistré", "Export saved"); },
                              .length = kit::ActionLength::lengthy},
                             [&container, path = *path]() -> QCoro::Task<> {
                                 // Works from the container and a copy of the path, not from the
                                 // widget. No month is passed, so the export does not depend on
                                 // the one shown.
                                 auto client = engine::requireEngineClientForScreen(container);
                                 auto download = tracking::fetchCalendarIcs(client);
                                 // The whole answer is in memory before the file is touched, so a
                                 // failed download never reaches the write.
                                 const QByteArray bytes = co_await std::move(download);
                                 // Written whole or not at all: a failure leaves the path as it was.
                                 kit::writeFileOrThrow(path, bytes);
                             });
    });
}

} // namespace tsy::tracking
