// The main window's side of the plug-ins: loading them at start-up with the host object, the plug-ins
// menu and the test whether a plug-in took over the scheduler.
#include <QAction>
#include <QMenu>
#include <QToolButton>

#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/plugins/KVInterface.h"
#include "mainwindow/plugins/PluginManager.h"

namespace {

// The identifier of a plug-in that may replace the built-in scheduler.
const char* const SchedulerPluginID = "{F853D393-2807-465C-A401-9C03BC9A6ABE}";
// The options dialog's plug-ins page.
const int PluginsOptionsPage = 19;

} // namespace

// Every plug-in is attached before any is enabled, so that a plug-in's "plugin_start" may already ask
// the host anything.
void TMainForm::StartPlugins()
{
    PluginHost = std::make_unique<TKVInterface>(*this);
    PluginManager = std::make_unique<TPluginManager>(SettingsStore, VersionText);
    PluginManager->LoadPlugins(FolderPaths.Program + "Plugins/");
    PluginManager->AttachAll(PluginHost->Host());
    for (int index = 0; index < PluginManager->Count(); ++index)
        if (PluginManager->IsEnabled(index))
            PluginManager->EnablePlugin(index);
    IsSchedulerReplacedByPlugin(false);
    ListPluginsInMenu();
}

bool TMainForm::IsSchedulerReplacedByPlugin(bool showSettings)
{
    SchedulerPluginTitle.clear();
    if (!SettingsStore || !PluginManager || SettingsStore->ReadSetting("ShedulerReplacedByPlugin") != "Yes")
        return false;
    for (int index = 0; index < PluginManager->Count(); ++index) {
        if (PluginManager->PluginText(index, TPluginManager::piId) != QLatin1String(SchedulerPluginID))
            continue;
        if (!PluginManager->IsEnabled(index))
            return false;
        SchedulerPluginTitle = PluginManager->PluginText(index, TPluginManager::piTitle) + " v." +
                               PluginManager->PluginText(index, TPluginManager::piVersionText);
        if (showSettings)
            PluginManager->ShowSettings(index, OptionsObject ? OptionsObject->Language.toLower() : QString());
        return true;
    }
    return false;
}

void TMainForm::ListPluginsInMenu()
{
    if (!PluginsPopupMenu) {
        PluginsPopupMenu = new QMenu(this);
        PluginsPopupMenu->setObjectName("PluginsPopupMenu");
        // It only ever pops up on its own, never as an entry of another menu.
        PluginsPopupMenu->menuAction()->setVisible(false);
    }
    PluginsPopupMenu->clear();
    const QAction* pluginsAction = ActionList ? ActionList->Action("PluginsAction") : nullptr;
    const auto addItem = [this](const QString& caption, int tag) {
        QAction* item = PluginsPopupMenu->addAction(caption);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { PluginMenuItemClick(tag); });
    };
    // The options entry carries the caption of the plug-ins command, and comes with it.
    if (pluginsAction) {
        addItem(pluginsAction->text() + "...", -1);
        PluginsPopupMenu->addSeparator()->setData(-1);
    }
    for (int index = 0; PluginManager && index < PluginManager->Count(); ++index)
        if (PluginManager->IsEnabled(index))
            addItem(PluginManager->PluginText(index, TPluginManager::piTitle), index);
}

void TMainForm::RegisterPluginActions()
{
    ActionList->Add(QStringLiteral("PluginsAction"), [this](TMainActionList::TSender) { PluginsActionExecute(); });
    ActionList->Add(QStringLiteral("PluginsMainMenuAction"),
                    [this](TMainActionList::TSender) { ShowOptionsDialog(this, PluginsOptionsPage); });
}

// The menu drops down from the plug-ins button; without the button on the toolbar there is nowhere to show it.
void TMainForm::PluginsActionExecute()
{
    if (!PluginsPopupMenu || PluginsPopupMenu->isEmpty())
        return;
    const QToolButton* button = ToolButtonOf(QStringLiteral("PluginsAction"));
    if (!button || !button->isVisible())
        return;
    PluginsPopupMenu->popup(button->mapToGlobal(QPoint(3, button->height())));
}

void TMainForm::PluginsToolButtonMouseUp()
{
    ShowOptionsDialog(this, PluginsOptionsPage);
}

void TMainForm::PluginMenuItemClick(int tag)
{
    if (tag < 0) {
        ShowOptionsDialog(this, PluginsOptionsPage);
        return;
    }
    if (!PluginManager || tag >= PluginManager->Count())
        return;
    PluginManager->ShowSettings(tag, OptionsObject ? OptionsObject->Language.toLower() : QString());
}
