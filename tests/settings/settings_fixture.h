// The settings tests' set-up: the page fixture, the settings of the signed-in profile in the
// double, the snackbars and the confirmations.
#pragma once

#include "kit/dialogs/dialogs.h"
#include "kit/settings/preferences.h"
#include "kit/settings/settings.h"
#include "settings_store.h"

#include "page_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>
#include <vector>

namespace tsy::testing {

struct SettingsFixture : PageFixture {
    enginedouble::SettingsDouble &settingsData() { return server->data<enginedouble::SettingsDouble>(); }
    // The settings of the signed-in profile in the double.
    enginedouble::SettingsDouble::Profile &profileSettings() { return settingsData().profile(addProfile()); }

    // The snackbar shown now, if any, and whether it says `text` as a message (or an error).
    kit::Snackbar *snackbar() { return kit::Snackbar::shownIn(window); }
    bool snackbarSays(const QString &text, kit::Snackbar::Kind kind = kit::Snackbar::Kind::Message)
    {
        return snackbar() && snackbar()->text() == text && snackbar()->kind() == kind;
    }
    bool errorShown() { return snackbar() && snackbar()->kind() == kit::Snackbar::Kind::Error; }
    // Clicks the button once it is laid out (rows added after a showing are laid out later).
    void click(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY(waitUntil([&] { return button->isVisible() && !button->geometry().isEmpty(); }, kPatience));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // The confirmation that comes next gets `word` typed (when it asks for one) and is
    // confirmed; with nothing it is cancelled.
    void confirmNextWith(std::optional<QString> word)
    {
        answerNextDialog([word](QDialog *d) {
            auto *confirm = qobject_cast<kit::ConfirmDialog *>(d);
            QVERIFY(confirm);
            if (!word)
                return d->reject();
            if (confirm->wordField())
                confirm->wordField()->setText(*word);
            QVERIFY(confirm->confirmButton()->isEnabled());
            confirm->confirmButton()->click();
        });
    }

    // Generous: the CI machine is small and runs sanitized builds.
    static constexpr int kPatience = 15000;
};

// The bytes of a file; empty when it cannot be read.
inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace tsy::testing
