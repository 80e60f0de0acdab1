/*
 * Works out what the ZIP-contents command can offer for the one selected download and carries it
 * out. OfferFor turns the record's state into an offer; Update shows it on the action, and Execute
 * asks for it anew before it goes on to ShowZipContents or RequestZipContents. Those two take an
 * ID instead of a pointer, because the list can change while their windows are open, and a record
 * pointer must be looked up again after that.
 */
#include "mainwindow/actions/ZipPreviewActions.h"

#include <QAction>

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainActionList.h"

namespace {

// Below this much received the restart for the directory loses too little to ask about.
constexpr qint64 kAskAboveBytes = 10000;

} // namespace

TZipPreviewActions::TZipPreviewActions(IZipPreviewHost& form, TMainActionList& actions)
    : Form(form), Actions(actions)
{
    Actions.Add(
        "ZIPPreviewAction", [this](TMainActionList::TSender) { Execute(); },
        [this](QAction& action) { Update(action); });
    Actions.Add(
        "ZIPPreviewActionTB", [this](TMainActionList::TSender) { Execute(); },
        [this](QAction& action) {
            // The twin runs the menu action's rule first and then copies its text and enabled
            // state, so it does not matter which of the two is updated earlier. Its own visibility
            // is left alone: without an offer the button is only disabled.
            QAction* menu = Actions.Action("ZIPPreviewAction");
            Update(*menu);
            action.setToolTip(menu->text());
            action.setEnabled(menu->isEnabled());
        });
}

TZipPreviewActions::TOffer TZipPreviewActions::OfferFor(TDownloadFileData& record)
{
    if (record.State == dsComplete || record.ResumeMode == 1 || record.NodeID == kRecycleBinNodeID)
        return zoNone;
    // A known directory comes before the name test, so it is shown even when the display name does
    // not end in ".zip".
    if (record.Zip && record.Zip->HasDirectory())
        return zoShow;
    // A record that has no Zip object yet counts as ready to fetch; with one, CanStartPreview
    // chooses between zoFetch and zoFetching.
    if (record.GetDisplayName().endsWith(".zip", Qt::CaseInsensitive) && record.PendingFileName.isEmpty())
        return !record.Zip || record.Zip->CanStartPreview() ? zoFetch : zoFetching;
    return zoNone;
}

// Exactly one selected download of the list (not a history row).
TDownloadFileData* TZipPreviewActions::Candidate() const
{
    TDownloadFileList* list = DownloadFileList();
    const QList<int> ids = list && !Form.IsHistoryShown() ? Form.SelectedDownloadIDs() : QList<int>();
    return ids.size() == 1 ? list->FindByID(ids.first()) : nullptr;
}

// A ".zip" whose directory is already on its way stays in sight, disabled.
void TZipPreviewActions::Update(QAction& action)
{
    TDownloadFileData* record = Candidate();
    const TOffer offer = record ? OfferFor(*record) : zoNone;
    action.setText(InterfaceText(lsMainMenu, offer == zoShow ? 11225 : 11226));
    action.setVisible(offer != zoNone);
    action.setEnabled(offer == zoShow || offer == zoFetch);
}

void TZipPreviewActions::Execute()
{
    TDownloadFileData* record = Candidate();
    const TOffer offer = record ? OfferFor(*record) : zoNone;
    if (offer == zoShow)
        ShowZipContents(record->ID);
    else if (offer == zoFetch)
        RequestZipContents(record->ID);
}

int TZipPreviewActions::ShowZipContents(int downloadID)
{
    TDownloadFileData* record = DownloadFileList() ? DownloadFileList()->FindByID(downloadID) : nullptr;
    if (!record || !record->Zip || !record->Zip->HasDirectory())
        return 2;
    record->Zip->CloseContentsForm();
    // The entries are loaded only when none are in memory, so those already there are kept as they
    // are.
    if (record->Zip->Entries.empty())
        record->LoadZipDirectory();
    const int result = Form.ShowZipContents(*record);
    // The window's event loop may have removed or finished the download meanwhile.
    record = DownloadFileList() ? DownloadFileList()->FindByID(downloadID) : nullptr;
    // Only the result 1 stores the selection; 10 and the others are just passed back to the
    // caller.
    if (result == 1 && record && record->Zip && record->State != dsComplete)
        record->SaveZipSelection();
    return result;
}

void TZipPreviewActions::RequestZipContents(int downloadID)
{
    TDownloadFileData* record = DownloadFileList() ? DownloadFileList()->FindByID(downloadID) : nullptr;
    if (!record)
        return;
    if (record->DownloadedSize >= kAskAboveBytes) {
        const int answer = Form.ShowMessageDialog({.Kind = mkQuestion,
                                                   .Title = InterfaceText(lsGeneralMessages, 13054),
                                                   .Text = InterfaceText(lsUserMessages, 14146),
                                                   .Seconds = 30,
                                                   .Buttons = "YES NO",
                                                   .DefaultButton = "YES"});
        record = DownloadFileList() ? DownloadFileList()->FindByID(downloadID) : nullptr;
        // The offer is worked out again because the download goes its own way during the question:
        // it may have finished or got its directory, and a restart would then throw data away for
        // nothing.
        if (answer != 6 || !record || OfferFor(*record) != zoFetch)
            return;
    }
    record->RestartForZipContents();
}
