// The main window's portal services: the report of finished downloads, the news check and the FLV player
// page, with the decision how a finished file is opened.
#include "mainwindow/MainF.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/PortalSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/portal/FlvPlayerPage.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalNews.h"
#include "mainwindow/portal/PortalReport.h"
#include "mainwindow/tree/CategoryTree.h"
#include "platform/Shell.h"

namespace {

// The tree node whose count SetNewsCount updates.
constexpr int NewsNodeID = 70006;
// Counts fetches begun without a result. ProcessDownloadedNews sets the counter back to 0.
constexpr int MaxNewsAttempts = 5;
const QString NewsDescription = QStringLiteral("XML file with last news");
// FetchNews removes and downloads the file under this name and ProcessDownloadedNews reads it, so
// the two must agree.
const QString NewsFileName = QStringLiteral("lastnews.xml");

} // namespace

// ---------------------------------------------------------------------------------------------- report

bool TMainForm::IsIgnoredForPortalReport(const QString& host) const
{
    return Reporter && Reporter->IsIgnored(host);
}

// Only notes the ID; the sending is left to SendStatisticsStep.
void TMainForm::QueueDownloadReport(int downloadID)
{
    if (Reporter)
        Reporter->Queue(downloadID);
}

void TMainForm::SendStatisticsStep()
{
    // The host is read only when there is something to send: the store is a file.
    if (Reporter && !Reporter->QueuedIDs().isEmpty())
        Reporter->Step(List, PortalSite::Host());
}

// ------------------------------------------------------------------------------------------------ news

void TMainForm::CheckNews()
{
    if (!OptionsObject || !OptionsObject->UseLastNews)
        return;
    const int T = TimerTag;
    // Passes at ticks 1799, 3599 and so on, and while data is arriving also once in 60 ticks, at
    // 31, 91 and 151.
    if (T % 1800 != 1799 && !(T % 60 == 31 && CurrentTotalSpeed > 0))
        return;
    if (NewsFetchAttempts < MaxNewsAttempts) {
        // Dates are counted in days, and 60/1440 turns the period from hours into days: a period
        // of 12 makes the next check due 0.5 days after the last.
        const double due = OptionsObject->LastNewsDateTime + OptionsObject->LastNewsPeriod * 60.0 / 1440.0;
        if (DateTimeToDays(Now()) > due && IsConnectionReady() &&
            SettingsStore->ReadSetting(QStringLiteral("atinmb")) == QLatin1String("1")) {
            // Counted before the fetch, so an attempt that never reaches ProcessDownloadedNews is
            // still counted.
            ++NewsFetchAttempts;
            FetchNews(true);
        }
    } else {
        // After five attempts without a result the check is entered as done now, so the next one
        // waits a full period.
        OptionsObject->LastNewsDateTime = DateTimeToDays(Now());
        SaveOptionsPending = true;
        NewsFetchAttempts = 0;
    }
}

void TMainForm::FetchNews(bool silent)
{
    SilentCheck = silent;
    // The former record is destroyed before its file is removed and a new download to the same
    // name begins.
    NewsRecord.reset();
    if (!OptionsObject)
        return;
    NewsRecord = std::make_unique<TDownloadFileData>(-1, TLogCallback(), true, OptionsObject, nullptr);
    NewsRecord->ID = -1;
    // An old file left here could be read as fresh news if the new download brought nothing.
    QFile::remove(FolderPaths.Temp + NewsFileName);
    const QString url =
        PortalNewsURL(PortalSite::Root(), SettingsStore->ReadSetting(QStringLiteral("lastnewsid")));
    NewsRecord->ApplyProperties(url, FolderPaths.Temp, NewsDescription, NewsFileName, false, QString(),
                                QString(), 0, 1, QString(), QString(), 0, 0, 0, QString(), 0);
    NewsRecord->Start();
}

void TMainForm::EvaluateNews(TDownloadFileData& record)
{
    // The news record is recognised by its address in memory, so other finished downloads passed
    // in here are ignored.
    if (&record == NewsRecord.get())
        ProcessDownloadedNews();
}

void TMainForm::ProcessDownloadedNews()
{
    if (!OptionsObject)
        return;
    // Entered before the file is opened: an unreadable file or one without headlines also ends
    // this check until the next period.
    OptionsObject->LastNewsDateTime = DateTimeToDays(Now());
    SaveOptionsPending = true;
    NewsFetchAttempts = 0;
    QFile file(FolderPaths.Temp + NewsFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const TPortalNews news = ReadPortalNews(QString::fromUtf8(file.readAll()));
    // The stored ID goes into the next request's address. An answer without a valid ID leaves the
    // old one in place.
    if (news.NewestID > 0)
        SettingsStore->WriteSetting(QStringLiteral("lastnewsid"), QString::number(news.NewestID));
    if (news.Headlines.isEmpty())
        return;
    const QString lines = news.Headlines.join(QLatin1String("\r\n"));
    // Keeps the headlines beyond this run: CreatePortalServices reads the file back for the hint
    // text at the next start.
    QFile text(FolderPaths.Temp + "lastnews.txt");
    if (text.open(QIODevice::WriteOnly | QIODevice::Truncate))
        text.write((lines + "\r\n").toUtf8());
    NewsHintText = lines.trimmed();
    // The new batch replaces the former count and is not added to it.
    SetNewsCount(int(news.Headlines.size()));
    if (OptionsObject->BaloonTrayLastNews && Balloons) {
        int seconds = 0;
        const QString balloon = PortalNewsBalloonText(news.Headlines, seconds);
        Balloons->ShowText(balloon, seconds, true);
    }
}

// Keeps the stored setting, the member, the tree node and the visible captions in step, so the
// count should be changed only through here. The node and the tree may still be missing.
void TMainForm::SetNewsCount(int count)
{
    SettingsStore->WriteSetting(QStringLiteral("lastnewscount"), QString::number(count));
    UnreadNewsCount = count;
    if (TMyNode* node = NodeList ? NodeList->FindNode(NewsNodeID) : nullptr)
        node->Count = count;
    if (TreeView)
        TreeView->RefreshCategoryCaptions();
}

// ------------------------------------------------------------------------------------- FLV player page

bool TMainForm::ShowFlvPage(const QString& path, const QString& title, int height, int width)
{
    QFile source(FolderPaths.Program + "playflv.html");
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // This method takes height before width, FillFlvPlayerPage width before height; swapped
    // numbers would compile unnoticed.
    const QString page = FillFlvPlayerPage(QString::fromUtf8(source.readAll()), FolderPaths.Program, path,
                                           title, width, height);
    const QString target = FolderPaths.Temp + "playflv.html";
    QFile filled(target);
    if (!filled.open(QIODevice::WriteOnly | QIODevice::Truncate) || filled.write(page.toUtf8()) < 0)
        return false;
    // Closing writes out buffered data, so the browser started next finds the whole page.
    filled.close();
    return QFileInfo::exists(target) && ShellOpenFile(this, target);
}

bool TMainForm::PlayFlvFile(const QString& path, const QString& sourceURL)
{
    const QSize size = FlvPlayerSize(sourceURL);
    return ShowFlvPage(path, QFileInfo(path).fileName(), size.height(), size.width());
}

// A path is always opened as a local file, whatever it looks like.
void TMainForm::OpenDownloadedFile(const QString& path, const QString& sourceURL)
{
    const bool video = QFileInfo(path).suffix().compare(QLatin1String("flv"), Qt::CaseInsensitive) == 0;
    // When the player page cannot be written or opened, the video goes on to the launcher like
    // other files.
    if (video && !FlvOwnedByOtherPlayer && PlayFlvFile(path, sourceURL))
        return;
    ShellLauncher()->OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void TMainForm::GetOpenActionCaptions(const QString& path, QString& caption, QString& secondCaption) const
{
    // The spaces make whole words match: " MID " is not found inside " MIDI ", and a file without
    // an extension gives two spaces, which neither list contains.
    const QString extension = ' ' + QFileInfo(path).suffix().toUpper() + ' ';
    int first = 30014, second = 30015;
    if (QStringLiteral(" EXE COM MSI XPI ").contains(extension)) {
        first = 30018;
        second = 30019;
    } else if (QStringLiteral(" MP3 WMA OGG RM MID MIDI WAV AVI FLV MPG MPEG QT WMV MOV VOB ASF 3GP MP4 ")
                   .contains(extension)) {
        first = 30020;
        // Zero means that there is no second caption, and secondCaption becomes empty.
        second = 0;
    }
    caption = InterfaceText(lsOtherForms, first);
    secondCaption = second ? InterfaceText(lsOtherForms, second) : QString();
}

void TMainForm::CreatePortalServices()
{
    Reporter = std::make_unique<TPortalReport>();
    Reporter->LoadUserList(FolderPaths.Data + TPortalReport::UserListFileName);
    // A missing or unreadable setting gives 0, and a negative one is raised to 0.
    UnreadNewsCount = std::max(0, SettingsStore->ReadSetting(QStringLiteral("lastnewscount")).toInt());
    QFile text(FolderPaths.Temp + "lastnews.txt");
    if (text.open(QIODevice::ReadOnly))
        NewsHintText = QString::fromUtf8(text.readAll()).trimmed();
    // The portal pane showing the news page has shown them all.
    if (PortalObject)
        PortalObject->NewsPageShown = [this] {
            // The test saves a settings write and a tree refresh each time the news page loads
            // with nothing unread.
            if (UnreadNewsCount > 0)
                SetNewsCount(0);
        };
}
