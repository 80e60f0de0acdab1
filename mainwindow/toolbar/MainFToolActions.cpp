// The antivirus check of a finished file and its switch for every download, the browser-integration
// switch and the maker's forum page.
#include "mainwindow/MainF.h"

#include <QAction>
#include <QFileInfo>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MakerSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/URL.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/RunningInstance.h"
#include "mainwindow/tray/MessageF.h"
#include "platform/Shell.h"

namespace {

using TSender = TMainActionList::TSender;

// The class the browser's download manager is registered as; the integration page registers the same.
const QString DownloadManagerClassId = QStringLiteral("{B8314CBE-69BC-4FC6-B1A2-3E604A0CD20F}");
// Page handed to the options window when the check is switched on but the scanner program isn't
// found.
constexpr int kAntivirusPage = 9;
// The switch-off notice shows the first time and then every twentieth.
constexpr int kSwitchOffNoticeEvery = 20;

} // namespace

QString TMainForm::ForumPage()
{
    return QString::fromLatin1(Maker::Site) + QStringLiteral("/forum/");
}

void TMainForm::RegisterToolActions()
{
    // The one selected complete download, whose file is there, goes to the scanner.
    const auto selectedFile = [this]() -> QString {
        // With no list, or with none or several downloads selected, the record stays null and the
        // path comes back empty, which the enabling test below takes as nothing to check.
        const QList<int> ids = SelectedDownloadIDs();
        const TDownloadFileData* record = List && ids.size() == 1 ? List->FindByID(ids.first()) : nullptr;
        if (IsHistoryShown() || !record || record->State != dsComplete ||
            !QFileInfo::exists(record->TargetPath))
            return {};
        return record->TargetPath;
    };
    // The path is worked out again at the click, so it belongs to the selection of that moment and
    // not to the one the last update saw.
    ActionList->Add(
        QStringLiteral("AntiVirusAction"),
        [this, selectedFile](TSender) { CheckFileWithAntivirus(selectedFile()); },
        [this, selectedFile](QAction& action) {
            action.setVisible(OptionsObject->UseAntivirusCheckingWhenDownload);
            action.setEnabled(QFileInfo::exists(OptionsObject->AntivirusFileName) &&
                              !selectedFile().isEmpty());
        });
    QAction* always = ActionList->Add(
        QStringLiteral("AntiVirusCheckWhenDownloadAction"),
        [this](TSender) {
            // A reference, so the flip below changes the option itself.
            bool& on = OptionsObject->UseAntivirusCheckingWhenDownload;
            on = !on;
            // Switching off, or on with the scanner in place, is saved at once. Switching on
            // without it opens the options page instead, and until something saves the options the
            // new value is held in memory alone.
            if (!on || QFileInfo::exists(OptionsObject->AntivirusFileName))
                OptionsObject->SaveOptions();
            else
                ShowOptionsDialog(this, kAntivirusPage);
        },
        [this](QAction& action) { action.setChecked(OptionsObject->UseAntivirusCheckingWhenDownload); });
    always->setCheckable(true);
    QAction* browser = ActionList->Add(
        QStringLiteral("BrwIntAction"), [this](TSender) { BrwIntActionExecute(); },
        [this](QAction& action) {
            action.setChecked(OptionsObject->IEInt);
            const QString caption = InterfaceText(lsMainMenu, OptionsObject->IEInt ? 11283 : 11018);
            // Caption and tooltip change together, and only when the text differs, so repeated
            // updates leave the action alone.
            if (action.text() != caption) {
                action.setText(caption);
                action.setToolTip(caption);
            }
        });
    browser->setCheckable(true);
    ActionList->Update(QStringLiteral("BrwIntAction"));
    ShowActionPicture(*browser, 23, 24);
    ActionList->Add(QStringLiteral("ForumPageAction"), [](TSender) { ShellOpenDocument(ForumPage()); });
}

void TMainForm::BrwIntActionExecute()
{
    TProgrammOptions& options = *OptionsObject;
    options.IEInt = !options.IEInt;
    // The download manager is registered only while both switches are on; each other combination
    // removes it, so IEInt on with AdvancedIEInt off removes it too.
    if (options.AdvancedIEInt && options.IEInt)
        BrowserValues()->SetDownloadUI(DownloadManagerClassId);
    else
        BrowserValues()->DeleteDownloadUI();
    options.SaveOptions();
    ::UnregisterIEPluginExtensions();
    // The notice is for integration that is off altogether: with AdvancedIEInt still on, switching
    // IEInt off stays silent.
    if (options.IEInt || options.AdvancedIEInt)
        return;
    // A setting that holds no number counts as 0, so the first switch-off shows the notice and
    // stores 1. The next nineteen raise the count from 1 to 20 in silence, and the one that reads
    // 20 shows it again.
    const int count = SettingsStore->ReadSetting(QStringLiteral("IntegrDisableCtrlInfo")).toInt();
    if (count % kSwitchOffNoticeEvery != 0) {
        SettingsStore->WriteSetting(QStringLiteral("IntegrDisableCtrlInfo"), QString::number(count + 1));
        return;
    }
    // Restarts at 1 and not at 0, because 0 would show the notice again at the very next
    // switch-off.
    SettingsStore->WriteSetting(QStringLiteral("IntegrDisableCtrlInfo"), QStringLiteral("1"));
    ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                       .Text = FormatMessageText(InterfaceText(lsUserMessages, 14294), ApplicationTitle),
                       .Seconds = 30});
}
