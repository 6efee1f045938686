/*
 * Edits a copy of the network settings and hands the result to a callback when Save is clicked.
 * The proxy text and the data saver live in their widgets, while the limit lives in limitMb_, with
 * the slider as a coarse view of it. edited() gathers the three, and showLimit writes the limit in
 * words whenever it or the language changes.
 */
#include "settings/network_settings_editor.h"

#include "kit/widgets/buttons.h"
#include "kit/forms/unsent_texts.h"
#include "kit/layout/layout.h"
#include "kit/theme/styled.h"
#include "platform/text/text.h"
#include "kit/widgets/toggle_switch.h"
#include "settings/setting_row.h"

#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tsy::settings {

namespace {
// The slider counts steps and not megabytes: with these values its positions run from 1 to 100,
// and position 10 is 50 MB.
constexpr int kStepMb = 5;
constexpr int kMinMb = 5;
constexpr int kMaxMb = 500;
constexpr double kDefaultMb = 50;
} // namespace

NetworkSettingsEditor::NetworkSettingsEditor(NetworkSettings settings, std::function<void(NetworkSettings)> onSave,
                                             QWidget *parent)
    : QWidget(parent), limitMb_(settings.maxMbPerSearch.value_or(kDefaultMb)), onSave_(std::move(onSave))
{
    setObjectName(QStringLiteral("NetworkSettingsEditor"));
    auto *proxyLabel = kit::styledLabel({}, &kit::TextStyles::labelLarge);
    proxy_ = new QLineEdit(settings.proxyUrl.value_or(QString()));
    proxy_->setObjectName(QStringLiteral("proxy"));
    // A proxy address may carry its password: never kept beyond the field.
    kit::neverKeepText(proxy_);
    proxy_->setPlaceholderText(QStringLiteral("http://proxy.example.org:3128"));
    dataSaver_ = new kit::ToggleSwitch;
    dataSaver_->setObjectName(QStringLiteral("dataSaver"));
    dataSaver_->setChecked(settings.dataSaver);
    auto *saverRow = new SettingRow({.trailing = dataSaver_});
    limitLabel_ = kit::styledLabel({}, &kit::TextStyles::bodyMedium);
    limit_ = new QSlider(Qt::Horizontal);
    limit_->setObjectName(QStringLiteral("limit"));
    limit_->setRange(kMinMb / kStepMb, kMaxMb / kStepMb);
    // Rounds to the nearest step and then clamps. A limit of 47 gives 9.4, so position 9, and 1000
    // gives 200, so position 100; limitMb_ and the label keep 47 and 1000.
    limit_->setValue(std::clamp(int(std::lround(limitMb_ / kStepMb)), kMinMb / kStepMb, kMaxMb / kStepMb));
    // Connected after the first position: only the user's move changes the limit.
    connect(limit_, &QSlider::valueChanged, this, [this](int step) {
        // Once moved, the limit is a multiple of 5: from 1000 MB one step down gives 99 * 5 = 495,
        // and the way back up ends at 500.
        limitMb_ = step * kStepMb;
        showLimit();
    });
    save_ = kit::makeButton(kit::ButtonWeight::primary);
    save_->setObjectName(QStringLiteral("saveNetwork"));
    using namespace kit::layout;
    Column{Column{proxyLabel, proxy_}.spacing(Gap::dense), saverRow, Column{limitLabel_, limit_}.spacing(Gap::dense),
           Row{Stretch{}, save_}}
        .spacing(Gap::section)
        .attachTo(this);
    text::onLanguageChanged(this, [=, this] {
        proxyLabel->setText(text::tx("Proxy (facultatif)", "Proxy (optional)"));
        proxy_->setAccessibleName(proxyLabel->text());
        saverRow->setTitle(text::tx("Économiseur de données", "Data saver"));
        saverRow->setText(text::tx("Ne télécharge pas les pages de détail ni les pièces jointes pendant la recherche.",
                                   "Does not download detail pages or attachments during searches."));
        dataSaver_->setAccessibleName(saverRow->title());
        save_->setText(text::tx("Enregistrer", "Save"));
        showLimit();
    });
    connect(save_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw std::bad_function_call.
        if (onSave_)
            onSave_(edited());
    });
}

void NetworkSettingsEditor::showLimit()
{
    const QString n = QString::number(std::llround(limitMb_));
    limitLabel_->setText(text::tx("Volume maximal par recherche : %1 Mo", "Maximum data per search: %1 MB").arg(n));
    limit_->setAccessibleName(limitLabel_->text());
}

NetworkSettings NetworkSettingsEditor::edited() const
{
    NetworkSettings settings;
    const QString proxy = proxy_->text().trimmed();
    // A blank field leaves proxyUrl unset instead of sending an empty address.
    if (!proxy.isEmpty())
        settings.proxyUrl = proxy;
    settings.dataSaver = dataSaver_->isChecked();
    // The limit is set even when it came unset, in which case 50 is sent. It is rounded as in the
    // label, so what is saved is the number the user read.
    settings.maxMbPerSearch = double(std::llround(limitMb_));
    return settings;
}

} // namespace tsy::settings
