// What the automation tests share: the page fixture signed in, the automation and CV stores
// of the double, the screen shown on a tab, the next confirmation's answer, and the snackbar.
#pragma once

#include "automation/automation_screen.h"

#include "kit/dialogs/dialogs.h"
#include "kit/navigation/locations.h"
#include "kit/pageparts/async_view.h"

#include "automation_store.h"
#include "cv_store.h"
#include "page_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>

namespace tsy::testing {

struct AutomationFixture : PageFixture {
    AutomationFixture()
    {
        kit::Snackbar::setDuration(std::chrono::milliseconds(60000));
        signIn();
    }
    enginedouble::AutomationDouble &store() { return server->data<enginedouble::AutomationDouble>(); }
    // A CV in the double's list; its id.
    QString addCv(const QString &title)
    {
        auto &cvs = server->data<enginedouble::CvDouble>();
        cvs.create(boost::json::object{{"title", title.toStdString()}});
        return cvs.documents().back().id;
    }
    // The screen on `tab`, its content read.
    automation::AutomationScreen *open(int tab = automation::AutomationScreen::overview)
    {
        if (!show(kit::locations::automation()))
            return nullptr;
        auto *screen = page<automation::AutomationScreen>();
        if (screen && tab != 0)
            screen->tabBar()->setCurrentIndex(tab);
        return screen;
    }
    template <class Tab>
    Tab *tab()
    {
        auto *t = page<Tab>();
        if (!t || !waitUntil([t] { return t->view()->shown() == kit::AsyncView::Shown::Data || t->view()->shown() == kit::AsyncView::Shown::Empty; }))
            return nullptr;
        return t;
    }
    // The next confirmation dialog pressed (confirm or cancel); its message is kept.
    void answerNextConfirm(bool confirm)
    {
        answerNextDialog([this, confirm](QDialog *d) {
            auto *dialog = qobject_cast<kit::ConfirmDialog *>(d);
            if (!dialog) {
                d->reject();
                return;
            }
            lastConfirmTexts.clear();
            for (auto *label : dialog->findChildren<QLabel *>())
                lastConfirmTexts << label->text();
            (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
    }
    QString snackbar()
    {
        auto *bar = kit::Snackbar::shownIn(window);
        return bar ? bar->text() : QString();
    }
    bool snackbarIsError()
    {
        auto *bar = kit::Snackbar::shownIn(window);
        return bar && bar->kind() == kit::Snackbar::Kind::Error;
    }
    // A widget of the current page by object name.
    template <class W = QWidget>
    W *find(const QString &name)
    {
        QWidget *current = router()->currentPage();
        return current ? current->findChild<W *>(name) : nullptr;
    }
    QStringList lastConfirmTexts;
};

} // namespace tsy::testing
