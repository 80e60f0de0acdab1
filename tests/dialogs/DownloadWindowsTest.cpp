// The windows a running download opens for itself, on real downloads from nginx: the login dialog after
// a 401, the completion dialog, and the progress window following a download.
#include "FileInfoFixture.h"

#include "core/LogList.h"
#include "dialogs/download/CertDialogForm.h"
#include "dialogs/download/DownloadCompleteDialogForm.h"
#include "dialogs/download/DownloadProgressForm.h"
#include "dialogs/download/DownloadWindowsHost.h"
#include "dialogs/download/LoginDialogForm.h"
#include "engine/ZipFixture.h"
#include "engine/archives/ZIP.h"
#include "engine/list/DownloadFileData.h"
#include "engine/sections/ClientCertificate.h"
#include "peers/FtpPeers.h"
#include "peers/NginxPeer.h"
#include "peers/OpenSSLServer.h"
#include "platform/RecordingShellLauncher.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

template <typename W> W* TopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

void Type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

// The main timer's seconds, which decide when a record pushes its progress into its window.
class TTickingMainWindow : public TNoWindowEngineMainWindowServices {
public:
    TTickingMainWindow() { Clock.start(); }
    int TimerSeconds() const override { return int(Clock.elapsed() / 1000); }
    QElapsedTimer Clock;
};

} // namespace

class DownloadWindowsTest : public FileInfoFixture {
protected:
    void SetUp() override
    {
        FileInfoFixture::SetUp();
        Form.reset();
        Scope = std::make_unique<TServiceScope>(TServiceHost{
            .EngineMainWindow = &Ticking, .DownloadWindows = &Windows, .ShellLauncher = &Launcher});
    }
    void TearDown() override
    {
        Scope.reset();
        FileInfoFixture::TearDown();
    }
    TDownloadFileData* Add(const QString& url, bool paused)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Options.DefaultSaveFolder;
        parameters.AddPaused = paused;
        List->AddDownload(parameters);
        return List->At(List->Count() - 1);
    }
    void RunWithEncryptedKey(Peers::TTestCA& ca, const QString& certificate, const QString& key);
    bool Logged(const TDownloadFileData* record, const QString& text) const
    {
        for (const TLogItem& item : record->Log->Items)
            if (item.Text.contains(text))
                return true;
        return false;
    }
    bool WaitForEnd(const TDownloadFileData* record, int timeoutMs = 15000)
    {
        // Complete once the part file became the target.
        return TestEnv::WaitUntil(
            [&] {
                return record->State == dsError ||
                       (record->State == dsComplete && QFile::exists(record->TargetPath));
            },
            timeoutMs);
    }

    TTickingMainWindow Ticking;
    TDownloadWindowsHost Windows;
    TRecordingShellLauncher Launcher;
    std::unique_ptr<TServiceScope> Scope;
};

// nginx refuses the file without a login: the dialog asks for one, and its OK completes the download.
TEST_F(DownloadWindowsTest, ARefusedLoginOpensTheDialogWhoseLoginCompletesTheDownload)
{
    Peers::TNginx nginx;
    QDir().mkpath(Root + "nginx");
    ASSERT_TRUE(TestEnv::WriteFile(Root + "nginx/users", "anna:{PLAIN}secret7\n"));
    ASSERT_TRUE(
        nginx.Start(Root + "nginx", "location /closed/ { auth_basic \"closed\"; auth_basic_user_file " +
                                        Root.toUtf8() + "nginx/users; }"));
    QDir().mkpath(nginx.Root + "/closed");
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/closed/data.bin", 200000));

    TDownloadFileData* record = Add(nginx.Url("closed/data.bin"), false);
    TLoginDialogForm* dialog = nullptr;
    ASSERT_TRUE(
        TestEnv::WaitUntil([&] { return (dialog = TopLevel<TLoginDialogForm>()) != nullptr; }, 20000));
    EXPECT_EQ(dialog->ServerEdit->text(), "127.0.0.1");
    EXPECT_EQ(dialog->InfoLabel->text(), T(lsOtherForms, 30410));
    EXPECT_TRUE(dialog->CloseTimer->isActive());
    Type(dialog->UserEdit, "anna");
    EXPECT_FALSE(dialog->CloseTimer->isActive());
    dialog->PasswordEdit->setText("secret7");
    Screenshot("LoginDialogForm", dialog);
    // OK at once, while the refused run may still be stopping: the download starts once it has stopped.
    dialog->OkSpeedButton->click();
    EXPECT_FALSE(dialog->isVisible());

    const bool ended = WaitForEnd(record);
    ASSERT_TRUE(ended);
    ASSERT_EQ(record->State, dsComplete);
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), TestEnv::ReadFile(nginx.Root + "/closed/data.bin"));
    // The password went to the server, never into the log file of nginx's requests.
    EXPECT_FALSE(nginx.AccessLog().contains("secret7"));
}

TEST_F(DownloadWindowsTest, TheLoginDialogFitsItsMessageTakesSiteLoginsAndClosesWhenLeftAlone)
{
    TDownloadFileData* record = Add("http://bert:pw@127.0.0.1:9/x.bin", true);
    TLoginDialogForm dialog;
    dialog.ShowForDownload(*record, QString(35, 'm'));
    EXPECT_TRUE(dialog.IsCompact());
    const int compactHeight = dialog.height();
    dialog.ShowForDownload(*record, QString(36, 'm'));
    EXPECT_FALSE(dialog.IsCompact());
    EXPECT_GT(dialog.height(), compactHeight);
    // Nothing is cut: the message has the height its lines need, the check box the width of its text.
    for (const int length : {35, 36}) {
        dialog.ShowForDownload(*record, QString(length, 'm'));
        QApplication::processEvents();
        EXPECT_GE(dialog.InfoLabel->height(), dialog.InfoLabel->heightForWidth(dialog.InfoLabel->width()));
        EXPECT_GE(dialog.AddToSiteListCheckBox->width(), dialog.AddToSiteListCheckBox->sizeHint().width());
        EXPECT_LE(dialog.OkSpeedButton->geometry().bottom(), dialog.height());
    }
    // The user of the URL stays; without a site entry the box offers to keep the login for the site.
    EXPECT_EQ(dialog.UserEdit->text(), "bert");
    EXPECT_EQ(dialog.PasswordEdit->text(), "pw");
    EXPECT_TRUE(dialog.AddToSiteListCheckBox->isChecked());

    // Left alone it closes when its countdown runs out.
    dialog.CloseCountdown = 1;
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return !dialog.isVisible(); }, 5000));
    // Closed without OK: nothing of the record changed.
    EXPECT_EQ(record->State, dsPaused);
    EXPECT_TRUE(record->User.isEmpty() || record->User == "bert");
}

// A finished download announces itself; the check box switches the dialog off. Without a main window
// Open leaves the tray notice alone (DownloadCompleteDialogFormTest has the main window's road).
TEST_F(DownloadWindowsTest, ACompletedDownloadShowsTheCompletionDialog)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Root + "nginx"));
    const QString name = "a-file-with-a-rather-long-name-that-needs-two-lines.bin";
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/" + name, 300000));
    Options.ShowDownloadCompleteDialog = true;
    Options.BaloonTrayDownloadComplete = false;

    TDownloadFileData* record = Add(nginx.Url(name), false);
    ASSERT_TRUE(WaitForEnd(record));
    ASSERT_EQ(record->State, dsComplete);
    TDownloadCompleteDialogForm* dialog = nullptr;
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return (dialog = TopLevel<TDownloadCompleteDialogForm>()); }, 5000));
    EXPECT_EQ(dialog->windowTitle(), name + " - " + T(lsOtherForms, 30000));
    // The name without its extension, shortened in the middle where its line is too short.
    EXPECT_TRUE(dialog->FileLabel->text().startsWith("a-file-with"));
    EXPECT_TRUE(dialog->FileLabel->text().endsWith("two-lines"));
    EXPECT_EQ(dialog->SizeLabel->text(), "(293.0 KB)");
    // Too long for one line: the size goes below the name.
    EXPECT_EQ(dialog->SizeLabel->x(), dialog->FileLabel->x());
    EXPECT_GT(dialog->SizeLabel->y(), dialog->FileLabel->y());
    EXPECT_TRUE(dialog->FileLabel->toolTip().contains("300,000") ||
                dialog->FileLabel->toolTip().contains("300 000") ||
                dialog->FileLabel->toolTip().contains("300000"));
    Screenshot("DownloadCompleteDialogForm", dialog);
    // A name too long even for its own line keeps its start and end.
    const QString longName = QString(80, 'a') + "-middle-" + QString(80, 'z') + ".bin";
    record->ShowCompleteDialog(longName, Options.DefaultSaveFolder + longName, 300000, nginx.Url(name));
    const QString shown = dialog->FileLabel->text();
    EXPECT_TRUE(shown.startsWith("aaa") && shown.endsWith("zzz") && shown.contains(QChar(0x2026)));
    EXPECT_LE(dialog->FileLabel->fontMetrics().horizontalAdvance(shown), dialog->FileLabel->width());
    Screenshot("DownloadCompleteDialogForm-long", dialog);

    struct Case {
        const char* button;
        bool trayOn;
        QString opened;
    };
    const QString target = Options.DefaultSaveFolder + name;
    for (const Case& c : {Case{"CancelSpeedButton", false, {}}, Case{"OpenSpeedButton", false, target},
                          Case{"OpenFolderSpeedButton", false, QFileInfo(target).absolutePath()}}) {
        SCOPED_TRACE(c.button);
        Options.ShowDownloadCompleteDialog = true;
        Options.BaloonTrayDownloadComplete = false;
        Launcher.Opened.clear();
        record->ShowCompleteDialog(name, target, 300000, nginx.Url(name));
        dialog->DontShowCheckBox->setChecked(c.button != QString("OpenFolderSpeedButton"));
        dialog->findChild<QPushButton*>(c.button)->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(Options.ShowDownloadCompleteDialog, c.button == QString("OpenFolderSpeedButton"));
        EXPECT_EQ(Options.BaloonTrayDownloadComplete, c.trayOn);
        if (c.opened.isEmpty()) {
            EXPECT_TRUE(Launcher.Opened.isEmpty());
        } else {
            ASSERT_EQ(Launcher.Opened.value(0).toLocalFile(), c.opened);
        }
    }
}

// The progress window follows a slow download: bar, amounts, speed and state; its button pauses and
// resumes the download, and a description typed into it is kept when the window closes.
TEST_F(DownloadWindowsTest, TheProgressWindowFollowsADownloadAndActsOnIt)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Root + "nginx", "limit_rate 200k;"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/slow.bin", 3 << 20));
    TDownloadFileData* record = Add(nginx.Url("slow.bin"), false);
    const int id = record->ID;
    record->ShowProgressForm(false);
    auto* form = TopLevel<TDownloadProgressForm>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return record->DownloadedSize > 300000 && !form->SpeedLabel->text().isEmpty(); }, 20000));
    EXPECT_TRUE(form->windowTitle().endsWith("% slow.bin")) << form->windowTitle().toStdString();
    EXPECT_TRUE(form->DownloadedLabel->text().contains(" " + T(lsDownloadProgressForm, 17030) + " 3.00 MB"));
    EXPECT_TRUE(form->SpeedLabel->text().endsWith("/s"));
    EXPECT_EQ(form->UrlLabel->text(), nginx.Url("slow.bin"));
    EXPECT_EQ(form->PauseResumeTag(), 6);
    EXPECT_EQ(form->PauseResumeButton->text(), T(lsMainMenu, 11022));
    EXPECT_GT(form->SIPaintBox->Sections[0].Current, 0);
    Screenshot("DownloadProgressForm-downloading", form);

    form->PauseResumeButton->click();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->State == dsPaused; }, 10000));
    EXPECT_EQ(form->PauseResumeTag(), 5);
    EXPECT_EQ(form->PauseResumeButton->text(), T(lsMainMenu, 11099));

    // The description: typed in, kept when the close box closes the window.
    form->activateWindow();
    form->CommentMemo->setFocus();
    form->CommentMemo->setPlainText("my notes");
    form->close();
    ASSERT_EQ(List->FindByID(id), record);
    EXPECT_EQ(record->Comment, "my notes");

    record->ShowProgressForm(false);
    form->PauseResumeButton->click();
    ASSERT_TRUE(WaitForEnd(record, 60000));
    EXPECT_EQ(record->State, dsComplete);
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), TestEnv::ReadFile(nginx.Root + "/slow.bin"));
}

// A ZIP archive fetched without one of its entries: once the directory is known the window's bar marks
// every entry's header and leaves the skipped entry's data empty, while the chosen ones arrive.
TEST_F(DownloadWindowsTest, TheProgressWindowMarksTheEntriesOfAZipArchiveFetchedInParts)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Root + "nginx", "limit_rate 300k;"));
    const TZipFixture layout = MakeThreeEntryZip(nginx.Root + "/parts.zip", 40);
    Options.UseZIP = true;
    TAddDownloadParameters parameters;
    parameters.URL = nginx.Url("parts.zip");
    parameters.SaveDir = Options.DefaultSaveFolder;
    parameters.AddPaused = true;
    parameters.MaxSections = 1;
    parameters.ZipContents = true;
    List->AddDownload(parameters);
    TDownloadFileData* record = List->At(List->Count() - 1);
    record->StartEngine();
    record->ShowProgressForm(false);
    auto* form = TopLevel<TDownloadProgressForm>();
    ASSERT_TRUE(form);
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return record->Zip && record->Zip->HasDirectory(); }, 30000));
    ASSERT_EQ(record->Zip->Entries.size(), 3u);
    record->Zip->Entries[1].Selected = false;
    ASSERT_TRUE(record->SaveZipSelection());
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] {
            const auto& marks = form->SIPaintBox->ZipEntries;
            return marks.size() == 3 && !marks[1].Selected && form->SIPaintBox->Sections[0].Current > 0 &&
                   record->DownloadedSize > 200000;
        },
        30000));
    EXPECT_EQ(form->SIPaintBox->ZipEntries[1].HeaderFrom, layout.Offsets[1]);
    EXPECT_EQ(form->SIPaintBox->ZipEntries[1].DataTo, layout.Offsets[2]);
    form->SIPaintBox->repaint();
    Screenshot("DownloadProgressForm-zip", form);
    ASSERT_TRUE(WaitForEnd(record, 60000));
    EXPECT_EQ(record->State, dsComplete);
    EXPECT_TRUE(UnzipAccepts(record->TargetPath, {"one.txt", "three.txt"}));
}

// What the window shows without a download running: the title and amounts without a size, and the start
// or resume caption as far as the download got and the server allows resuming.
TEST_F(DownloadWindowsTest, TheProgressWindowShowsSizeAndButtonByWhatIsKnown)
{
    TDownloadFileData* record = Add("http://127.0.0.1:9/file.bin", true);
    TDownloadProgressForm form(*record);
    struct Case {
        qint64 size, downloaded;
        quint8 resume;
        QString title;
        int caption;
    };
    for (const Case& c :
         {Case{0, 0, 0, "file.bin", 11021}, Case{0, 2048, 0, "2.00 KB file.bin", 11099},
          Case{4096, 2048, 2, "50% file.bin", 11099}, Case{4096, 2048, 1, "50% file.bin", 11021}}) {
        SCOPED_TRACE(c.title.toStdString());
        record->Size = c.size;
        record->DownloadedSize = c.downloaded;
        record->ResumeMode = c.resume;
        form.UpdateAll(*record);
        EXPECT_EQ(form.windowTitle(), c.title);
        EXPECT_EQ(form.DownloadedLabel->text().contains(T(lsDownloadProgressForm, 17030)), c.size > 0);
        EXPECT_EQ(form.PauseResumeButton->text(), T(lsMainMenu, c.caption));
    }
}

TEST_F(DownloadWindowsTest, TheCertificateDialogHandsBackItsBoxesAfterOkAndCancel)
{
    for (const int answer : {1, 2}) {
        TCertDialogForm dialog;
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_EQ(dialog.InfoLabel->text(), T(lsOtherForms, 31610).replace("%1", "peer.test"));
            dialog.PKFileNameEdit->setText("/k.pem");
            (answer == 1 ? dialog.OkSpeedButton : dialog.CancelSpeedButton)->click();
        });
        QString certificate = "/c.pem", key;
        EXPECT_EQ(dialog.Execute("peer.test", certificate, key), answer);
        EXPECT_EQ(certificate, "/c.pem");
        EXPECT_EQ(key, "/k.pem");
    }
}

// A TLS 1.3 server that wants a client certificate refuses the connection after the handshake; the
// download asks through the certificate dialog and starts again with the chosen files, or, after Cancel,
// stays failed with "Certificate not provide".
TEST_F(DownloadWindowsTest, AServerWantingAClientCertificateGetsTheOneTheDialogNames)
{
    Peers::TTestCA ca;
    QString certificate, key;
    QDir().mkpath(Root + "tls/www");
    ASSERT_TRUE(ca.Make(Root + "tls") && ca.MakeClient(Root + "tls", certificate, key));
    Peers::TrustTestAuthority(ca.CACert);
    Peers::TOpenSSLServer server;
    ASSERT_TRUE(server.Start(Root + "tls/www", ca));

    for (const bool supply : {false, true}) {
        SCOPED_TRACE(supply);
        const QString name = supply ? "signed.bin" : "refused.bin";
        ASSERT_TRUE(Peers::WritePayloadFile(Root + "tls/www/" + name, 150000));
        TDownloadFileData* record = Add(server.Url(name), true);
        int asked = 0;
        QString askedHost;
        // The dialog is modal: it is answered from inside its own event loop.
        std::function<void()> answer = [&] {
            auto* dialog = TopLevel<TCertDialogForm>();
            if (!dialog) {
                QTimer::singleShot(50, answer);
                return;
            }
            ++asked;
            askedHost = dialog->InfoLabel->text();
            if (supply) {
                Screenshot("CertDialogForm", dialog);
                dialog->CertificatFileNameEdit->setText(certificate);
                dialog->PKFileNameEdit->setText(key);
            }
            (supply ? dialog->OkSpeedButton : dialog->CancelSpeedButton)->click();
        };
        QTimer::singleShot(50, answer);
        record->StartEngine();
        ASSERT_TRUE(TestEnv::WaitUntil([&] { return asked > 0; }, 20000));
        EXPECT_TRUE(askedHost.contains("127.0.0.1"));
        EXPECT_TRUE(Logged(record, "Certificate needed"));
        if (!supply) {
            ASSERT_TRUE(TestEnv::WaitUntil([&] { return Logged(record, "Certificate not provide"); }, 5000));
            EXPECT_EQ(record->State, dsError);
            EXPECT_TRUE(record->CertificatFileName.isEmpty());
            continue;
        }
        ASSERT_TRUE(WaitForEnd(record, 20000)) << int(record->State) << " " << record->DownloadedSize;
        ASSERT_EQ(record->State, dsComplete);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(record->CertificatFileName, certificate);
        EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), TestEnv::ReadFile(Root + "tls/www/signed.bin"));
    }
}

// The same over FTPS: vsftpd refuses a TLS client without a certificate of the test authority, and the
// certificate dialog supplies one.
TEST_F(DownloadWindowsTest, AnFtpsServerWantingAClientCertificateGetsTheOneTheDialogNames)
{
    Peers::TFtpPeer peer;
    peer.RequireClientCertificate = true;
    ASSERT_TRUE(peer.AddFile("pub/signed.bin", QByteArray(90000, 'k')));
    ASSERT_TRUE(peer.Start(Peers::TFtpPeer::Vsftpd, Peers::TFtpPeer::ImplicitTls));
    Peers::TTestCA ca;
    QString certificate, key;
    ASSERT_TRUE(ca.Make(peer.Folder()) && ca.MakeClient(peer.Folder(), certificate, key));
    Peers::TrustTestAuthority(ca.CACert);
    TDownloadFileData* record = Add(peer.BaseURL() + "/pub/signed.bin", true);
    record->FTPSSLType = 5; // implicit TLS for this download

    int asked = 0;
    std::function<void()> answer = [&] {
        auto* dialog = TopLevel<TCertDialogForm>();
        if (!dialog) {
            QTimer::singleShot(50, answer);
            return;
        }
        ++asked;
        dialog->CertificatFileNameEdit->setText(certificate);
        dialog->PKFileNameEdit->setText(key);
        dialog->OkSpeedButton->click();
    };
    QTimer::singleShot(50, answer);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return asked > 0; }, 20000));
    EXPECT_TRUE(Logged(record, "Certificate needed"));
    ASSERT_TRUE(WaitForEnd(record, 20000)) << int(record->State);
    ASSERT_EQ(record->State, dsComplete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(record->CertificatFileName, certificate);
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), QByteArray(90000, 'k'));
}

// A key protected by a passphrase opens with the one typed in the dialog, in PEM (PKCS#8 or the older
// form) and in DER (PKCS#8). A wrong one makes the server ask again, and the dialog comes back with the
// files already named; no passphrase ever reaches the log.
TEST_F(DownloadWindowsTest, AnEncryptedKeyOpensWithThePassphraseTypedInTheDialog)
{
    Peers::TTestCA ca;
    QString certificate, plainKey;
    QDir().mkpath(Root + "tls/www");
    ASSERT_TRUE(ca.Make(Root + "tls") && ca.MakeClient(Root + "tls", certificate, plainKey));
    const QString pem = Root + "tls/locked.key", der = Root + "tls/locked.der";
    ASSERT_TRUE(Peers::RunTool(
        "openssl", {"pkey", "-in", plainKey, "-aes256", "-passout", "pass:right-secret", "-out", pem}));
    ASSERT_TRUE(Peers::RunTool("openssl", {"pkcs8", "-topk8", "-in", plainKey, "-outform", "DER", "-v2",
                                           "aes256", "-passout", "pass:right-secret", "-out", der}));
    const QByteArray derBytes = TestEnv::ReadFile(der);
    ASSERT_FALSE(derBytes.contains("-----")) << "a binary key";
    EXPECT_EQ(TClientCertificate::Load(certificate, der, QString()).Result, TClientCertificate::ccLocked);
    EXPECT_EQ(TClientCertificate::Load(certificate, der, "wrong-secret").Result,
              TClientCertificate::ccLocked);
    EXPECT_EQ(TClientCertificate::Load(certificate, der, "right-secret").Result,
              TClientCertificate::ccLoaded);
    EXPECT_EQ(TClientCertificate::Load(certificate, plainKey, QString()).Result,
              TClientCertificate::ccLoaded);
    // A plain DER key and a damaged one are not taken for locked keys.
    const QString plainDer = Root + "tls/plain.der";
    ASSERT_TRUE(Peers::RunTool("openssl", {"pkey", "-in", plainKey, "-outform", "DER", "-out", plainDer}));
    EXPECT_EQ(TClientCertificate::Load(certificate, plainDer, QString()).Result,
              TClientCertificate::ccLoaded);
    ASSERT_TRUE(TestEnv::WriteFile(Root + "tls/cut.der", derBytes.left(12)));
    EXPECT_EQ(TClientCertificate::Load(certificate, Root + "tls/cut.der", QString()).Result,
              TClientCertificate::ccUnreadable);
    for (const QString& key : {pem, der}) {
        SCOPED_TRACE(key.toStdString());
        RunWithEncryptedKey(ca, certificate, key);
    }
}

void DownloadWindowsTest::RunWithEncryptedKey(Peers::TTestCA& ca, const QString& certificate,
                                              const QString& key)
{
    Peers::TrustTestAuthority(ca.CACert);
    Peers::TOpenSSLServer server;
    ASSERT_TRUE(server.Start(Root + "tls/www", ca));
    const QString name = QFileInfo(key).suffix() + ".bin";
    ASSERT_TRUE(Peers::WritePayloadFile(Root + "tls/www/" + name, 120000));
    TDownloadFileData* record = Add(server.Url(name), true);

    QStringList shownNames;
    const QString typed[] = {"wrong-secret", "right-secret"};
    int asked = 0;
    std::function<void()> answer = [&] {
        auto* dialog = TopLevel<TCertDialogForm>();
        if (!dialog) {
            QTimer::singleShot(50, answer);
            return;
        }
        shownNames << dialog->CertificatFileNameEdit->text() + "|" + dialog->PKFileNameEdit->text() + "|" +
                          dialog->PassphraseEdit->text();
        if (asked == 0) {
            dialog->CertificatFileNameEdit->setText(certificate);
            dialog->PKFileNameEdit->setText(key);
        }
        EXPECT_TRUE(dialog->PassphraseEdit->isVisible());
        EXPECT_EQ(dialog->PassphraseEdit->echoMode(), QLineEdit::Password);
        dialog->PassphraseEdit->setText(typed[std::min(asked, 1)]);
        ++asked;
        dialog->OkSpeedButton->click();
        if (asked < 2)
            QTimer::singleShot(50, answer);
    };
    QTimer::singleShot(50, answer);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil([&] { return asked >= 2; }, 30000));
    ASSERT_TRUE(WaitForEnd(record, 20000)) << int(record->State);
    ASSERT_EQ(record->State, dsComplete);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(shownNames.size(), 2);
    EXPECT_EQ(shownNames[0], "||");
    EXPECT_EQ(shownNames[1], certificate + "|" + key + "|"); // the passphrase box starts empty again
    EXPECT_TRUE(Logged(record, "The private key needs its passphrase"));
    EXPECT_FALSE(Logged(record, "secret"));
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), TestEnv::ReadFile(Root + "tls/www/" + name));
}
