/*
 * Collects the form for a new monitor and sends it in two steps: the query is interpreted, with or
 * without AI, then the monitor is created from the result. The time, weekday and score live in
 * members that the controls update and applyTexts shows; name, query and schedule kind are read
 * from their widgets. Picking a time and saving are coroutines that may outlast the dialog, so
 * they hold it through a QPointer and test it after waiting.
 */
#include "monitors/monitor_editor_dialog.h"

#include "ai/ai_consent.h"
#include "engine_connection/engine_client.h"
#include "kit/format/labelled.h"
#include "kit/actions/screen_action.h"
#include "kit/dialogs/pickers.h"
#include "kit/forms/form_field.h"
#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/widgets/segmented_choice.h"
#include "monitors/monitors_api.h"
#include "platform/async/async.h"
#include "platform/text/text.h"
#include "search/search_api.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tsy::monitors {

namespace json = boost::json;

namespace {
} // namespace

// Widgets first, then connections, then the language callback. The starting values are set before
// the signals are connected, so no handler runs on a half-built dialog.
MonitorEditorDialog::MonitorEditorDialog(cells::Container &container, QWidget *parent)
    : kit::Dialog(parent), container_(container)
{
    setObjectName(QStringLiteral("monitorEditorDialog"));
    setModal(true);
    auto *column = new QVBoxLayout(this);
    kit::layout::forDialog(column, kit::layout::Gap::section);
    title_ = kit::styledLabel({}, &kit::TextStyles::headlineSmall, &kit::ColorScheme::onSurface, this);
    kit::markHeading(title_);
    column->addWidget(title_);

    auto *content = new QWidget(this);
    content->setFixedWidth(480);
    name_ = new kit::TextField([] { return text::tx("Nom de la veille", "Monitor name"); }, content);
    name_->setObjectName(QStringLiteral("monitorNameField"));
    query_ = new kit::TextField([] { return text::tx("Recherche à surveiller", "Search to monitor"); }, content);
    query_->setObjectName(QStringLiteral("monitorQueryField"));
    queryHelp_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, content);
    kind_ = new kit::SegmentedChoice(kit::SegmentedChoice::Mode::alwaysOne, content);
    kind_->setObjectName(QStringLiteral("monitorScheduleKind"));
    // The ids are what the code compares and sends. The labels stay empty until applyTexts sets
    // them, in this same order: daily, then weekly.
    kind_->setOptions({{QStringLiteral("daily"), {}}, {QStringLiteral("weekly"), {}}});
    kind_->setValue(QStringLiteral("daily"));
    weekdayBox_ = new QComboBox(content);
    weekdayBox_->setObjectName(QStringLiteral("monitorWeekday"));
    // Each entry carries its code as data and gets its text in applyTexts. The entries follow the
    // order of weekdayCodes(), which lets applyTexts use an index in that list as an index in the
    // box.
    for (const QString &code : weekdayCodes())
        weekdayBox_->addItem(QString(), code);
    // Matches the daily start value; the valueChanged handler below shows the box for weekly.
    weekdayBox_->setVisible(false);
    timeButton_ = new QPushButton(content);
    timeButton_->setObjectName(QStringLiteral("monitorTime"));
    scoreLabel_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium, &kit::ColorScheme::onSurface, content);
    // Ten steps of ten: the slider's own value is the tens.
    slider_ = new QSlider(Qt::Horizontal, content);
    slider_->setObjectName(QStringLiteral("monitorMinScore"));
    slider_->setRange(0, 10);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::TicksBelow);
    // The default of 50.0 gives step 5. Set before valueChanged is connected: the handler calls
    // applyTexts, which needs the Cancel and Save buttons created further down.
    slider_->setValue(int(std::lround(minScore_ / 10)));
    note_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, content);
    note_->setWordWrap(true);
    using namespace kit::layout;
    Column{name_,
           Column{query_, queryHelp_}.spacing(Gap::dense),
           Align{kind_, Qt::AlignLeft},
           Row{weekdayBox_, timeButton_, Stretch{}}.spacing(Gap::item),
           Column{scoreLabel_, slider_}.spacing(Gap::dense),
           note_}
        .spacing(Gap::field)
        .attachTo(content);
    column->addWidget(content);

    // Save first checks and sends the form: the dialog closes only once the engine took it.
    const auto buttons = kit::dialogButtons(this, false);
    cancel_ = buttons.dismiss;
    save_ = buttons.confirm;
    save_->setObjectName(QStringLiteral("monitorSave"));
    column->addLayout(buttons.row);

    connect(save_, &QPushButton::clicked, this, &MonitorEditorDialog::saveMonitorForm);
    // Hiding the box leaves weekday_ as it was, so going to daily and back to weekly keeps the
    // chosen day.
    connect(kind_, &kit::SegmentedChoice::valueChanged, this,
            [this] { weekdayBox_->setVisible(scheduleKind() == QLatin1String("weekly")); });
    // activated is emitted for a user's choice, not for the setCurrentIndex in applyTexts, so
    // refreshing the texts cannot overwrite weekday_. An entry without a code counts as Monday.
    connect(weekdayBox_, &QComboBox::activated, this, [this](int index) {
        const QString code = weekdayBox_->itemData(index).toString();
        weekday_ = code.isEmpty() ? QStringLiteral("mon") : code;
    });
    connect(timeButton_, &QPushButton::clicked, this, &MonitorEditorDialog::pickTime);
    // Step 7 becomes 70.0, so the score is a multiple of ten from 0 to 100. applyTexts rewrites
    // the score line and does not touch the slider's value, so there is no loop.
    connect(slider_, &QSlider::valueChanged, this, [this](int tens) {
        minScore_ = tens * 10.0;
        applyTexts();
    });
    // The icon is drawn in the theme's primary colour, so a change of theme needs a new one.
    kit::onThemeChanged(timeButton_, [this] {
        timeButton_->setIcon(kit::glyphIcon(kit::icons::schedule, 18, kit::currentTheme().scheme.primary));
    });
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

// The choice returns an optional; having no value is read as daily.
QString MonitorEditorDialog::scheduleKind() const { return kind_->value().value_or(QStringLiteral("daily")); }

// Asks about the action started with this dialog as its owner in saveMonitorForm, so there is no
// separate flag to keep in step.
bool MonitorEditorDialog::saving() const { return kit::screenActionRunning(this); }

// Called for a language change and also after a new score or time, so it must stay repeatable: it
// writes texts and the weekday shown, and leaves the entered values alone.
void MonitorEditorDialog::applyTexts()
{
    const text::AppLocalizations l = text::current();
    const QString heading = l.pick("Nouvelle veille", "New monitor");
    setWindowTitle(heading);
    title_->setText(heading);
    queryHelp_->setText(l.pick("Recherche en langage naturel, en français ou en anglais",
                               "Natural-language search, in French or English"));
    kind_->setLabels({l.pick("Quotidienne", "Daily"), l.pick("Hebdomadaire", "Weekly")});
    kind_->setAccessibleName(l.pick("Fréquence", "Frequency"));
    for (int i = 0; i < weekdayBox_->count(); ++i)
        weekdayBox_->setItemText(i, weekdayLabel(l, weekdayBox_->itemData(i).toString()));
    weekdayBox_->setCurrentIndex(int(weekdayCodes().indexOf(weekday_)));
    // The time follows the application's language, not the system locale.
    timeButton_->setText(QLocale(l.isEnglish() ? QLocale::English : QLocale::French).toString(time_, QLocale::ShortFormat));
    const QString score = QString::number(std::lround(minScore_));
    scoreLabel_->setText(kit::labelled(l, {"Score minimal pour être notifié", "Minimum score to be notified"}, score));
    // The slider's own value runs from 0 to 10, so its name carries the score as displayed, such
    // as 70 for step 7.
    slider_->setAccessibleName(scoreLabel_->text());
    note_->setText(l.pick("La fréquence réelle respecte les limites de chaque source (au plus une fois par jour en général).",
                          "The actual frequency respects each source's limits (usually at most once a day)."));
    cancel_->setText(l.pick("Annuler", "Cancel"));
    save_->setText(l.pick("Enregistrer", "Save"));
}

void MonitorEditorDialog::pickTime()
{
    QPointer<MonitorEditorDialog> self(this);
    async::spawn(QStringLiteral("pick a monitor's time"), [self]() -> QCoro::Task<> {
        if (!self)
            co_return;
        const std::optional<QTime> picked = co_await kit::pickTime(self, self->time_);
        // The dialog may have been destroyed during the wait, or the picker may have returned no
        // time; either way time_ is kept.
        if (!self || !picked)
            co_return;
        // Rebuilt from hour and minute, which drops any seconds.
        self->time_ = QTime(picked->hour(), picked->minute());
        self->applyTexts();
    });
}

// Takes a copy of the form before starting, so edits made during the request do not change what is
// sent. A name or query of spaces alone is blank after trimming, and nothing starts.
void MonitorEditorDialog::saveMonitorForm()
{
    const QString name = name_->text().trimmed();
    const QString query = query_->text().trimmed();
    if (name.isEmpty() || query.isEmpty())
        return;
    const QString kind = scheduleKind();
    const QString expression = scheduleExpression(kind, time_, weekday_);
    const double minScore = minScore_;
    // Held apart from the dialog, because the coroutine still needs the container after the dialog
    // may be gone.
    cells::Container *container = &container_;
    QPointer<MonitorEditorDialog> self(this);
    const std::vector<kit::TypedText> typed = kit::typedTexts({this});
    // Save is disabled while this runs; an error is the snackbar, and the editor keeps its values.
    kit::runScreenAction(
        this, container_, {.what = QStringLiteral("create a monitor"), .buttons = {save_}, .length = kit::ActionLength::lengthy},
        [container, self, name, query, kind, expression, minScore, typed]() -> QCoro::Task<> {
            auto client = engine::requireEngineClientForScreen(*container);
            // Without the consent, the user is asked; declined, the sentence is read without AI.
            using search::Interpretation;
            std::function<QCoro::Task<Interpretation>()> withAi = [client, query] { return search::interpretText(client, query, true); };
            std::function<QCoro::Task<Interpretation>()> withoutAi = [client, query] { return search::interpretText(client, query, false); };
            auto interpreting = ai::runWithAiConsent<Interpretation>(self, container, withAi, withoutAi);
            std::optional<Interpretation> interpretation = co_await std::move(interpreting);
            // Up to here nothing has been created, so a closed dialog or an absent interpretation
            // ends the save without a monitor.
            if (!self || !interpretation)
                co_return;
            // The request carries both the interpretation and the query as typed, trimmed.
            json::object request = newMonitorRequest(name, std::move(interpretation->whole), query, kind, expression, minScore);
            // Asked for again, as the consent question and the interpretation may have taken a
            // while since the first call.
            client = engine::requireEngineClientForScreen(*container);
            // If this throws, the lines below are skipped: the texts are not marked as sent,
            // created() stays false and the dialog stays open.
            co_await createMonitor(client, request);
            // Made, though the editor may have gone: its texts are no longer kept.
            kit::textsSent(*container->read(kit::unsentTextsProvider), typed);
            if (!self)
                co_return;
            // Set before accept(), which emits the dialog's signals at once: a slot that reads
            // created() must already see true.
            self->created_ = true;
            self->accept();
        });
}

} // namespace tsy::monitors
