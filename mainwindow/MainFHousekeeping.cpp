// Small services of the main window: the options dialog on a page, the writes at the end of the desktop
// session, the list file named on the command line and the layout kept on resizing.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QSessionManager>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>

#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/portal/PortalReport.h"
#include "platform/TerminationSignals.h"

namespace {

// The download list keeps at least this much height above the log panel.
constexpr int kMinListHeight = 70;
constexpr int kHintWidth = 300;

// The text broken at blanks into lines no wider than `width` (a longer word keeps its own line).
QString WrapHint(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QRegularExpression("\\r?\\n"))) {
        QString line;
        for (const QString& word : paragraph.split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        lines << line;
    }
    return lines.join('\n');
}

} // namespace

bool TMainForm::ShowOptionsDialog(QWidget* owner, int page)
{
    // One options dialog at a time: a second call while one is open leaves it be.
    if (OptionsDialogRunner && OptionsObject && !OptionsDialogOpen) {
        OptionsDialogOpen = true;
        OptionsDialogRunner(owner ? owner : this, *OptionsObject, page);
        OptionsDialogOpen = false;
        // The hot keys and the tray-on-close choice may have changed there.
        ApplyHotKeys();
        SetSystemMenuCloseCaption();
        // The portal page may have rewritten the user's list of hosts that are never reported.
        if (Reporter)
            Reporter->LoadUserList(FolderPaths.Data + TPortalReport::UserListFileName);
        // The plug-ins page may have switched the scheduler plug-in on or off.
        IsSchedulerReplacedByPlugin(false);
    }
    return !SchedulerPluginTitle.isEmpty();
}

void TMainForm::RegisterHousekeepingActions()
{
    ActionList->Add(
        QStringLiteral("OptionsAction"), [this](TMainActionList::TSender) { ShowOptionsDialog(this, -1); },
        [this](QAction& action) { action.setEnabled(bool(OptionsDialogRunner) && !OptionsDialogOpen); });
    RegisterSettingsTransferActions();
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
    if (OptionsObject && !SettingsImported) {
        // The shown view's columns come from the view; the other layout is written as it is kept.
        if (IsHistoryShown())
            OptionsObject->SaveListColumns(false, true);
        else
            OptionsObject->SaveHistoryColumns(false, true);
        OptionsObject->SaveOptions(false);
    }
    if (!SettingsImported)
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

int TMainForm::HintDisplayTime(const QString& hint)
{
    return int(hint.size()) * 70 + 2000;
}

// The start-all and stop-all hints name how many downloads they would act on.
QString TMainForm::HintOf(QWidget* widget) const
{
    const auto* button = qobject_cast<QToolButton*>(widget);
    const QAction* action = button ? button->defaultAction() : nullptr;
    const QString name = action ? action->objectName() : QString();
    if (!List || (name != QLatin1String("StartAllAction") && name != QLatin1String("StopAllAction")))
        return widget->toolTip();
    const bool start = name == QLatin1String("StartAllAction");
    int count = 0;
    for (int index = 0; index < List->Count(); ++index)
        if (const TDownloadFileData* record = List->At(index); record && record->NodeID != nidRecycleBin)
            count += start ? record->State == dsPaused
                           : record->State == dsDownloading || record->State == dsWaiting;
    const QString text = InterfaceText(lsMainMenu, start ? 11141 : 11142);
    return count > 0 ? text + " (" + QString::number(count) + ")" : text;
}

// Every hint of the program is at most 300 pixels wide and stays the longer the longer it is.
bool TMainForm::ApplicationEventsShowHint(QWidget* widget, QHelpEvent* event)
{
    const QString hint = widget ? HintOf(widget) : QString();
    if (hint.isEmpty())
        return false;
    QToolTip::showText(event->globalPos(), WrapHint(hint, QFontMetrics(QToolTip::font()), kHintWidth), widget,
                       {}, HintDisplayTime(hint));
    return true;
}

bool TMainForm::GetQueueSnapshot(TPausedErrorQueueFileInfoArray& snapshot) const
{
    if (!List || !OptionsObject)
        return false;
    snapshot.Count = OptionsObject->MaxNumberSimultaneouslyDownloads < 6 ? 10 : 20;
    return List->FillPausedErrorQueueInfo(snapshot);
}
