#include "dialogs/download/MainHost.h"

#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/download/DownloadWindowsHost.h"
#include "dialogs/download/LoginDialogForm.h"
#include "engine/list/DownloadFileData.h"
#include "peers/FtpPeers.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QUrl>
#include <gtest/gtest.h>

using Peers::TFtpPeer;

namespace {

// The window's side, recorded.
class TRecordingView : public IMainHostView {
public:
    QList<TFileFolder*> Rebuilt;
    QList<TFileFolder*> Removed;
    QStringList Log;
    void RebuildHostTree(TMainHost*, TFileFolder* folder) override { Rebuilt << folder; }
    void FillFileList(TFileFolder*, bool) override {}
    void RepaintTree() override {}
    void LogLineAdded(const TLogList&, const TLogItem& line) override { Log << line.Text; }
    void FolderRemoved(TFileFolder* folder) override { Removed << folder; }
};

QStringList Names(const TFileFolder* folder)
{
    QStringList names;
    for (const auto& child : folder->Children)
        names << child->Name;
    return names;
}

std::unique_ptr<TFileFolder> Entry(const QString& name, int kind, qint64 size = 0, const QDateTime& date = {})
{
    return std::make_unique<TFileFolder>("/" + name, date, size, false, kind, name);
}

class MainHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestEnv::UseHome(Dir.path());
        Options.SetDefaults(false);
        Options.UseErrorIgnoring = false;
        Options.IShowInfoWhenError = false;
        Options.AttemptPause = 0;
        Options.UseFTPPASVMode = true;
        Options.HadAutoSetPasvMode = true;
        SetProgrammOptions(&Options);
    }
    void TearDown() override { SetProgrammOptions(nullptr); }

    // The job's log, shown: the test sees every line.
    TMainHost& Open(const QString& url)
    {
        Host = std::make_unique<TMainHost>(&View, &Options);
        EXPECT_TRUE(Host->SetURL(url));
        Host->GetListJob()->Log->Filter = 0;
        return *Host;
    }
    bool WaitState(const TFileFolder* folder, int state, int timeoutMs = 20000)
    {
        return TestEnv::WaitUntil(
            [&] { return folder->State == state && folder->ListingDone == (state == flListed); }, timeoutMs);
    }
    std::string LogText() const { return View.Log.join('\n').toStdString(); }

    QTemporaryDir Dir;
    TProgrammOptions Options;
    TRecordingView View;
    std::unique_ptr<TMainHost> Host;
};

} // namespace

TEST_F(MainHostTest, TypedPathsMakeTheirNodes)
{
    TMainHost& host = Open("ftp://user:pw@Example.org:2121/pub/file.zip");
    EXPECT_EQ(host.HostName(), "Example.org");
    EXPECT_EQ(host.Port, 2121);
    TFileFolder* pub = host.FindOrAddPath("/pub/file.zip");
    ASSERT_TRUE(pub);
    EXPECT_EQ(pub->Path, "/pub");
    EXPECT_EQ(pub->Kind, fkFolder);
    TFileFolder* file = pub->FindChild("file.zip");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Kind, fkFile);
    EXPECT_EQ(file->State, flListed);
    EXPECT_EQ(file->GetURL(), "ftp://user:pw@Example.org:2121/pub/file.zip");

    TFileFolder* deep = host.FindOrAddPath("/pub/a/b");
    EXPECT_EQ(deep->Path, "/pub/a/b/");
    EXPECT_TRUE(deep->Expanded);
    EXPECT_EQ(pub->FindChild("a")->Path, "/pub/a");
    EXPECT_EQ(host.FindOrAddPath("/pub/a/b"), deep);
    EXPECT_EQ(host.FindOrAddPath(""), host.Root.get());
    EXPECT_EQ(host.FindOrAddPath("/"), host.Root.get());
    EXPECT_EQ(host.Root->Kind, fkRoot);
    EXPECT_EQ(host.Root->GetURL(), "ftp://user:pw@Example.org:2121/");

    EXPECT_FALSE(host.SetURL("not a url"));
    EXPECT_EQ(host.HostName(), "Example.org");
    ASSERT_TRUE(host.SetURL("ftp://Example.org:21/"));
    EXPECT_EQ(host.Root->GetURL(), "ftp://Example.org/"); // no port 21, no "@" without user
}

// A listing merged again keeps the server's order with the parent link first, drops what the server no
// longer reports (with its subtree, told to the window), and turns a former file into an unlisted folder.
TEST_F(MainHostTest, RefreshKeepsServerOrderAndDropsWhatWentAway)
{
    TMainHost& host = Open("ftp://h.example/");
    TFileFolder* root = host.FindOrAddPath("/");
    root->BeginRefresh();
    for (const char* name : {"a.txt", "gone", "b.bin", "c"})
        root->AddOrUpdateChild(
            Entry(name, QString(name).contains('.') || QString(name) == "c" ? fkFile : fkFolder));
    root->EndRefresh();
    TFileFolder* gone = root->FindChild("gone");
    gone->AddOrUpdateChild(Entry("inner", fkFolder));
    TFileFolder* inner = gone->FindChild("inner");

    root->BeginRefresh();
    root->AddOrUpdateChild(Entry("c", fkFolder));
    root->AddOrUpdateChild(Entry("b.bin", fkFile, 7));
    root->AddOrUpdateChild(std::make_unique<TFileFolder>("/", QDateTime(), 0, false, fkParent, ".."));
    root->AddOrUpdateChild(Entry("a.txt", fkFile));
    root->EndRefresh();
    EXPECT_EQ(Names(root), (QStringList{"..", "c", "b.bin", "a.txt"}));
    EXPECT_EQ(root->FindChild("b.bin")->Size, 7);
    EXPECT_EQ(root->FindChild("c")->Kind, fkFolder);
    EXPECT_EQ(root->FindChild("c")->State, flNotListed);
    EXPECT_FALSE(root->FindChild("gone"));
    EXPECT_TRUE(View.Removed.contains(gone) && View.Removed.contains(inner));
}

TEST_F(MainHostTest, SortOrdersAreStrictWithTheParentLinkFirst)
{
    TMainHost& host = Open("ftp://h.example/");
    TFileFolder* root = host.FindOrAddPath("/");
    const QDateTime day(QDate(2024, 5, 1), QTime(10, 0));
    root->AddOrUpdateChild(Entry("b.TXT", fkFile, 10, day));
    root->AddOrUpdateChild(Entry("a.zip", fkFile, 30, day.addSecs(1)));
    root->AddOrUpdateChild(Entry("C.txt", fkFile, 10, day));
    root->AddOrUpdateChild(Entry("B.txt", fkFile, 5, day));
    root->AddOrUpdateChild(std::make_unique<TFileFolder>("/", QDateTime(), 0, false, fkParent, ".."));
    const struct {
        int Index;
        QStringList Order;
    } cases[] = {
        {1, {"..", "a.zip", "B.txt", "b.TXT", "C.txt"}},  {-1, {"..", "C.txt", "b.TXT", "B.txt", "a.zip"}},
        {2, {"..", "B.txt", "b.TXT", "C.txt", "a.zip"}},  {3, {"..", "B.txt", "b.TXT", "C.txt", "a.zip"}},
        {-3, {"..", "a.zip", "C.txt", "b.TXT", "B.txt"}}, {4, {"..", "B.txt", "b.TXT", "C.txt", "a.zip"}},
    };
    for (const auto& c : cases) {
        TMainHost::Sort(root, c.Index);
        EXPECT_EQ(Names(root), c.Order) << c.Index;
        EXPECT_EQ(root->SortedBy, c.Index);
    }
}

TEST_F(MainHostTest, QueueTakesEachFolderOnceAndNeverOneBeingListed)
{
    TMainHost& host = Open("ftp://127.0.0.1:1/"); // nothing listens: the job only has to start
    TFileFolder* a = host.FindOrAddPath("/a/");
    TFileFolder* b = host.FindOrAddPath("/b/");
    host.CurrentFolder = a;
    a->State = flBeingListed; // a listing runs: the queue waits
    EXPECT_TRUE(host.QueueFolder(b, false));
    EXPECT_TRUE(host.QueueFolder(b, true));
    EXPECT_EQ(host.Queue.size(), 1);
    EXPECT_FALSE(host.QueueFolder(a, true));
    b->State = flListed;
    host.Queue.clear();
    EXPECT_FALSE(host.QueueFolder(b, false));
    EXPECT_TRUE(host.QueueFolder(b, true));

    // Open-all-subfolders: offered while a folder has unlisted subfolders, not for files or failures.
    TFileFolder* root = host.Root.get();
    root->State = flListed;
    EXPECT_FALSE(TMainHost::CanOpenSubfolders(root)) << "its subfolders are listed or being listed";
    host.FindOrAddPath("/c/");
    EXPECT_TRUE(TMainHost::CanOpenSubfolders(root));
    root->AddOrUpdateChild(Entry("f.txt", fkFile));
    EXPECT_FALSE(TMainHost::CanOpenSubfolders(root->FindChild("f.txt")));
    a->State = flFailed;
    EXPECT_FALSE(TMainHost::CanOpenSubfolders(a));
    host.Stop();
    EXPECT_TRUE(host.Queue.isEmpty());
}

// Against a real server on a port other than 21: the site opens at a typed file's folder with the file
// listed, a subfolder is listed when asked over the same login, a folder that cannot be entered (550) is
// marked failed, and the rest of the queue still runs.
TEST_F(MainHostTest, FoldersListLazilyOverOneLogin)
{
    TFtpPeer peer;
    ASSERT_TRUE(peer.AddFile("pub/file.zip", "zip!") && peer.AddFile("pub/sub/inner.txt", "i") &&
                peer.AddFile("pub/locked/secret.txt", "s") && peer.AddFile("top.txt", "t"));
    ASSERT_TRUE(QFile::setPermissions(peer.Root() + "/pub/locked",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(peer.Start(TFtpPeer::Vsftpd));
    TMainHost& host = Open(peer.BaseURL() + "/pub/file.zip");
    ASSERT_NE(host.Port, 21);
    TFileFolder* pub = host.FindOrAddPath("/pub/file.zip");
    ASSERT_TRUE(host.QueueFolder(pub, false));
    ASSERT_TRUE(WaitState(pub, flListed)) << LogText();
    EXPECT_TRUE(pub->FindChild("file.zip") && pub->FindChild("file.zip")->Size == 4);
    TFileFolder* sub = pub->FindChild("sub");
    TFileFolder* locked = pub->FindChild("locked");
    ASSERT_TRUE(sub && locked);
    EXPECT_EQ(sub->State, flNotListed) << "nothing below is listed before it is asked for";
    EXPECT_TRUE(View.Rebuilt.contains(pub));

    ASSERT_TRUE(host.QueueFolder(locked, false));
    ASSERT_TRUE(host.QueueFolder(sub, false));
    ASSERT_TRUE(WaitState(sub, flListed)) << LogText();
    EXPECT_EQ(Names(sub).filter("inner.txt").size(), 1);
    EXPECT_EQ(locked->State, flFailed) << LogText();
    EXPECT_EQ(peer.Commands().count("USER anonymous"), 1) << peer.Commands().join(" | ").toStdString();
    host.Stop();
}

// A refused login (530) fails the folder and opens the login dialog; its OK lists the folder again with
// the login typed there.
TEST_F(MainHostTest, RefusedLoginAsksAndListsAgain)
{
    TDownloadWindowsHost windows;
    TServiceScope scope({.DownloadWindows = &windows});
    TFtpPeer peer;
    ASSERT_TRUE(peer.AddFile("a.txt", "a") && peer.Start(TFtpPeer::Vsftpd));
    const QUrl base(peer.BaseURL());
    TMainHost& host = Open("ftp://bob:secret@127.0.0.1:" + QString::number(base.port()) + "/");
    TFileFolder* root = host.FindOrAddPath("/");
    ASSERT_TRUE(host.QueueFolder(root, false));
    ASSERT_TRUE(WaitState(root, flFailed)) << LogText();
    TLoginDialogForm* dialog = nullptr;
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == "LoginDialogForm" && widget->isVisible())
                    dialog = static_cast<TLoginDialogForm*>(widget);
            return dialog != nullptr;
        },
        5000));
    EXPECT_EQ(dialog->UserEdit->text(), "bob");
    dialog->UserEdit->setText("anonymous");
    dialog->PasswordEdit->clear();
    dialog->AddToSiteListCheckBox->setChecked(false);
    // Answered at once, while the refused connection may still be closing.
    dialog->OkSpeedButton->click();
    ASSERT_TRUE(WaitState(root, flListed)) << LogText();
    EXPECT_TRUE(root->FindChild("a.txt"));
    host.Stop();
}
