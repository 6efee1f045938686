/*
 * Shows past status changes and, below a divider, the scheduled reminders, read-only. The
 * constructor works in two passes: it first builds the labels without text and keeps them in lists
 * parallel to history_ and reminders_, then the language handler writes the texts from those
 * records. A new label therefore needs a line in the handler too, or it stays blank.
 */
#include "tracking/history_card.h"

#include "kit/format/isolate.h"
#include "kit/theme/spacing.h"
#include "kit/format/formatters.h"
#include "kit/pageparts/frames.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/widgets/unreadable_row.h"
#include "platform/text/text.h"
#include "tracking/application_vocabulary.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace tsy::tracking {

QString HistoryCard::entryDetails(const text::AppLocalizations &l, const HistoryEntry &entry)
{
    QString out = kit::formatDateTime(l, entry.changedAt);
    // The note goes through oneLine before isolate, so what isolate receives is already in its
    // final form.
    if (entry.note)
        out += QStringLiteral(" · ") + kit::isolate(text::oneLine(*entry.note));
    return out;
}

QString HistoryCard::reminderText(const text::AppLocalizations &l, const Reminder &reminder)
{
    // Tests whether an offset is given, not its value: an offset of 0 days still gets its text.
    // Without one the middle part is empty and both separators stay.
    const QString offset = reminder.offsetDays ? kit::reminderOffsetText(l, *reminder.offsetDays) : QString();
    return kit::formatDate(l, reminder.remindAt) + QStringLiteral(" · ") + offset + QStringLiteral(" · ")
           + kit::isolate(text::oneLine(reminderStatusLabel(l, reminder.status.value_or(QString()))));
}

HistoryCard::HistoryCard(kit::ItemReads<HistoryEntry> history, kit::ItemReads<Reminder> reminders, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("HistoryCard"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kit::Spacing::field);
    // eachRow calls back for the entries and returns the records, so history_ is not filled yet
    // while the callback runs; the callback must use its entry argument.
    history_ = kit::eachRow(column, history, [&](const HistoryEntry &entry, int) {
        // The icon depends on the status alone, not on the language, so it is set once here.
        auto *icon = new kit::IconGlyph(applicationStatusIcon(entry.toStatus), 18);
        icon->setObjectName(QStringLiteral("historyIcon"));
        auto *status = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
        status->setObjectName(QStringLiteral("historyStatus"));
        auto *details = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(kit::Spacing::hairline);
        texts->addWidget(status);
        texts->addWidget(details);
        auto *line = new QHBoxLayout;
        line->setSpacing(kit::Spacing::item);
        line->addWidget(icon, 0, Qt::AlignTop);
        line->addLayout(texts, 1);
        // Joining column, which is already set on body, gives the icon and labels their parent
        // widget.
        column->addLayout(line);
        // Both lists grow together, once per entry, which lets the handler use one index for the
        // two labels and the record.
        statusLabels_ << status;
        detailLabels_ << details;
    });
    QLabel *remindersHeading = nullptr;
    // Counts unreadable reminders too, so the heading appears even when none of them could be
    // read. With no reminders at all the heading stays null.
    if (!reminders.empty()) {
        auto *divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        column->addWidget(divider);
        remindersHeading = kit::styledLabel({}, &kit::TextStyles::titleSmall);
        kit::markHeading(remindersHeading);
        column->addWidget(remindersHeading);
        // The record is not needed yet: the line's text is written later from reminders_.
        reminders_ = kit::eachRow(column, reminders, [&](const Reminder &, int) {
            auto *line = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant);
            line->setObjectName(QStringLiteral("reminder"));
            column->addWidget(line);
            reminderLines_ << line;
        });
    }
    auto *card = new kit::SectionCard({.title = text::tx("Historique", "History"), .child = body});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
    text::onLanguageChanged(this, [this, card, remindersHeading] {
        const auto l = text::current();
        card->setTitle(text::tx("Historique", "History"));
        // The label count is the bound, so history_ must hold one record per label: with four
        // entries of which one is unreadable, three labels meet three records.
        for (qsizetype i = 0; i < statusLabels_.size(); ++i) {
            statusLabels_[i]->setText(text::oneLine(applicationStatusLabel(l, history_[std::size_t(i)].toStatus)));
            text::setPlainText(detailLabels_[i], entryDetails(l, history_[std::size_t(i)]));
        }
        // Null when the card has no reminders section.
        if (remindersHeading)
            remindersHeading->setText(text::tx("Rappels programmés", "Scheduled reminders"));
        for (qsizetype i = 0; i < reminderLines_.size(); ++i)
            reminderLines_[i]->setText(reminderText(l, reminders_[std::size_t(i)]));
    });
}

} // namespace tsy::tracking
