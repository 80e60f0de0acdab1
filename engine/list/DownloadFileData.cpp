/*
 * Holds the working part of a download record: naming the target, taking over edited values,
 * driving its windows, changing its state and controlling its engine. Edits arrive through the
 * Apply and Set methods, and a changed link, name or folder can lead to a target clash check.
 * Enqueue and StartNow make that check before they queue or start anything. Here the state is
 * assigned in SetState, which then informs the list, the queue, the main window and plugins. A
 * link changed during a transfer is either passed to the engine at hand or put into effect by a
 * fresh engine after a short delay.
 */
#include "engine/list/DownloadFileData.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/Mirrors.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/ftp/FTPExplorerJob.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/EngineMainWindowServices.h"
#include "engine/sections/DownloadEngine.h"

namespace {

// Both tables hold empty texts until SetStateNames fills them, so a state shown before that has no
// name.
QString stateNames[DownloadStateCount];
QString subStateNames[DownloadSubStateCount];
// Indexed by the resume mode 0, 1 or 2; these texts apply until SetResumeModeNames replaces them.
QString resumeModeNames[3] = {QStringLiteral("Неизвестно"), QStringLiteral("Не поддерживается"),
                              QStringLiteral("Поддерживается")};

// Stored in UseLogin to mark a login kept on the record itself. Link() uses the login for any
// value from 1 up, but ApplyProperties switches off just this one.
constexpr int kLoginSetByUser = 999999;
// StartNow does nothing once this many downloads are active: with 9 active it starts a tenth, with
// 10 it returns.
constexpr int kMaxActiveForStartNow = 10;

// dsPausing and dsErroring do not count as stopped, because the engine may still be closing its
// connections in those states.
bool IsStopped(TDownloadState state)
{
    return state == dsPaused || state == dsComplete || state == dsError;
}

// A changed description reaches the files written beside the download at completion.
void UpdateDescriptionFiles(TDownloadFileData& record)
{
    // Internal downloads get no description files, and without options there is nothing that asks
    // for them.
    if (record.IsInternal || !record.Options)
        return;
    if (record.Options->UseTXTDescriptionFile)
        record.WriteDescriptionFile(true);
    // The text file follows a changed description in any state, while descript.ion is touched only
    // once the download is complete.
    if (record.State == dsComplete && record.Options->UseUpdateDescriptIonFile)
        record.UpdateDescriptIon();
}

} // namespace

QString StateName(TDownloadState state)
{
    return int(state) < DownloadStateCount ? stateNames[int(state)] : QString();
}

QString SubStateName(TDownloadSubState subState)
{
    return int(subState) < DownloadSubStateCount ? subStateNames[int(subState)] : QString();
}

// The parameters are references to arrays of exact size, so an array of another length does not
// compile and the copies cannot run past the tables.
void SetStateNames(const QString (&states)[DownloadStateCount],
                   const QString (&subStates)[DownloadSubStateCount])
{
    std::copy(std::begin(states), std::end(states), stateNames);
    std::copy(std::begin(subStates), std::end(subStates), subStateNames);
}

QString ResumeModeName(quint8 mode)
{
    // The mode is unsigned, so one comparison covers every value outside the table; 3 and above
    // give an empty text.
    return mode < 3 ? resumeModeNames[mode] : QString();
}

void SetResumeModeNames(const QString (&names)[3])
{
    std::copy(std::begin(names), std::end(names), resumeModeNames);
}

// A null result can also mean that there is no category tree at all, which is why SetNode asks
// CategoryTreeExists before it treats an id as unknown.
TMyNode* FindCategoryNode(int id)
{
    TMyNodeList* nodes = MyNodeList();
    return nodes ? nodes->FindNode(id) : nullptr;
}

bool CategoryTreeExists()
{
    return MyNodeList() != nullptr;
}

// Counts days from midnight of 30 December 1899, with the time of day as the fraction: noon on 1
// January 1900 gives 2.5.
double DateTimeToDays(const QDateTime& dateTime)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return epoch.msecsTo(dateTime) / 86400000.0;
}

QDateTime DaysToDateTime(double days)
{
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    // Rounding to the nearest millisecond keeps the inexact fraction of a double from turning a
    // stored time into one a millisecond earlier.
    return epoch.addMSecs(qRound64(days * 86400000.0));
}

// Drops angle brackets, ampersands and control characters and keeps the rest in order, so "a<b>&c"
// becomes "abc".
QString StripServerText(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c != '<' && c != '>' && c != '&' && c.unicode() >= 0x20 && c.unicode() != 0x7F)
            result += c;
    }
    return result;
}

TDownloadFileData::TDownloadFileData(int listPosition, TLogCallback logCallback, bool isInternal,
                                     TProgrammOptions* options, TDownloadFileList* list)
    : List(list), Options(options), Log(std::move(logCallback)), ListPosition(listPosition),
      IsInternal(isInternal)
{
    // Category 1 is the same fallback that SetNode uses; the pointer stays null while no category
    // tree exists.
    Node = FindCategoryNode(1);
    OwnLogCallback = Log.Existing() != nullptr; // made at once only for a callback of its own
}

TDownloadFileData::~TDownloadFileData()
{
    // The timer's callback holds a plain pointer to this record, so the timer has to be gone
    // before the record is. Attachments is tested directly, so destruction does not create it.
    if (Attachments && Attachments->RestartTimer) {
        Attachments->RestartTimer->stop();
        Attachments->RestartTimer.reset();
    }
    RetireEngine();
}

TRecordAttachments::TRecordAttachments() = default;
TRecordAttachments::~TRecordAttachments() = default;

// For reading: a record without attachments answers with one shared empty object, so asking
// allocates nothing. Writers go through Attach(), which creates the record's own object on first
// use.
const TRecordAttachments& TDownloadFileData::Attached() const
{
    static const TRecordAttachments none;
    return Attachments ? *Attachments : none;
}

TRecordAttachments& TDownloadFileData::Attach()
{
    if (!Attachments)
        Attachments = std::make_unique<TRecordAttachments>();
    return *Attachments;
}

void TDownloadFileData::SetModifiedInList()
{
    if (List)
        List->SetModified();
}

// ---- reading ----

QString TDownloadFileData::GetDisplayName()
{
    if (!SaveAs.isEmpty())
        return SaveAs;
    if (!ServerFileName.isEmpty())
        return ServerFileName;
    if (!HasLink())
        return {};
    // This getter can change the record: when the link holds no file name either, "unknown" is
    // stored as the server's name, and GetTargetPath will use it from then on.
    if (URLFileName.isEmpty())
        ServerFileName = "unknown";
    return URLFileName.isEmpty() ? ServerFileName : URLFileName;
}

QString TDownloadFileData::GetCurrentURL() const
{
    // While an engine exists, its link takes precedence over the record's.
    if (Engine)
        return Engine->CurrentURL();
    return HasLink() ? Link().URL : QString();
}

// The stored URL normally has its login removed by SetURL, so the login is put back here from the
// record's own fields. Code that needs to connect takes this link rather than the bare URL text.
TURL TDownloadFileData::Link() const
{
    TURL link(URL);
    link.User = User;
    link.Password = Password;
    link.UseLogin = UseLogin >= 1;
    link.FileName = URLFileName;
    return link;
}

// Despite its name this also stores: a new server name is cleaned and kept in ServerFileName. With
// SaveAs "a.zip" and the new name "b.zip", the path ends in "a.zip" as long as alsoSaveAs is
// false; with true, SaveAs becomes "b.zip" and so does the end of the path. An empty SaveAs is
// left empty either way.
QString TDownloadFileData::GetTargetPath(const QString& newServerName, bool alsoSaveAs)
{
    const QString urlName = URLFileName;
    if (!newServerName.isEmpty())
        ServerFileName = CleanFileName(StripServerText(newServerName));
    if (alsoSaveAs && !SaveAs.isEmpty())
        SaveAs = newServerName.isEmpty() ? urlName : ServerFileName;
    // Folder and name are simply joined, so SaveDir must already end in its separator;
    // ApplySaveDir sees to that.
    if (!SaveAs.isEmpty())
        return SaveDir + SaveAs;
    return SaveDir + (ServerFileName.isEmpty() ? urlName : ServerFileName);
}

bool TDownloadFileData::IsMp3()
{
    return GetDisplayName().toLower().endsWith(".mp3");
}

QString TDownloadFileData::Scheme() const
{
    // LinkScheme is the index, so the entries must keep the order of that enumeration; its first
    // two values have no scheme text.
    static const QString names[] = {QString(), QString(), QStringLiteral("ftp"), QStringLiteral("http"),
                                    QStringLiteral("https")};
    return names[LinkScheme];
}

bool TDownloadFileData::MirrorsFlag() const
{
    // A mirror in use is exactly what the last mirror lookup returned: NextMirror marks its answer in use,
    // and an exhausted list leaves none in use.
    return Mirrors && Mirrors->CurrentItem() != nullptr;
}

void TDownloadFileData::SetServerValues(const QString& contentType, const QString& lastModified)
{
    ContentType = StripServerText(contentType);
    LastModified = StripServerText(lastModified);
}

// ---- changing the record ----

void TDownloadFileData::SetURL(const QString& text)
{
    // The record's login reaches the parsed link in Link(), so an unchanged text changes nothing here.
    if (text.isEmpty() || (text == URL && HasLink()))
        return;
    TURL parsed(text);
    URL = text;
    // The list file and the logs get the link without its password; the login goes where the record's
    // own is kept (scrambled in the list file).
    if (parsed.Valid && parsed.UseLogin) {
        // A login already on the record wins; the one in the link is then dropped along with the
        // rest of its login part.
        if (UseLogin < 1 || User.isEmpty()) {
            User = parsed.User;
            Password = parsed.Password;
            UseLogin = kLoginSetByUser;
        }
        URL = LinkWithoutLogin(text);
        // Parsed again, so that the file name and scheme below come from the text that is actually
        // stored.
        parsed = TURL(URL);
    }
    URLFileName = parsed.FileName;
    LinkScheme = parsed.Protocol == u"ftp"     ? lsFTP
                 : parsed.Protocol == u"http"  ? lsHTTP
                 : parsed.Protocol == u"https" ? lsHTTPS
                                               : lsUnknown;
}

void TDownloadFileData::AssignTargetPath(const QString& name)
{
    // The path is fixed once; later calls change nothing until someone clears TargetPath, as
    // ChangeURL does when there is no part file to continue.
    if (!TargetPath.isEmpty())
        return;
    // A name handed in is cleaned and taken as it is, while a name derived from the record also
    // goes through the clash check.
    if (!name.isEmpty()) {
        TargetPath = RemoveInvalidFileNameChars(SaveDir + CleanFileName(StripServerText(name)));
    } else {
        TargetPath = RemoveInvalidFileNameChars(GetTargetPath());
        ResolveTargetClash(false, true);
    }
    // The engine writes its part file beside the final name, whichever way the name was fixed.
    if (Engine)
        Engine->SetPartFileName(TargetPath + ".KVF");
    if (ProgressWindow())
        ProgressWindow()->SetTargetPath(TargetPath);
    SetModifiedInList();
}

void TDownloadFileData::SetSaveAs(const QString& name)
{
    SaveAs = name;
    if (ProgressWindow())
        ProgressWindow()->SetTitleText(GetDisplayName());
    RefreshRow();
}

void TDownloadFileData::SetSize(qint64 size)
{
    if (size == Size)
        return;
    Size = size;
    SetModifiedInList();
    UpdateProgressForm();
    RefreshRow();
}

void TDownloadFileData::SetResumeMode(quint8 mode)
{
    ResumeMode = mode;
    if (ProgressWindow())
        ProgressWindow()->SetResumeSupport(mode);
}

void TDownloadFileData::SetProgress(int speed, double timeLeft, qint64 downloaded, qint64 size)
{
    Speed = speed;
    TimeLeft = timeLeft;
    DownloadedSize = downloaded;
    Size = size;
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    // A batch of changes shows the total once, when it ends.
    if (List && List->BatchDepth == 0)
        mainWindow->SetTotalSpeedFigure(List->GetTotalSpeed());
    // Values are stored on every call, but the windows are redrawn at most once per timer tick. Of
    // three reports within one tick only the first is drawn; the figures of the others show with
    // the next redraw.
    const int tick = mainWindow->TimerSeconds();
    if (tick == LastTick)
        return;
    LastTick = tick;
    UpdateProgressForm();
    RefreshRow();
    mainWindow->RepaintSectionsIfSelected(*this);
}

void TDownloadFileData::ResetSpeed()
{
    Speed = 0;
    LimiterSpeed = 0;
    TimeLeft = 0;
    // Going through SetProgress also renews the total speed figure. The row may stay undrawn if
    // this tick was already used, so SetState refreshes it separately.
    SetProgress(0, 0, DownloadedSize, Size);
}

void TDownloadFileData::AddDownloadTime(int seconds)
{
    DownloadTime += seconds;
    if (ProgressWindow())
        ProgressWindow()->SetDownloadTime(DownloadTime);
    RefreshRow();
}

void TDownloadFileData::AddLogLine(int worker, TLogKind kind, const QString& text)
{
    Log->Add(worker, kind, text);
}

// An existing comment is kept; the text only fills a gap.
void TDownloadFileData::SetCommentIfEmpty(const QString& text)
{
    if (!Comment.isEmpty())
        return;
    Comment = text;
    RefreshRow();
    UpdateProgressForm();
}

void TDownloadFileData::SetNode(int nodeID)
{
    TMyNode* node = FindCategoryNode(nodeID);
    // An unknown id falls back to category 1 only if a tree exists. Without a tree the id is kept
    // and Node stays null, so the record does not lose its category.
    if (!node && CategoryTreeExists()) {
        nodeID = 1;
        node = FindCategoryNode(1);
    }
    NodeID = nodeID;
    Node = node;
}

void TDownloadFileData::MarkAsNew()
{
    MarkNewOnData = false;
    Date = DateTimeToDays(QDateTime::currentDateTime());
    if (!List)
        return;
    List->MoveToNewEnd(ID);
    List->SetModified();
}

void TDownloadFileData::SetLogin(const QString& user, const QString& password, bool storeForSite)
{
    TSitePasswordList* sites = SitePasswordList();
    // The order of the conditions matters: AddSite runs only when storing was asked for and there
    // are a user, a site list and a link. If it reports 1, the record's own login stays untouched;
    // otherwise the login is kept on the record.
    const bool storedForSite = storeForSite && !user.isEmpty() && sites && HasLink() &&
                               sites->AddSite(Link().Host, user, password, "", 0, 0, 1, 0) == 1;
    if (!storedForSite) {
        User = user;
        Password = password;
        UseLogin = user.isEmpty() ? 0 : kLoginSetByUser;
        SetModifiedInList();
    }
    // An ordinary download returns to the queue with its new login, while one started from the
    // explorer starts its engine directly.
    if (!StartedFromExplorer) {
        Enqueue();
        return;
    }
    // The login may come while the refused connection is still closing: a stopping engine cannot start
    // again, so a fresh one takes over.
    if (Engine && (State == dsErroring || State == dsPausing))
        RetireEngine();
    StartEngine();
    // Engine is tested again because StartEngine need not leave one behind. The folder being
    // served is marked as being listed again, since its listing is repeated with the new login.
    if (TExplorerJob* job = Engine ? Engine->ExplorerItemServed() : nullptr; job && job->Folder)
        job->Folder->State = flBeingListed;
}

// An empty argument keeps the present folder. The trailing separator is added even when the folder
// did not change, because GetTargetPath appends the name directly.
void TDownloadFileData::ApplySaveDir(const QString& saveDir)
{
    if (!saveDir.isEmpty() && saveDir != SaveDir)
        SaveDir = saveDir;
    if (!SaveDir.isEmpty())
        SaveDir = IncludeBackslash(SaveDir);
}

void TDownloadFileData::ApplyMirrorText(const QString& text, bool emptyFrees)
{
    // An empty text has two meanings: from the properties it removes the mirrors, from the add
    // parameters it leaves them alone.
    if (text.isEmpty()) {
        if (emptyFrees)
            Mirrors.reset();
        return;
    }
    if (!Mirrors) {
        Mirrors = std::make_unique<TMirrors>();
        Mirrors->SetText(text, false);
    } else if (Mirrors->GetText() != text) {
        // Reached only for a different text, so applying the same mirrors again does not disturb
        // the list in use.
        Mirrors->SetText(text, true);
    }
}

void TDownloadFileData::ApplyURLChange(const QString& url)
{
    // While a temporary link is in use, PendingURL holds the link to go back to. Entering that
    // link again therefore counts as unchanged and restarts nothing, though SetURL still makes it
    // the record's link.
    const QString current = Attached().PendingURL.isEmpty() ? URL : Attached().PendingURL;
    if (State == dsDownloading && !url.isEmpty() && url != current)
        ChangeURL(url);
    else
        SetURL(url);
}

void TDownloadFileData::ApplyCategory(int categoryID)
{
    // Zero or a negative id means no choice. Only a real change of category refills the whole list
    // view; otherwise the row is enough.
    if (categoryID <= 0 || categoryID == NodeID) {
        RefreshRow();
        return;
    }
    SetNode(categoryID);
    EngineMainWindowServices()->FillDownloadListView();
}

// Takes over a complete set of edited values: an empty description, save name or mirror text
// clears the old one, whereas an empty folder, referer, cookie text or link leaves it as it was.
void TDownloadFileData::ApplyProperties(const QString& url, const QString& saveDir,
                                        const QString& description, const QString& saveAs, bool useLogin,
                                        const QString& user, const QString& password, int maxSections,
                                        int categoryID, const QString& referer, const QString& mirrorText,
                                        quint8 priority, int proxyID, quint8 ftpSSLType,
                                        const QString& extraCookies, int portalMark)
{
    ApplySaveDir(saveDir);
    if (description != Comment) {
        Comment = description;
        UpdateDescriptionFiles(*this);
    }
    if (!referer.isEmpty())
        Referer = referer;
    bool renamed = saveAs != SaveAs;
    SaveAs = saveAs;
    if (useLogin)
        UseLogin = kLoginSetByUser;
    else if (UseLogin == kLoginSetByUser)
        UseLogin = 0;
    User = user;
    Password = password;
    MaxSections = maxSections;
    if (Engine)
        Engine->SettingsChanged();
    Priority = priority;
    ProxyID = proxyID;
    FTPSSLType = ftpSSLType;
    if (!extraCookies.isEmpty())
        ExtraCookies = extraCookies;
    // A mark of 2 is taken every time, 0 unless stodt is already 1, and -1 only when the link is
    // still GroupPropertiesURL. Any other value leaves stodt as it is.
    if (portalMark == 2 || (portalMark == 0 && stodt != 1) || (portalMark == -1 && url == GroupPropertiesURL))
        stodt = portalMark;
    const QString oldURL = URL;
    ApplyURLChange(url);
    renamed = renamed || URL != oldURL;
    ApplyMirrorText(mirrorText, true);
    ApplyCategory(categoryID);
    UpdateProgressForm();
    SetModifiedInList();
    // Checked last, when folder, name and link all have their new values, since the target path
    // depends on each of them.
    if (renamed && !IsInternal)
        ResolveTargetClash(true, false);
}

// Here an empty or zero value mostly means "not given" and keeps what the record has, unlike in
// ApplyProperties.
void TDownloadFileData::ApplyAddParameters(const QString& url, const QString& saveDir,
                                           const QString& description, const QString& saveAs, int maxSections,
                                           int categoryID, const QString& referer, const QString& mirrorText,
                                           const QString& extraCookies)
{
    ApplySaveDir(saveDir);
    if (!description.isEmpty())
        Comment = description;
    if (!referer.isEmpty())
        Referer = referer;
    bool renamed = false;
    // The text "_EMPTY_" stands for a save name that was not given, which leaves a truly empty one
    // free to clear SaveAs.
    if (saveAs != "_EMPTY_" && saveAs != SaveAs) {
        SaveAs = saveAs;
        renamed = true;
    }
    if (maxSections > 0)
        MaxSections = maxSections;
    if (Engine)
        Engine->SettingsChanged();
    if (!extraCookies.isEmpty())
        ExtraCookies = extraCookies;
    if (!url.isEmpty() && url != URL) {
        renamed = true;
        ApplyURLChange(url);
    }
    ApplyMirrorText(mirrorText, false);
    ApplyCategory(categoryID);
    UpdateProgressForm();
    SetModifiedInList();
    if (renamed && !IsInternal)
        ResolveTargetClash(true, false);
}

// ---- windows ----

void TDownloadFileData::ShowProgressForm(bool toggle)
{
    if (!ProgressWindow()) {
        IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
        // Read before the new window is created, so the placement refers to the window that was in
        // front until now.
        const std::optional<QRect> front = mainWindow->FrontProgressWindowRect();
        Attach().ProgressForm = mainWindow->CreateProgressWindow(*this);
        // The main window may supply no progress window, and then there is nothing to place or
        // show.
        if (!ProgressWindow())
            return;
        if (List)
            List->NoteEngineOrWindow();
        ProgressWindow()->MoveTo(PlaceProgressWindow(ProgressWindow()->FrameSize(), front,
                                                     mainWindow->MainWindowRect(), mainWindow->ScreenRect()));
    }
    if (toggle && ProgressWindow()->IsVisible()) {
        ProgressWindow()->Close();
        return;
    }
    UpdateProgressForm();
    ProgressWindow()->Show();
}

void TDownloadFileData::UpdateProgressForm()
{
    if (ProgressWindow())
        ProgressWindow()->UpdateAll(*this);
}

void TDownloadFileData::RefreshURL()
{
    // A hidden window is skipped without harm, because ShowProgressForm updates everything before
    // showing it again.
    if (ProgressWindow() && ProgressWindow()->IsVisible())
        ProgressWindow()->SetURL(GetCurrentURL());
    RefreshRow();
}

void TDownloadFileData::RefreshFileName()
{
    if (ProgressWindow() && ProgressWindow()->IsVisible()) {
        ProgressWindow()->SetTitleText(GetDisplayName());
        ProgressWindow()->SetTargetPath(TargetPath);
    }
    RefreshRow();
}

void TDownloadFileData::CloseProgressForm()
{
    if (ProgressWindow() && ProgressWindow()->IsVisible())
        ProgressWindow()->Close();
}

void TDownloadFileData::FreeHiddenProgressForm()
{
    // A window is freed only when it is both hidden and idle; the next ShowProgressForm creates a
    // new one.
    if (ProgressWindow() && !ProgressWindow()->IsVisible() && ProgressWindow()->IsIdle())
        Attach().ProgressForm.reset();
}

void TDownloadFileData::ShowBalloonHint(int kind, const QString& message)
{
    if (!IsInternal)
        EngineMainWindowServices()->ShowBalloonHint(ID, kind, message);
}

void TDownloadFileData::RefreshRow()
{
    EngineMainWindowServices()->UpdateDownloadListItem(ID);
}

void TDownloadFileData::ShowCompleteDialog(const QString& name, const QString& path, qint64 size,
                                           const QString& url)
{
    // The dialog is created on first use and kept with the record. It is tested again afterwards
    // because the main window may supply none; the login dialog below works the same way.
    if (!Attached().CompleteDialog)
        Attach().CompleteDialog = EngineMainWindowServices()->CreateCompleteDialog();
    if (Attached().CompleteDialog)
        Attached().CompleteDialog->ShowForDownload(*this, name, size, path, url);
}

void TDownloadFileData::ShowLoginDialog(const QString& message)
{
    if (!Attached().LoginDialog)
        Attach().LoginDialog = EngineMainWindowServices()->CreateLoginDialog(OwnLogCallback);
    if (Attached().LoginDialog)
        Attached().LoginDialog->ShowForDownload(*this, message);
}

int TDownloadFileData::ShowPropertiesDialog()
{
    return EngineMainWindowServices()->ShowPropertiesDialog(*this, QString());
}

void TDownloadFileData::ApplyLanguage()
{
    if (Attached().CompleteDialog)
        Attached().CompleteDialog->ApplyLanguageTexts();
    if (Attached().LoginDialog)
        Attached().LoginDialog->ApplyLanguageTexts();
    if (ProgressWindow()) {
        ProgressWindow()->ApplyLanguageTexts();
        // The window's values include translated texts such as the state, so they are written
        // again after its labels.
        UpdateProgressForm();
    }
}

void TDownloadFileData::ApplySkin()
{
    if (Attached().LoginDialog)
        Attached().LoginDialog->ApplySkin();
    if (ProgressWindow())
        ProgressWindow()->ApplySkin();
}

// ---- state ----

void TDownloadFileData::ShowStateInProgressForm(int section)
{
    if (!ProgressWindow() || !ProgressWindow()->IsVisible())
        return;
    QString text = StateName(State);
    if (State == dsDownloading) {
        text = SubStateName(SubState);
        // Up to the receiving stage the text names the section at work. Sections count from 0 and
        // are shown from 1, so section 2 appears as number 3.
        if (SubState < ssReceiving)
            text += QString(" \u2116") + QString::number(section + 1);
    }
    ProgressWindow()->SetStateText(State, text);
}

void TDownloadFileData::FanOutStopped()
{
    // Only completion clears the schedule mark; a paused or failed download keeps it.
    if (State == dsComplete)
        Sheduled = 0;
    ResetSpeed();
    if (List && List->QueueGate == 1)
        List->StartNext(false);
    if (IsInternal)
        EngineMainWindowServices()->HideUpdateWindowIfVisible();
}

void TDownloadFileData::SetState(TDownloadState newState, TDownloadSubState newSubState, int section)
{
    // A download with a ResolvedURL cannot become complete: the request is dropped before the
    // state or anything else changes.
    if (newState == dsComplete && !Attached().ResolvedURL.isEmpty())
        return;
    IEngineMainWindowServices* mainWindow = EngineMainWindowServices();
    // The state is set before anything can fail, so a failing fan-out never loses the change itself.
    try {
        // Tests the state before the change, so it has to stand above the assignment. A record
        // that was already complete keeps its unread mark.
        if (NotRead && State != dsComplete)
            NotRead = false;
        const TDownloadState oldState = State;
        State = newState;
        SubState = newSubState;
        // Must come before FanOutStopped and StartNext below, so that the queue does not decide on
        // counts from before this change.
        if (List)
            List->InvalidateCounters();
        ShowStateInProgressForm(section);
        if (State != oldState)
            SetModifiedInList();
        if (List && State == dsPaused)
            List->AnyStarted = false;
        if (List && State == dsDownloading)
            List->AnyStarted = true;
        if (List && State == dsDownloading && SubState == ssReceiving)
            mainWindow->RunPendingUpdateCheck();
        if (State == dsPausing)
            ResetSpeed();
        if (State == dsErroring && !IsInternal) {
            mainWindow->QueueSound(3);
            // The balloon is left out for a record with its own log callback, but the sound is
            // still queued.
            if (Options && Options->BaloonTrayDownloadError && !OwnLogCallback)
                mainWindow->ShowTrayBalloon("Kelvane", InterfaceText(7, 20054) + ": " + GetDisplayName(), 3,
                                            10);
        }
        if (IsStopped(State))
            FanOutStopped();
        // With a main window the queue run is only requested; without one nobody would carry out
        // the request, so the queue is advanced right here.
        if (State == dsWaiting && List && List->ProbePending) {
            if (mainWindow->Exists())
                mainWindow->RequestQueueRun();
            else
                List->StartNext(false);
        }
        if (State != dsDownloading) {
            if (!Attached().PendingURL.isEmpty()) {
                // Leaving the download state ends a temporary link: the remembered one becomes the
                // record's URL again. SetURL has to run before the clearing, since PendingURL is
                // the text it reads.
                SetURL(Attached().PendingURL);
                Attach().PendingURL.clear();
            }
            MirrorSwitched = false;
        }
        RefreshRow();
        if (State != oldState) {
            mainWindow->RequestListRefresh();
            // Plugins receive the id and the numeric state, such as "17 4", so the numbering of
            // TDownloadState is part of what they depend on. A mere sub-state change sends
            // nothing.
            mainWindow->BroadcastPluginEvent("kv_download_state", QString("%1 %2").arg(ID).arg(int(State)));
        }
        mainWindow->RepaintSectionsIfSelected(*this);
    } catch (...) {
        // The exception ends here: the caller sees no failure, the new state stays, and the steps
        // after the failing one are skipped.
        ReportCaughtException(Log.get(), "the state change");
    }
}

// ---- queue and control ----

void TDownloadFileData::Enqueue()
{
    // When the clash check returns true, the download is not queued.
    if (ResolveTargetClash(true, false))
        return;
    if (Engine)
        Engine->SetState(dsWaiting);
    else
        SetState(dsWaiting, ssConnecting, 0);
    if (List)
        List->StartNext(false);
}

void TDownloadFileData::StartNow()
{
    if (ResolveTargetClash(true, false))
        return;
    // Passes over the queue's order but not the limit on active downloads. A record without a
    // list, or one already running, stopping or complete, is left alone.
    const bool startable = State == dsPaused || State == dsError || State == dsWaiting;
    if (startable && List && List->GetActiveCount() < kMaxActiveForStartNow)
        StartEngine();
}

void TDownloadFileData::Pause(bool backToQueue)
{
    // An engine decides itself how to stop and whether to go back to the queue. Without one,
    // backToQueue has no effect.
    if (Engine) {
        Engine->Pause(backToQueue);
        return;
    }
    if (!PendingFileName.isEmpty()) {
        // Path and size must be in place before the state changes, because completion already
        // shows and passes on these values.
        TakePendingFile();
        SetState(dsComplete);
    } else {
        SetState(dsPaused);
    }
}

void TDownloadFileData::TakePendingFile()
{
    TargetPath = PendingFileName;
    PendingFileName.clear();
    const QFileInfo file(TargetPath);
    // If the file is missing, the path is still taken over and the old size figures remain.
    if (file.isFile())
        SetProgress(0, 0, file.size(), file.size());
    SetModifiedInList();
}

void TDownloadFileData::StartOrPause()
{
    // A download that is pausing, failing or complete matches neither branch, so the command does
    // nothing then.
    if (State == dsDownloading || State == dsWaiting)
        Pause(false);
    else if (State == dsPaused || State == dsError)
        Enqueue();
}

void TDownloadFileData::ChangeURLDelayed(const QString& url)
{
    // A copy: the mirror restart names the way back by this record's own PendingURL, which is cleared here.
    const QString newURL = url;
    // PendingURL keeps the first link through several changes. From A to B it holds A, from B to C
    // it still holds A, and going back to A clears it, as there is nothing left to restore.
    if (newURL == Attached().PendingURL)
        Attach().PendingURL.clear();
    else if (Attached().PendingURL.isEmpty())
        Attach().PendingURL = URL;
    SetURL(newURL);
    if (!Attached().RestartTimer) {
        Attach().RestartTimer = std::make_unique<QTimer>();
        Attached().RestartTimer->setSingleShot(true);
        QObject::connect(Attached().RestartTimer.get(), &QTimer::timeout, [this] { RestartTimerTimer(); });
    }
    Attached().RestartTimer->setInterval(500);
    // Starting a running timer begins its wait again, so changes less than 500 ms apart lead to a
    // single restart with the last link.
    Attached().RestartTimer->start();
}

void TDownloadFileData::RestartTimerTimer()
{
    if (Attached().RestartTimer)
        Attached().RestartTimer->stop();
    // The old engine is given up first so that StartEngine works with a new one, which may serve
    // another scheme.
    RetireEngine();
    StartEngine();
}

void TDownloadFileData::RetireEngine()
{
    if (!Engine)
        return;
    // A retired engine may outlive this record and its explorer job.
    Engine->SetExplorerItem(nullptr);
    Engine->Detach();
    RetireDownloadEngine(std::move(Engine));
}

// The record holds the only shared owner, so the weak pointer expires when the record is
// destroyed. The token is made on first request, and its value 0 carries no meaning.
std::weak_ptr<const int> TDownloadFileData::LifeToken() const
{
    if (!Life)
        Life = std::make_shared<const int>(0);
    return Life;
}

TRecordWatch::TRecordWatch(const TDownloadFileData& record)
    : Life(record.LifeToken()), Record(const_cast<TDownloadFileData*>(&record)), List(record.List),
      ID(record.ID), State(record.State)
{
}

TDownloadFileData* TRecordWatch::Get() const
{
    // The life check must come first, since Record may point to freed memory once the token has
    // expired. A living record still counts as gone if it moved to another list or its list no
    // longer finds it under this id.
    if (Life.expired() || Record->List != List || (List && List->FindByID(ID) != Record))
        return nullptr;
    return Record;
}

// Stricter than Get(): the record must also be in the state it had when the watch was made. A
// change of sub-state alone does not matter.
bool TRecordWatch::Holds() const
{
    const TDownloadFileData* record = Get();
    return record && record->State == State;
}

void TDownloadFileData::ChangeURL(const QString& newURL)
{
    const TURL parsed(newURL);
    // Buffered data is flushed before the engine is pointed at another link or replaced.
    if (Engine)
        Engine->FlushBuffers();
    // An engine is kept only when the scheme stays the same. From http to ftp, or without an
    // engine, the change goes through the delayed restart.
    if (!Engine || parsed.Protocol != Scheme()) {
        ChangeURLDelayed(newURL);
    } else {
        SetURL(newURL);
        QString target = TargetPath;
        // With a part file on disk the target stays, so the transfer continues in it under the new
        // link. Without one the old path is dropped and a name is derived from the new link.
        if (target.isEmpty() || !QFile::exists(target + ".KVF")) {
            if (!TargetPath.isEmpty()) {
                TargetPath.clear();
                SetModifiedInList();
            }
            target = GetTargetPath();
        }
        Engine->SetURLAndTarget(Link(), Attached().RunProxy.get(), target, Size, LastModified, PostData,
                                AllFromFolder);
        Engine->RestartSections(0);
    }
    // This change is meant to last, so the way back that ChangeURLDelayed may have noted is
    // removed; otherwise SetState would restore the old link when the download stops.
    if (Attachments)
        Attachments->PendingURL.clear();
}

void TDownloadFileData::EnableQueue(bool open)
{
    if (List)
        List->EnableQueue(open);
}

QString LinkWithoutLogin(const QString& text)
{
    const TURL parsed(text);
    if (!parsed.Valid || !parsed.UseLogin)
        return text;
    // The login ends at the first "@" behind the scheme, as the link's parser reads it.
    const QString link = TrimControlChars(text);
    const qsizetype scheme = link.indexOf(QLatin1String("://"));
    const qsizetype from = scheme < 0 ? 0 : scheme + 3;
    const qsizetype at = link.indexOf(QLatin1Char('@'), from);
    return at < 0 ? text : link.left(from) + link.mid(at + 1);
}
