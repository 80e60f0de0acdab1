// The program block of kelvane: the application title, the main window that builds every service, the
// message loop, and an orderly shutdown also on SIGTERM.
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <memory>

#include "core/ConnectionTypes.h"
#include "core/ServiceHost.h"
#include "mainwindow/MainF.h"
#include "platform/Startup.h"
#include "platform/TerminationSignals.h"

namespace {

class TKeepDefaultConnectionType : public IConnectionTypeChooser {
public:
    int Choose(TConnectionTypeForm&) override { return QDialog::Rejected; }
};

} // namespace

int main(int argc, char** argv)
{
    PlatformStartup();
    QApplication application(argc, argv);
    QApplication::setApplicationName(TMainForm::ApplicationTitle);
    QApplication::setApplicationDisplayName(TMainForm::ApplicationTitle);
    QApplication::setApplicationVersion(TMainForm::VersionText);
    // The window may wait in the tray; only the exit command ends the program.
    QApplication::setQuitOnLastWindowClosed(false);

    // Nobody can answer the first start's question for the connection type without a screen: the
    // default type stays.
    TKeepDefaultConnectionType keepDefault;
    TServiceHost host;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        host.ConnectionTypeChooser = &keepDefault;
    TServiceScope services(host);

    TMainFormParameters parameters;
    parameters.Arguments = QApplication::arguments().mid(1);
    auto mainForm = std::make_unique<TMainForm>(parameters);
    QObject::connect(mainForm.get(), &TMainForm::ProgramExit, &application, &QApplication::quit,
                     Qt::QueuedConnection);
    InstallTerminationHandler(mainForm.get(), [form = mainForm.get()] { form->ExitActionExecute(); });
    const int result = application.exec();
    // Shutdown writes the list, the settings and the window placement.
    mainForm.reset();
    return result;
}
