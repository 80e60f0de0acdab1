// Small services of the main window: the options dialog on a page, the writes at the end of the desktop
// session, the list file named on the command line and the layout kept on resizing.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSplitter>
#include <QStackedWidget>

#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "engine/DownloadFileList.h"
#include "mainwindow/LogPanel.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "platform/TerminationSignals.h"

namespace {

// The download list keeps at least this much height above the log panel.
constexpr int kMinListHeight = 70;

} // namespace

bool TMainForm::ShowOptionsDialog(QWidget* owner, int page)
{
    // One options dialog at a time: a second call while one is open leaves it be.
    if (OptionsDialogRunner && OptionsObject && !OptionsDialogOpen) {
        OptionsDialogOpen = true;
        OptionsDialogRunner(owner ? owner : this, *OptionsObject, page);
        OptionsDialogOpen = false;
    }
    return !SchedulerPluginTitle.isEmpty();
}

void TMainForm::RegisterHousekeepingActions()
{
    ActionList->Add(
        QStringLiteral("OptionsAction"), [this](TMainActionList::TSender) { ShowOptionsDialog(this, -1); },
        [this](QAction& action) { action.setEnabled(bool(OptionsDialogRunner) && !OptionsDialogOpen); });
}

void TMainForm::EndSession()
{
    if (Destroyed)
        return;
    if (List)
        List->Save(QString());
    // The hand-off values of a browser are stale once the session is gone; the window handle stays
    // published, since the session manager may still cancel the logout.
    SettingsStore->WriteSettings(
        {{"AddingURL", QString()}, {"AddingREF", QString()}, {"AddingURLOptions", QString()}});
    if (OptionsObject) {
        // The shown view's columns come from the view; the other layout is written as it is kept.
        if (IsHistoryShown())
            OptionsObject->SaveListColumns(false, true);
        else
            OptionsObject->SaveHistoryColumns(false, true);
        OptionsObject->SaveOptions(false);
    }
    StoreGeometry(false);
    if (NodeList && !CategoriesImported)
        NodeList->SaveToFile();
}

void TMainForm::InstallSessionEndHandlers()
{
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { EndSession(); });
    InstallTerminationHandler(this, [this] {
        EndSession();
        ExitActionExecute();
    });
}

// The list file a first parameter names: an ".xml" download list, as given or in the "lists" folder of the
// data folder or of the program folder; empty for anything else.
QString TMainForm::GetListFileFromCommandLine() const
{
    const QString name = Argument(0);
    static const QStringList commands = {"-autorun", "-addurl", "-addurls"};
    if (name.isEmpty() || commands.contains(name) || TURL(name).Valid ||
        name.contains(QLatin1String(".KVF")) || !name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        return {};
    QString path = name;
    for (const QString& folder : {FolderPaths.Data + "lists/", FolderPaths.Program + "lists/"})
        if (!QFileInfo::exists(path))
            path = folder + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains("</DownloadList>"))
        return {};
    return QFileInfo(path).absoluteFilePath();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// A shrinking window never pushes the log panel over the download list: the list keeps its rows' room.
void TMainForm::FormResize()
{
    auto* splitter = LogPanel ? qobject_cast<QSplitter*>(LogPanel->parentWidget()) : nullptr;
    if (!splitter || !LogPanel->isVisible() || splitter->count() < 2)
        return;
    QList<int> sizes = splitter->sizes();
    const int total = sizes[0] + sizes[1];
    if (sizes[0] < kMinListHeight && total > kMinListHeight)
        splitter->setSizes({kMinListHeight, total - kMinListHeight});
}
