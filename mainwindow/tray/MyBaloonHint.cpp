/*
 * Fills the one pop-up window with the texts and handlers of a download message, a completed
 * download, a plain text or a notice. Each Show method builds a fresh THintRequest and hands it to
 * the form, so whatever it leaves unset keeps the request's defaults. The two download pop-ups
 * first go through TakeDownload, which applies the user's option and records the ID. Their
 * handlers call the main window through Actions or come back to OpenMoreTarget and OpenCompleted,
 * which read MoreTarget and LastID at the time of the click.
 */
#include "mainwindow/tray/MyBaloonHint.h"

#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/MakerSite.h"
#include "core/OpenActionTexts.h"
#include "core/ProgrammOptions.h"
#include "core/SizeFormat.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/tray/HintF.h"
#include "platform/Shell.h"

#include <QToolButton>

namespace {

// The maker's home page, opened by a "more" link without a target.
constexpr int kNewsNode = 70006;
constexpr int kOptionsPage = 13;

QString KindTitle(int kind)
{
    // Indexed by kind. A value outside 0 to 3 is clamped, so -1 gives 13052 and 7 gives 13054.
    static const int titles[] = {13052, 13053, 13051, 13054};
    return InterfaceText(lsGeneralMessages, titles[qBound(0, kind, 3)]);
}

TDownloadFileData* FindDownload(int id)
{
    TDownloadFileList* list = DownloadFileList();
    return list ? list->FindByID(id) : nullptr;
}

} // namespace

// A null pointer is replaced by the member NoActions, so the handlers call Actions without testing
// it. An object passed in is not owned and must outlive this one.
TMyBaloonHint::TMyBaloonHint(IBaloonHintActions* actions)
    : Actions(actions ? actions : &NoActions), Form(std::make_unique<THintForm>())
{
    // The buttons' hints are set once; the shown notice's texts are taken anew for each notice.
    QObject::connect(LanguageChanges(), &TLanguageChanges::Changed, Form.get(), [form = Form.get()] {
        // The form is also the connection's context object, so Qt drops the connection with the
        // form and the captured pointer is not used after that.
        form->OptionsSpeedButton->setToolTip(InterfaceText(lsMainMenu, 11046));
        form->CloseSpeedButton->setToolTip(InterfaceText(lsOtherForms, 32306));
    });
}

// Defined here because the header only forward-declares THintForm, and unique_ptr needs the
// complete type to delete it.
TMyBaloonHint::~TMyBaloonHint() = default;

void TMyBaloonHint::Setup(const QString& backgroundFile, const QIcon& icon, const QList<QIcon>& kindImages)
{
    Form->Setup(
        backgroundFile, icon, kindImages, InterfaceText(lsMainMenu, 11046),
        [this] { Actions->ShowOptionsDialog(kOptionsPage); }, InterfaceText(lsOtherForms, 32306));
}

TDownloadFileData* TMyBaloonHint::TakeDownload(int downloadID, bool enabled)
{
    if (!enabled)
        return nullptr;
    // Reached only when the pop-up is switched on. A suppressed one leaves LastID alone, so the
    // buttons of a pop-up still showing keep their download.
    LastID = downloadID;
    return FindDownload(downloadID);
}

bool TMyBaloonHint::IsShowing() const
{
    return Form->isVisible();
}

void TMyBaloonHint::ShowDownloadMessage(int downloadID, int kind, const QString& message,
                                        const QString& moreText, const QString& moreTarget, int displayTimeMs,
                                        bool closeOnTime)
{
    const TProgrammOptions* options = ProgrammOptions();
    TDownloadFileData* record = TakeDownload(downloadID, options && options->BaloonTrayDownloadError);
    if (!record)
        return;
    // Set after the checks, so a message that is not shown does not change the link target of the
    // pop-up on screen.
    LastKind = kind;
    MoreTarget = moreTarget;
    THintRequest request;
    request.TypeIndex = kind;
    request.WindowCaption = QStringLiteral("Kelvane - ") + KindTitle(kind);
    request.Title = QStringLiteral("Kelvane");
    request.Header = record->GetDisplayName();
    request.HeaderHint = InterfaceText(lsOtherForms, 32302);
    // The handlers keep the ID and not the record, which may be deleted while the pop-up is still
    // showing.
    const int id = downloadID;
    request.OnHeaderClick = [this, id] { Actions->ShowDownloadInList(id); };
    request.Info = message;
    request.ButtonCaption = InterfaceText(lsOtherForms, 32301);
    request.OnButtonClick = [this, id] { Actions->SearchOnPortal(id); };
    request.MoreText = moreText;
    request.OnMoreClick = [this] { OpenMoreTarget(); };
    request.DisplayTimeMs = displayTimeMs;
    request.CloseOnTime = closeOnTime;
    request.ShowOptions = true;
    Form->ShowHint(request);
}

// The form of the target decides: a web address goes to the shell, other text is taken as a help
// topic, and an empty target opens the maker's site.
void TMyBaloonHint::OpenMoreTarget()
{
    if (MoreTarget.startsWith(QLatin1String("http://")))
        ShellOpenDocument(MoreTarget);
    else if (!MoreTarget.isEmpty())
        Actions->ShowHelpTopic(MoreTarget);
    else
        ShellOpenDocument(QString::fromLatin1(Maker::Site) + '/');
}

void TMyBaloonHint::ShowDownloadComplete(int downloadID)
{
    const TProgrammOptions* options = ProgrammOptions();
    TDownloadFileData* record = TakeDownload(downloadID, options && options->BaloonTrayDownloadComplete);
    if (!record)
        return;
    const QString name = record->GetDisplayName();
    THintRequest request;
    // The same kind for which KindTitle gives 13051, the text used in the caption below.
    request.TypeIndex = 2;
    request.WindowCaption = QStringLiteral("Kelvane - ") + InterfaceText(lsGeneralMessages, 13051);
    request.Title = QStringLiteral("Kelvane");
    request.Header = name;
    request.HeaderHint = InterfaceText(lsOtherForms, 32302);
    const int id = downloadID;
    request.OnHeaderClick = [this, id] { Actions->ShowDownloadInList(id); };
    request.Info = InterfaceText(lsOtherForms, 32305) + QStringLiteral("\r\n") +
                   InterfaceText(lsOtherForms, 30012) + QLatin1Char(' ') +
                   FormatSizeDecimals(record->Size, 2, 1);
    request.ButtonCaption = InterfaceText(lsOtherForms, OpenActionTexts(name).first);
    // Both handlers pass through OpenCompleted and differ only in the flag: false opens the file,
    // true shows it in its folder.
    request.OnButtonClick = [this] { OpenCompleted(false); };
    request.MoreText = InterfaceText(lsMainMenu, 11027) + QStringLiteral("...");
    request.OnMoreClick = [this] { OpenCompleted(true); };
    request.ShowOptions = true;
    Form->ShowHint(request);
}

// The second parameter has no name because the default opens the file by its path alone; an
// override receives the source address as well.
void IBaloonHintActions::OpenDownloadedFile(const QString& path, const QString&)
{
    ShellOpenDocument(path);
}

void TMyBaloonHint::OpenCompleted(bool folder)
{
    TDownloadFileData* record = FindDownload(LastID);
    if (!record)
        return;
    // Opening the file and showing its folder both count as having read the download.
    record->MarkRead(1);
    if (folder)
        ShellShowInFolder(record->TargetPath);
    else
        Actions->OpenDownloadedFile(record->TargetPath, record->GetCurrentURL());
}

void TMyBaloonHint::ShowText(const QString& text, int seconds, bool closeOnTime)
{
    THintRequest request;
    request.WindowCaption = request.Title = InterfaceText(lsUserMessages, 14320);
    request.BoldTitle = true;
    request.Info = text;
    request.OnTextClick = [this] { Actions->SelectTreeNode(kNewsNode); };
    request.ButtonCaption = InterfaceText(lsOtherForms, 32304);
    request.OnButtonClick = request.OnTextClick;
    // The form takes milliseconds: 5 seconds become 5000, while 0 or less stays below 1 and so
    // takes the hint pause.
    request.DisplayTimeMs = seconds * 1000;
    // A text of 31 characters asks for a width of 300, one of 30 passes 0.
    request.Width = text.size() > 30 ? 300 : 0;
    request.CloseOnTime = closeOnTime;
    Form->ShowHint(request);
}

// Sets no click handlers and no button caption, leaves LastID and LastKind as they are and, unlike
// ShowText, asks to be closed on time in every case.
void TMyBaloonHint::ShowNotice(const QString& title, const QString& text, int kind, int seconds)
{
    THintRequest request;
    request.TypeIndex = kind;
    request.WindowCaption = request.Title = title;
    request.BoldTitle = true;
    request.Info = text;
    request.DisplayTimeMs = seconds * 1000;
    request.Width = text.size() > 30 ? 300 : 0;
    request.CloseOnTime = true;
    Form->ShowHint(request);
}
