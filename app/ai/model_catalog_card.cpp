/*
 * Builds one catalogue model as a tile and keeps it in step with two things that change: the
 * language and the download job. The constructor creates the widgets once and decides from the
 * entry which chips and buttons exist. applyTexts fills in the words and ends in applyJob, which
 * shows, hides and fills whatever depends on the job. setJob stores the new job and goes straight
 * to applyJob, so no widget is rebuilt. Clicks leave through the two callbacks; the card itself
 * neither starts nor stops a download.
 */
#include "ai/model_catalog_card.h"

#include "kit/widgets/card.h"
#include "kit/format/formatters.h"
#include "kit/widgets/buttons.h"
#include "kit/format/isolate.h"
#include "kit/format/labelled.h"
#include "kit/layout/layout.h"
#include "kit/theme/icons.h"
#include "kit/theme/styled.h"
#include "kit/theme/spacing.h"
#include "kit/theme/theme.h"
#include "kit/widgets/chip.h"
#include "platform/text/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tsy::ai {

QString modelDownloadLabel(const text::AppLocalizations &l, const CatalogModel &entry)
{
    // An entry without a size gets the bare verb, so the optional is not read when empty.
    if (!entry.sizeGb)
        return l.pick("Télécharger", "Download");
    return l.pick("Télécharger (", "Download (") + kit::formatNumber(l, *entry.sizeGb) + l.pick(" Go)", " GB)");
}

namespace {

kit::Chip *catalogChip(QWidget *parent)
{
    // Created without text: applyTexts sets the label, so a language change can replace it.
    auto *chip = new kit::Chip(kit::Chip::Kind::action, QString(), parent);
    chip->setFocusPolicy(Qt::NoFocus); // a label, no press target
    return chip;
}

} // namespace

ModelCatalogCard::ModelCatalogCard(CatalogModel entry, std::optional<ModelJob> job, bool runtimeRunning,
                                   std::function<void()> onDownload, std::function<void(const ModelJob &)> onCancel,
                                   QWidget *parent)
    : QFrame(parent), entry_(std::move(entry)), job_(std::move(job)), runtimeRunning_(runtimeRunning),
      onDownload_(std::move(onDownload)), onCancel_(std::move(onCancel))
{
    // The model's name is part of the object name, which tells the cards of a page apart.
    setObjectName(QStringLiteral("modelCatalogCard:") + entry_.name);
    kit::markCard(this);
    name_ = kit::styledLabel(entry_.name, &kit::TextStyles::titleMedium, &kit::ColorScheme::onSurface, this);
    name_->setWordWrap(false);
    kit::markHeading(name_);
    family_ = kit::styledLabel(entry_.family, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    family_->setWordWrap(false);
    auto *top = new QHBoxLayout;
    top->setSpacing(kit::Spacing::item);
    top->addWidget(name_);
    top->addWidget(family_);
    // The assignment inside the call keeps the pointer. A chip that does not apply stays null, and
    // applyTexts relies on that null to skip it.
    if (entry_.recommended)
        top->addWidget(recommended_ = catalogChip(this));
    if (!entry_.fitsRam)
        top->addWidget(ram_ = catalogChip(this));
    if (!entry_.fitsDisk)
        top->addWidget(disk_ = catalogChip(this));
    top->addStretch(1);
    if (entry_.installed) {
        installed_ = catalogChip(this);
        installed_->setLeadingIcon(kit::icons::check);
        top->addWidget(installed_);
    } else {
        // Cancel and Download are created together or not at all. The other methods therefore test
        // download_ alone before they use cancel_.
        cancel_ = kit::makeButton(kit::ButtonWeight::text, this);
        cancel_->setObjectName(QStringLiteral("modelCancel"));
        download_ = kit::makeButton(kit::ButtonWeight::secondary, kit::icons::download, this);
        download_->setObjectName(QStringLiteral("modelDownload"));
        // Decided once, here. setJob does not look at it again, so a runtime that starts or stops
        // later needs a new card.
        download_->setEnabled(runtimeRunning_ && entry_.fitsRam && entry_.fitsDisk);
        top->addWidget(cancel_);
        top->addWidget(download_);
        connect(download_, &QPushButton::clicked, this, [this] { onDownload_(); });
        // job_ is read at the moment of the click, so onCancel_ gets the latest job passed to
        // setJob, not the one the card was built with. Without a job the click does nothing.
        connect(cancel_, &QPushButton::clicked, this, [this] {
            if (job_)
                onCancel_(*job_);
        });
    }
    // The labels from here on start empty. They are created for installed models too, so
    // applyTexts and applyJob use them without a null check.
    strengths_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurface, this);
    licence_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("modelProgress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    progress_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    progress_->setObjectName(QStringLiteral("modelProgressText"));
    failed_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::error, this);
    failed_->setObjectName(QStringLiteral("modelFailed"));
    cancelled_ = kit::styledLabel({}, &kit::TextStyles::bodySmall, &kit::ColorScheme::onSurfaceVariant, this);
    cancelled_->setObjectName(QStringLiteral("modelCancelled"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kit::Padding::tile);
    column->setSpacing(kit::Spacing::dense);
    column->addLayout(top);
    column->addWidget(strengths_);
    column->addWidget(licence_);
    column->addWidget(bar_);
    column->addWidget(progress_);
    column->addWidget(failed_);
    column->addWidget(cancelled_);
    text::onLanguageChanged(this, [this] { applyTexts(); });
}

void ModelCatalogCard::setJob(std::optional<ModelJob> job)
{
    job_ = std::move(job);
    applyJob();
}

void ModelCatalogCard::applyTexts()
{
    const text::AppLocalizations l = text::current();
    if (recommended_)
        recommended_->setLabel(l.pick("Recommandé", "Recommended"));
    if (ram_)
        ram_->setLabel(l.pick("RAM min : ", "Min RAM: ") + QString::number(entry_.ramGb) + l.pick(" Go", " GB"));
    if (disk_)
        disk_->setLabel(l.pick("Disque insuffisant", "Insufficient disk space"));
    if (installed_)
        installed_->setLabel(l.pick("Déjà installé", "Already installed"));
    if (download_) {
        download_->setText(modelDownloadLabel(l, entry_));
        download_->setAccessibleName(l.pick("Télécharger « %1 »", "Download '%1'").arg(entry_.name));
        cancel_->setText(l.pick("Annuler", "Cancel"));
        cancel_->setAccessibleName(l.pick("Annuler le téléchargement de « %1 »", "Cancel the download of '%1'").arg(entry_.name));
    }
    text::setPlainText(strengths_, l.isEnglish() ? entry_.strengthsEn : entry_.strengthsFr);
    text::setPlainText(licence_, kit::labelled(l, l.pick("Licence", "License"), kit::isolate(entry_.licence)));
    // The progress, failure and cancellation texts depend on the language as well, so a language
    // change has to pass through applyJob again.
    applyJob();
}

void ModelCatalogCard::applyJob()
{
    const text::AppLocalizations l = text::current();
    // No job counts as not running: Download shows, and the bar and its text are hidden.
    const bool running = job_ && job_->running();
    if (download_) {
        // The button that takes the other's place takes its focus too: hidden with the focus,
        // a button hands it to the next control of the window, often the sidebar.
        const bool downloadFocused = download_->hasFocus();
        // Both focus states are read before either button is hidden, because hiding the focused
        // one already moves the focus and the answer would be lost.
        const bool cancelFocused = cancel_->hasFocus();
        cancel_->setVisible(running);
        download_->setVisible(!running);
        if (running && downloadFocused)
            cancel_->setFocus(Qt::OtherFocusReason);
        else if (!running && cancelFocused)
            (download_->isEnabled() ? static_cast<QWidget *>(download_) : name_)->setFocus(Qt::OtherFocusReason);
    }
    bar_->setVisible(running);
    progress_->setVisible(running);
    if (running) {
        if (job_->percent) {
            // A range of 1000 gives the bar steps of a tenth of a percent: 42.37 becomes 423.7 and
            // is rounded to 424. The clamp keeps the value within the range, so 130 gives 1000.
            // The range is set each time because the branch without a percentage sets it to 0, 0.
            bar_->setRange(0, 1000);
            bar_->setValue(int(std::lround(std::clamp(*job_->percent, 0.0, 100.0) * 10)));
            progress_->setText(kit::formatNumber(l, *job_->percent) + QStringLiteral(" %"));
        } else {
            bar_->setRange(0, 0); // moving without a value
            text::setPlainText(progress_, job_->status);
        }
        // Follows both branches, since it copies the text they have just put in the label. The bar
        // draws no text of its own.
        bar_->setAccessibleName(progress_->text());
    }
    // An empty state stands for no job and matches neither comparison below, so both outcome
    // labels are hidden. A new running job hides an earlier outcome in the same way.
    const QString state = job_ ? job_->state : QString();
    failed_->setVisible(state == QLatin1String("failed"));
    if (job_ && state == QLatin1String("failed"))
        failed_->setText(l.pick("Échec du téléchargement : ", "Download failed: ") + job_->error);
    cancelled_->setVisible(state == QLatin1String("cancelled"));
    cancelled_->setText(l.pick("Téléchargement annulé.", "Download cancelled."));
}

} // namespace tsy::ai
