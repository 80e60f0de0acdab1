// The completion dialog of a real download from nginx in the real main window: Open goes through the
// main window's open (a video to the player page), the tray notice is switched on only the first time,
// and Open folder asks the file manager over a private session bus to show the file, falling back to the
// folder when no file manager answers.
#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include "core/Reg3rk.h"
#include "core/SizeFormat.h"
#include "dialogs/download/DownloadCompleteDialogForm.h"
#include "dialogs/download/DownloadWindowsHost.h"
#include "dialogs/download/MainFormProgressHost.h"
#include "mainwindow/NginxDownloadFixture.h"

namespace {

// The desktop's file manager as the session bus knows it: it notes what it was asked to show.
class TFileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList Shown;
public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { Shown << uris; }
};

// dbus-daemon on a socket in the test's folder, with a configuration that activates no service.
class TPrivateBus {
public:
    ~TPrivateBus()
    {
        if (Daemon.state() != QProcess::NotRunning) {
            Daemon.kill();
            Daemon.waitForFinished(5000);
        }
    }
    bool Start(const QString& dir)
    {
        const QByteArray config = "<busconfig><type>session</type><listen>unix:dir=" + dir.toUtf8() +
                                  "</listen><policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy></busconfig>";
        if (!TestEnv::WriteFile(dir + "/bus.conf", config))
            return false;
        Daemon.start("dbus-daemon", {"--config-file=" + dir + "/bus.conf", "--nofork", "--print-address=1"});
        if (!Daemon.waitForStarted(5000) || !TestEnv::WaitUntil([&] { return Daemon.canReadLine(); }, 5000))
            return false;
        Address = QString::fromUtf8(Daemon.readLine()).trimmed();
        return !Address.isEmpty();
    }
    QProcess Daemon;
    QString Address;
};

const QByteArray PageTemplate =
    "<html><head><title>TITLE_PAR</title></head><body>FILE_NAME_PAR</body></html>";

class DownloadCompleteDialogFormTest : public TNginxDownloadFixture {
protected:
    void SetUp() override
    {
        Windows.ProgressHost = &ProgressHost;
        DownloadWindows = &Windows;
        TNginxDownloadFixture::SetUp();
        StartNginx();
        // A program folder with the player page's template, so that a video has its page.
        ProgramFolder = Home.path() + "/program/";
        QDir().mkpath(ProgramFolder);
        const QString build = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        for (const char* name : {"kelvane.dat", "nodelist.xml", "typeconn.cfg", "bugtype.cfg"})
            QFile::copy(build + name, ProgramFolder + name);
        ASSERT_TRUE(TestEnv::WriteFile(ProgramFolder + "playflv.html", PageTemplate));
        Start(ProgramFolder);
        ProgressHost.Form = Form.get();
        Form->Options()->ShowDownloadCompleteDialog = true;
    }
    // Downloads `name` and answers its completion dialog, shown once the file has its final name.
    TDownloadCompleteDialogForm* DownloadAndWait(const QString& name, qint64 size)
    {
        if (Download(name, size) < 0)
            return nullptr;
        TDownloadCompleteDialogForm* dialog = nullptr;
        WaitFor(
            [&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* found = qobject_cast<TDownloadCompleteDialogForm*>(widget);
                        found && found->isVisible())
                        dialog = found;
                return dialog != nullptr;
            },
            5000);
        return dialog;
    }
    QStringList Opened() const
    {
        QStringList files;
        for (const QUrl& url : Launcher.Opened)
            files << url.toLocalFile();
        return files;
    }

    TMainFormProgressHost ProgressHost;
    TDownloadWindowsHost Windows;
    QString ProgramFolder;
};

TEST_F(DownloadCompleteDialogFormTest, OpenPlaysAVideoInThePlayerPageAndTurnsTheTrayNoticeOnOnce)
{
    TDownloadCompleteDialogForm* dialog = DownloadAndWait("clip.flv", 300000);
    ASSERT_NE(dialog, nullptr);
    // The list's size text, with the list's rules (300000 bytes are still kilobytes).
    EXPECT_EQ(dialog->SizeLabel->text(), "(" + FormatSize(300000, 2, 1, false) + ")");
    Form->Options()->BaloonTrayDownloadComplete = false;
    dialog->DontShowCheckBox->setChecked(true);
    dialog->OpenSpeedButton->click();
    EXPECT_EQ(Opened(), QStringList{Form->Folders().Temp + "playflv.html"});
    EXPECT_TRUE(TestEnv::ReadFile(Form->Folders().Temp + "playflv.html").contains("clip.flv"));
    EXPECT_TRUE(Form->Options()->BaloonTrayDownloadComplete);
    EXPECT_FALSE(Form->Options()->ShowDownloadCompleteDialog);

    // The user switches the notice off again and brings the dialog back: ticking the box again leaves
    // the notice as the user set it.
    Form->Options()->BaloonTrayDownloadComplete = false;
    Form->Options()->ShowDownloadCompleteDialog = true;
    Launcher.Opened.clear();
    dialog = DownloadAndWait("setup.zip", 300000);
    ASSERT_NE(dialog, nullptr);
    dialog->DontShowCheckBox->setChecked(true);
    dialog->OpenSpeedButton->click();
    EXPECT_EQ(Opened(), QStringList{FilesFolder() + "setup.zip"});
    EXPECT_FALSE(Form->Options()->BaloonTrayDownloadComplete);
}

TEST_F(DownloadCompleteDialogFormTest, OpenFolderAsksTheFileManagerToShowTheFileElseOpensTheFolder)
{
    TPrivateBus bus;
    ASSERT_TRUE(bus.Start(Home.path()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address.toUtf8());

    // No file manager on the bus yet: the folder opens.
    TDownloadCompleteDialogForm* dialog = DownloadAndWait("first.bin", 300000);
    ASSERT_NE(dialog, nullptr);
    dialog->OpenFolderSpeedButton->click();
    ASSERT_TRUE(WaitFor([&] { return !Launcher.Opened.isEmpty(); }, 10000));
    EXPECT_EQ(Opened(), QStringList{QDir(FilesFolder()).absolutePath()});

    TFileManagerStandIn fileManager;
    QDBusConnection standIn = QDBusConnection::connectToBus(bus.Address, "file-manager");
    ASSERT_TRUE(standIn.isConnected());
    ASSERT_TRUE(standIn.registerObject("/org/freedesktop/FileManager1", &fileManager,
                                       QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(standIn.registerService("org.freedesktop.FileManager1"));
    Launcher.Opened.clear();
    dialog = DownloadAndWait("second.bin", 300000);
    ASSERT_NE(dialog, nullptr);
    dialog->OpenFolderSpeedButton->click();
    ASSERT_TRUE(WaitFor([&] { return !fileManager.Shown.isEmpty(); }, 10000));
    EXPECT_EQ(fileManager.Shown,
              QStringList{QUrl::fromLocalFile(FilesFolder() + "second.bin").toString(QUrl::FullyEncoded)});
    WaitFor([] { return false; }, 300);
    EXPECT_TRUE(Launcher.Opened.isEmpty()) << "the file manager took it: no folder opens besides";
    QDBusConnection::disconnectFromBus("file-manager");
}

} // namespace

#include "DownloadCompleteDialogFormTest.moc"
