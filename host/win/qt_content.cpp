// The application inside the Windows program: QApplication, shell::app and Qt's loop, the one
// file of host/win/ that knows Qt. Qt's main window is the program's window (Qt creates it,
// scales it per monitor and moves it between monitors); its title bar follows the apps theme.
#include "host_program.h"
#include "system_theme.h"

#include "qt_application.h"
#include "start_guard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QStringList>

#include <memory>

namespace tsy::host::win {
namespace {

// Sees every message of Qt's windows: a top-level window gets the theme's title bar when it
// first shows and again when the system says the theme changed. Qt handles each message on.
class SystemThemeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (!msg->hwnd || GetAncestor(msg->hwnd, GA_ROOT) != msg->hwnd)
            return false;
        if (msg->message == WM_SHOWWINDOW && msg->wParam)
            applySystemTheme(msg->hwnd);
        else
            reapplyThemeOnChange(msg->hwnd, msg->message, msg->lParam);
        return false;
    }
};

class QtContent : public HostContent {
public:
    bool start(const std::vector<std::string> &arguments, std::string &reason) override
    {
        // QApplication keeps argc and argv for its life; on Windows it reads the command line
        // itself, so the program's name is enough here.
        guardWindowStart();
        application_ = std::make_unique<QApplication>(argc_, argv_);
        endWindowStartGuard();
        if (!QGuiApplication::primaryScreen()) {
            reason = "Qt found no screen";
            return false;
        }
        prepareApplication();
        application_->installNativeEventFilter(&themeFilter_);
        QStringList list;
        for (const std::string &argument : arguments)
            list << QString::fromStdString(argument);
        startApplication(std::move(list));
        return true;
    }

    int run() override { return QApplication::exec(); }

private:
    int argc_ = 1;
    char programName_[16] = "tessaryn.exe";
    char *argv_[2] = {programName_, nullptr};
    SystemThemeFilter themeFilter_;
    std::unique_ptr<QApplication> application_;
};

} // namespace
} // namespace tsy::host::win

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    tsy::host::win::QtContent content;
    return tsy::host::win::runHostProgram(content);
}
