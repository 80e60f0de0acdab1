// The progress window's parts that act through the main window: the banner strip, the play button, the
// opinion link and the popup menu's delete, preview, ZIP, mirror and log items.
#include "dialogs/download/DownloadProgressForm.h"

#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/ProgressWindowHost.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace {

// The strip and the form panel share this width. The panel's height is what remains of 279 pixels
// once the 60 of the banner are taken off, so the window is 219 high without the strip and 279
// with it.
constexpr int kWidth = 468;
constexpr int kBannerHeight = 60;
constexpr int kFormHeight = 279 - kBannerHeight;
// A banner stays at least this long before another replaces it (7 minutes).
constexpr qint64 kBannerSeconds = 7 * 60;

} // namespace

// Runs after the popup menu, SheduleMenuItem and PlaySpeedButton are made, because it inserts
// before the one and connects the other. Each action has the menu as its parent, which therefore
// frees it.
void TDownloadProgressForm::BuildHostItems()
{
    const auto item = [this](const char* name, auto slot) {
        QAction* action = new QAction(AdditionalPopupMenu);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    DeleteMenuItem = item("DeleteMenuItem", [this] { DeleteMenuItemClick(); });
    AdditionalPopupMenu->insertAction(SheduleMenuItem, DeleteMenuItem);
    PreviewMenuItem = item("PreviewMenuItem", [this] { PreviewClick(); });
    // The host's command on this download, while the download is still in the list.
    const auto onDownload = [this](void (IProgressWindowHost::*command)(int)) {
        // The returned slot copies the member pointer, since the outer lambda's parameter is gone
        // by the time the item is clicked. Host and record are tested at the click, not when the
        // menu is built.
        return [this, command] {
            if (Host && Record())
                (Host->*command)(DownloadID);
        };
    };
    PreviewZIPMenuItem = item("PreviewZIPMenuItem", onDownload(&IProgressWindowHost::ShowZipContents));
    GetZIPContentsMenuItem =
        item("GetZIPContentsMenuItem", onDownload(&IProgressWindowHost::RequestZipContents));
    FindMirrorsMenuItem = item("FindMirrorsMenuItem", onDownload(&IProgressWindowHost::FindMirrorsOnPortal));
    ShowLogMenuItem = item("ShowLogMenuItem", onDownload(&IProgressWindowHost::ShowDownloadLog));
    SaveFullLogToFileMenuItem = item("SaveFullLogToFileMenuItem", [this] { SaveFullLogClick(); });
    AdditionalPopupMenu->addActions(
        {PreviewMenuItem, PreviewZIPMenuItem, GetZIPContentsMenuItem, FindMirrorsMenuItem});
    AdditionalPopupMenu->addSeparator();
    AdditionalPopupMenu->addActions({ShowLogMenuItem, SaveFullLogToFileMenuItem});
    connect(PlaySpeedButton, &QPushButton::clicked, this, [this] { PreviewClick(); });
}

void TDownloadProgressForm::ApplyHostItemTexts()
{
    DeleteMenuItem->setText(Host ? Host->DeleteCaption() : QString());
    PreviewMenuItem->setText(InterfaceText(lsMainMenu, 11036));
    PreviewZIPMenuItem->setText(InterfaceText(lsMainMenu, 11225));
    GetZIPContentsMenuItem->setText(InterfaceText(lsMainMenu, 11226));
    FindMirrorsMenuItem->setText(InterfaceText(lsOtherForms, 30353));
    ShowLogMenuItem->setText(InterfaceText(lsDownloadProgressForm, 17019));
    SaveFullLogToFileMenuItem->setText(InterfaceText(lsMainForm, 12143));
    OpinionLabel->setText(InterfaceText(lsDownloadProgressForm, 17027));
    OpinionLabel->setToolTip(InterfaceText(lsDownloadProgressForm, 17028));
    OpinionImage->setToolTip(InterfaceText(lsDownloadProgressForm, 17028));
}

// Each item is offered as its download allows at the moment the menu opens.
void TDownloadProgressForm::PrepareHostItems()
{
    TDownloadFileData* record = Record();
    const bool hosted = Host && record;
    QString caption;
    // With true the host's answer just sets the item's state, while PreviewClick passes false. The
    // caption it fills in is dropped here; UpdatePlayButton is the one that shows it.
    PreviewMenuItem->setEnabled(hosted && Host->PreviewMediaDownload(DownloadID, true, caption));
    const bool directory = hosted && record->Zip && record->Zip->HasDirectory();
    PreviewZIPMenuItem->setVisible(directory);
    PreviewZIPMenuItem->setEnabled(directory);
    const bool zipName =
        record && record->GetDisplayName().endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    // Asking for the contents needs a name ending in ".zip", no pending file name, a resume mode
    // other than 1, and either no Zip object yet or one that can still start its preview.
    const bool askable = hosted && zipName && record->PendingFileName.isEmpty() && record->ResumeMode != 1 &&
                         (!record->Zip || record->Zip->CanStartPreview());
    GetZIPContentsMenuItem->setVisible(askable);
    GetZIPContentsMenuItem->setEnabled(askable);
    DeleteMenuItem->setEnabled(hosted);
    FindMirrorsMenuItem->setEnabled(hosted);
    const bool logged = hosted && std::as_const(*record).Log->Count() > 0;
    ShowLogMenuItem->setEnabled(logged);
    SaveFullLogToFileMenuItem->setEnabled(logged);
}

void TDownloadProgressForm::UpdatePlayButton()
{
    QString caption;
    const bool playable = Host && Record() && Host->PreviewMediaDownload(DownloadID, true, caption);
    // A caption without a playable file leaves the button visible but disabled, so its text can
    // still be read. With neither, the button is hidden and keeps its former text.
    PlaySpeedButton->setVisible(playable || !caption.isEmpty());
    PlaySpeedButton->setEnabled(playable);
    if (!caption.isEmpty())
        PlaySpeedButton->setText(caption);
}

void TDownloadProgressForm::UpdateOpinionLink()
{
    // The tests run left to right, so the host is asked about mirrors just for a download whose
    // record was found.
    const bool shown = Host && Record() && Host->CanSearchMirrors(DownloadID);
    OpinionLabel->setVisible(shown);
    OpinionImage->setVisible(shown);
}

void TDownloadProgressForm::PreviewClick()
{
    // Keeps IsIdle() false while the host works, so that the record does not free this window in
    // the middle of the call.
    TUpdateScope scope(this);
    QString caption;
    if (Host && Record())
        Host->PreviewMediaDownload(DownloadID, false, caption);
}

// The display name loses its first "." ("file.zip" becomes "filezip.log").
void TDownloadProgressForm::SaveFullLogClick()
{
    TUpdateScope scope(this);
    TDownloadFileData* record = Record();
    if (!Host || !record)
        return;
    QString name = record->GetDisplayName();
    // Only the first dot goes: "setup.1.2.zip" is offered as "setup1.2.zip.log". A name without a
    // dot simply gets ".log" added.
    const int dot = name.indexOf(u'.');
    if (dot >= 0)
        name.remove(dot, 1);
    Host->SaveDownloadLog(DownloadID, name + ".log");
}

// Ctrl or Shift held asks for the deletion with the file. The question runs its own loop: the window and
// the download are looked up again before the deletion is queued.
void TDownloadProgressForm::DeleteMenuItemClick()
{
    TUpdateScope scope(this);
    if (!Host || !Record())
        return;
    // Read before the question opens, because the keys may be released while it is on the screen.
    // The result picks the question's text as well as the kind of deletion.
    const bool withFile = QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (TProgrammOptions* options = ProgrammOptions(); options && options->IAskWhenDelete) {
        bool ask = true;
        const QPointer<TDownloadProgressForm> self(this);
        const bool yes = Host->ConfirmDelete(InterfaceText(lsGeneralMessages, 13054),
                                             InterfaceText(lsUserMessages, withFile ? 14091 : 14080),
                                             InterfaceText(lsUserMessages, 14082), ask);
        // Once the window is gone no member may be touched, Host and DownloadID included. The
        // update scope holds a QPointer of its own and then skips its decrement.
        if (!self)
            return;
        // The options are fetched again after the question's loop. The "ask" choice is stored
        // before the answer is looked at, so it is kept even when the user says no.
        if (TProgrammOptions* current = ProgrammOptions())
            current->IAskWhenDelete = ask;
        if (!yes)
            return;
    }
    // The download can leave the list while the question is open, and without a question this
    // merely repeats the first test.
    if (!Record())
        return;
    Host->QueueDelete(DownloadID, withFile);
    close();
}

// ---- banner ----

QString TDownloadProgressForm::BannerExtension() const
{
    const TDownloadFileData* record = Record();
    if (!record)
        return {};
    // The target path decides first and the address's file name is the fallback. suffix() takes
    // what follows the last dot, so "a.tar.gz" gives "gz"; a vanished record gives an empty
    // string.
    const QString target = QFileInfo(record->TargetPath).suffix();
    if (!target.isEmpty())
        return target;
    return QFileInfo(TURL(record->GetCurrentURL()).FileName).suffix();
}

void TDownloadProgressForm::SetBannerStrip(bool shown)
{
    // The form panel slides down by the strip's height and the fixed window size grows by the same
    // amount, so the controls keep their places within the panel.
    const int top = shown ? kBannerHeight : 0;
    bnrPanel->setGeometry(0, 0, kWidth, kBannerHeight);
    BannerImage->setGeometry(0, 0, kWidth, kBannerHeight);
    bnrPanel->setVisible(shown);
    AdvImage->setVisible(shown);
    FormPanel->move(0, top);
    setFixedSize(kWidth, kFormHeight + top);
}

void TDownloadProgressForm::ChooseBanner()
{
    if (!Host || !isVisible())
        return;
    // The banner list draws only into a visible label.
    SetBannerStrip(true);
    // The old picture is removed first; otherwise it would pass the test below and keep the strip
    // open when the host draws nothing.
    BannerImage->clear();
    QString url;
    Host->ShowRandomBanner(BannerImage, BannerExtension(), url);
    BannerURL = url;
    // The strip stays if the label now holds a still picture or a movie, and closes again if it
    // holds neither. The time below is noted in both cases.
    SetBannerStrip(!BannerImage->pixmap().isNull() || BannerImage->movie());
    BannerRotationArmed = true;
    LastBannerTime = Now();
}

void TDownloadProgressForm::RotateBanner()
{
    // Exactly 420 seconds is still too early; the change comes from second 421 on. A window the
    // user is working in keeps its banner.
    if (!BannerRotationArmed || isActiveWindow() || !isVisible() ||
        LastBannerTime.secsTo(Now()) <= kBannerSeconds)
        return;
    // Cleared before the call so that a nested RotateBanner returns at once, and again after it
    // because ChooseBanner arms the flag. One ChooseBanner made elsewhere thus allows a single
    // rotation.
    BannerRotationArmed = false;
    ChooseBanner();
    BannerRotationArmed = false;
}
