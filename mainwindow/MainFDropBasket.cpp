/*
 * Keeps one floating basket window in step with the running downloads. Feed gathers those
 * downloads, creates or removes the basket as the stored setting and the auto-show option ask, and
 * passes it the list to draw. BasketWindow is the shared state: null means there is no basket.
 * Removal hides the window at once but deletes it later from the event loop, so replacing a basket
 * takes two queued steps.
 */
#include "mainwindow/MainFDropBasket.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/DownloadFileData.h"
#include "mainwindow/DownloadListModel.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/MainFLinkHost.h"
#include "mainwindow/MainFLinkLists.h"
#include "mainwindow/TimeSpeedInd.h"

TMainFormDropBasket::TMainFormDropBasket(TMainForm& form, TMainFormLinkLists& lists)
    : Form(form), Lists(lists)
{
}

// Read from Lists on each call and may be null; Create uses the result unchecked, so test it
// before calling Create.
ILinkListWindows* TMainFormDropBasket::Windows() const
{
    return Lists.Windows;
}

TMainFormDropBasket::~TMainFormDropBasket() = default;

std::vector<TRunningDownload> TMainFormDropBasket::RunningDownloads() const
{
    std::vector<TRunningDownload> running;
    const TDownloadListModel* model = Form.ListViewModel();
    // The scan ends at ten entries: with 12 downloads running, the first ten in the model's row
    // order are returned. Without a model the result is empty.
    for (int row = 0; model && row < model->rowCount() && running.size() < 10; ++row) {
        const TDownloadFileData* record = model->RecordAt(row);
        if (!record || record->State != dsDownloading)
            continue;
        // Without a save name the part of the URL after its last slash is shown, so
        // ".../files/b.zip" gives "b.zip".
        const QString name = record->SaveAs.isEmpty() ? QFileInfo(record->URL).fileName() : record->SaveAs;
        running.push_back(
            {name, record->Size, record->DownloadedSize, record->Speed, record->ID, record->Sheduled != 0});
    }
    return running;
}

void TMainFormDropBasket::Feed()
{
    TProgrammOptions* options = Form.Options();
    T3RKRegistry* store = Form.Registry();
    if (!Windows() || !options || !store)
        return;
    const std::vector<TRunningDownload> running = RunningDownloads();
    // The stored setting is consulted once, on the first call that finds the windows, options and
    // registry present. Only "No" suppresses the basket; an empty value shows it.
    if (!Started) {
        Started = true;
        if (store->ReadSetting("ShowBasket") != "No")
            Create();
    }
    // Runs after the start-up step, so with nothing downloading a basket created just above is
    // removed again in the same call.
    if (options->UseAutoShowHideForFloatingWindow) {
        if (!running.empty() && !BasketWindow)
            Create();
        else if (running.empty() && BasketWindow)
            Free();
    }
    if (BasketWindow)
        BasketWindow->Redraw(running, Form.SpeedGraph() ? Form.SpeedGraph()->GetScale() : 0);
}

void TMainFormDropBasket::Create()
{
    // Assigning destroys a basket still held here at once, without the delay that Free gives it.
    BasketWindow = Windows()->CreateDropBasket(*this);
    BasketWindow->Redraw(RunningDownloads(), Form.SpeedGraph() ? Form.SpeedGraph()->GetScale() : 0);
    BasketWindow->Window()->show();
}

void TMainFormDropBasket::Free()
{
    if (!BasketWindow)
        return;
    // The release below empties BasketWindow immediately, so the other methods already see no
    // basket while the hidden window waits to be deleted.
    BasketWindow->Window()->hide();
    // The basket may be asking from one of its own event handlers.
    QTimer::singleShot(0, this, [basket = BasketWindow.release()] { delete basket; });
}

void TMainFormDropBasket::Remake()
{
    if (!BasketWindow || !Windows())
        return;
    Free();
    // After the old basket is gone, so that the new one finds the placement the old one wrote.
    QTimer::singleShot(0, this, [this] {
        // Checked again because a basket may have been created, or the windows withdrawn, between
        // the request and this callback.
        if (!BasketWindow && Windows())
            Create();
    });
}

TDropBasketLook TMainFormDropBasket::SkinLook() const
{
    return Form.DropBasketLook();
}

void TMainFormDropBasket::DropIndicatorExecute()
{
    TProgrammOptions* options = Form.Options();
    T3RKRegistry* store = Form.Registry();
    if (!Windows() || !options || !store)
        return;
    // With the automatic mode left on, the next Feed could undo a manual choice, so the user must
    // agree to switch it off first. Any answer but yes leaves everything as it was.
    if (options->UseAutoShowHideForFloatingWindow) {
        const int answer =
            Form.ShowMessageDialog(mkQuestion, Form.InterfaceText(lsGeneralMessages, 13054),
                                   Form.InterfaceText(lsUserMessages, 14250), 30, "YES NO", "YES");
        if (answer != mrYes || !Form.Options())
            return;
        options->UseAutoShowHideForFloatingWindow = false;
        options->SaveOptions();
    }
    if (BasketWindow) {
        store->WriteSetting("ShowBasket", "No");
        Free();
    } else {
        // Empty rather than a "Yes", since Feed looks only for "No".
        store->WriteSetting("ShowBasket", QString());
        Create();
        Form.raise();
    }
}

int TMainFormDropBasket::TimerSeconds() const
{
    return Form.TimerTag;
}

// The main timer hands the text to the link import on its next tick.
void TMainFormDropBasket::TakeDroppedText(int kind, const QString& text)
{
    // The kind goes in front as decimal digits: kind 1 with "abc" becomes "1abc". A text still
    // waiting there is replaced.
    Form.ClipboardText = QString::number(kind) + text;
}

void TMainFormDropBasket::ShowMinimizeAction()
{
    TMainFormLinkHost(Form).ShowMinimizeAction();
}

QList<QAction*> TMainFormDropBasket::MenuActions()
{
    QList<QAction*> actions;
    if (TMainActionList* list = Form.MainActionList())
        for (const char* name : {"ShowMinimizeAction", "DropIndicatorAction", "ExitAction"})
            if (QAction* action = list->Action(name))
                actions << action;
    return actions;
}

void TMainFormDropBasket::BasketClosed()
{
    if (TMainActionList* list = Form.MainActionList())
        list->Execute("DropIndicatorAction");
}
