// The main window's look that follows the settings and its small services: its font, the
// progress-indicator picture, the first-run default of the completion balloon, showing or hiding the
// window and going to the history.
#include <QAction>
#include <QFontDialog>
#include <QMenu>
#include <QPointer>
#include <QTabBar>

#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/MainFLinkHost.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/listview/MainStatusBar.h"
#include "mainwindow/tree/CategoryTree.h"

namespace {

constexpr int kHistoryRootID = 100000;

const char* const IndicatorNames[] = {"Standard Green", "Standard Blue", "Blue Duet", "Blue Lines", "Blue",
                                      "Chrome",         "Cooper",        "Dark Blue", "Gold",       "Green1",
                                      "Green2",         "Green3",        "Green4",    "Hot",        "Orange",
                                      "Red Lines",      "Red",           "Spectrum"};

} // namespace

// The log tabs are as high as a line of the font plus a little.
void TMainForm::SetMainFont(const QString& name, int size)
{
    QFont font = this->font();
    if (size > 0)
        font.setPointSize(size);
    if (!name.isEmpty())
        font.setFamily(name);
    setFont(font);
    if (LogPanel && LogPanel->Tabs())
        LogPanel->Tabs()->setStyleSheet(
            QStringLiteral("QTabBar::tab { height: %1px; }").arg(QFontMetrics(font).height() + 2));
    if (Explorer && Explorer->Widget())
        Explorer->Widget()->setFont(font);
}

// The font window is a nested loop: the window may be closing when it returns.
void TMainForm::FontDialogActionExecute()
{
    QPointer<TMainForm> self(this);
    QFontDialog dialog(font(), this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (!self || Destroyed || !chosen)
        return;
    FontDialogApply(dialog.selectedFont());
}

void TMainForm::FontDialogApply(const QFont& font)
{
    SetMainFont(font.family(), font.pointSize());
    SettingsStore->WriteSettings({{QStringLiteral("MainFormFontName"), font.family()},
                                  {QStringLiteral("MainFormFontSize"), QString::number(font.pointSize())}});
    for (int panel = 0; panel < TMainStatusBar::PanelCount; ++panel)
        StatusPanels->SetPanelText(panel, QString());
    ActionList->Execute(QStringLiteral("UpdateStatusBarAction"));
}

void TMainForm::EnableTrayCompleteHintOnce()
{
    if (!SettingsStore->ReadSetting(QStringLiteral("AlreadyCheckedBTrayDComplete")).isEmpty())
        return;
    OptionsObject->BaloonTrayDownloadComplete = true;
    SettingsStore->WriteSetting(QStringLiteral("AlreadyCheckedBTrayDComplete"), QStringLiteral("1"));
}

QPair<int, int> TMainForm::ProgressIndicatorResources(int pictureID)
{
    if (pictureID >= 1 && pictureID <= 17)
        return {pictureID + 120, pictureID + 160};
    return {106, 105};
}

// The progress windows draw the chosen picture from their next paint on.
void TMainForm::Color0Click(int tag)
{
    OptionsObject->PFIndicatorResID = std::clamp(tag, 0, 17);
    OptionsObject->SaveOptions(false);
    if (List)
        List->RefreshProgressForms(false);
}

void TMainForm::BuildAppearanceActions()
{
    // The tray's double click, Esc in the list and the File menu show or put away the window.
    ActionList->Add(QStringLiteral("ShowMinimizeAction"),
                    [this](TMainActionList::TSender) { TMainFormLinkHost(*this).ShowMinimizeAction(); });
    ActionList->Add(QStringLiteral("HistoryAction"), [this](TMainActionList::TSender) {
        if (!IsHistoryShown())
            TreeView->RebuildCategoryTree(kHistoryRootID);
    });
    ActionList->Add(QStringLiteral("FontDialogAction"),
                    [this](TMainActionList::TSender) { FontDialogActionExecute(); });
    IndicatorMenu = std::make_unique<QMenu>();
    IndicatorMenu->setObjectName(QStringLiteral("ProgressFormIndicatorPopupMenu"));
    for (int tag = 0; tag < 18; ++tag) {
        QAction* item = IndicatorMenu->addAction(QString::fromLatin1(IndicatorNames[tag]));
        item->setObjectName(QStringLiteral("Color%1").arg(tag));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, tag] { Color0Click(tag); });
    }
    connect(IndicatorMenu.get(), &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> items = IndicatorMenu->actions();
        for (int index = 0; index < items.size(); ++index)
            items[index]->setChecked(index == OptionsObject->PFIndicatorResID);
    });
    bool ok = false;
    const int size = SettingsStore->ReadSetting(QStringLiteral("MainFormFontSize")).toInt(&ok);
    SetMainFont(SettingsStore->ReadSetting(QStringLiteral("MainFormFontName")), ok ? size : 0);
}
