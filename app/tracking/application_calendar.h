// The Calendar tab of the saved screen: the dated entries of the tracked applications
// (official and personal deadlines, interviews, other events) for one month, each opening
// its tracking sheet, and the export of the engine's whole calendar as an .ics file.
// Each shown month is fetched once; only the answer for the month shown now is applied.
#pragma once

#include "kit/theme/icons.h"
#include "kit/pageparts/refresh_in_place.h"
#include "kit/widgets/icon_button.h"
#include "platform/cells/cells.h"
#include "tracking/saved_lists_api.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tsy::text {
struct AppLocalizations;
}

namespace tsy::tracking {

// The first day of the current month in local time.
QDate initApplicationsCalendarState();
// "janvier 2027" / "January 2027".
QString calendarMonthTitle(const text::AppLocalizations &l, const QDate &month);
// The date text and the label of an entry, as its row's subtitle shows them.
QString calendarEntryDateText(const text::AppLocalizations &l, const CalendarEntry &entry);
QString calendarEntryLabel(const text::AppLocalizations &l, const QString &type);
// The type's own icon; every other type shares the general event icon.
kit::Icon calendarEntryIcon(const QString &type);
// The entries in the order they happen (the engine's order is not the month's); those without
// a readable date last.
CalendarEntries inDateOrder(CalendarEntries entries);

class ApplicationCalendar : public QWidget, public kit::RefreshesInPlace {
    Q_OBJECT
public:
    explicit ApplicationCalendar(cells::Container &container, QWidget *parent = nullptr);

    const QDate &month() const { return month_; }
    void setMonth(QDate month);
    void previousMonth();
    void nextMonth();
    // Asks where to save, fetches the engine's file and writes it there whole.
    void exportApplicationCalendar();

    QToolButton *previousButton() const { return previous_; }
    QToolButton *nextButton() const { return next_; }
    QPushButton *exportButton() const { return export_; }
    QLabel *monthLabel() const { return title_; }
    // What the entries' part shows now (LoadingState, ErrorState, EmptyState or the rows).
    QWidget *content() const { return content_; }
    // The rows of the shown entries, in order.
    QList<QWidget *> entryRows() const;
    // How many answers came back, the ones for a month no longer shown included.
    int answersLanded() const { return answersLanded_; }
    // The month shown is read again; its entries stay until the answer.
    void refreshInPlace() override;

private:
    void fetch(bool keepShown = false);
    void present(QWidget *widget);
    void showEntries(const CalendarEntries &entries);
    void applyTexts();

    cells::Container &container_;
    QDate month_;
    std::uint64_t generation_ = 0;
    int answersLanded_ = 0;
    kit::IconButton *previous_;
    kit::IconButton *next_;
    QLabel *title_;
    QPushButton *export_;
    QVBoxLayout *slot_;
    QPointer<QWidget> content_;
    QList<QWidget *> rows_;
};

} // namespace tsy::tracking
