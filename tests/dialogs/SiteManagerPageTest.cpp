// The site-manager page and its editor: an entry's login reaches the server, the entries' file is written
// owner-only, passwords are masked, and the editor reads and stores the limits, folder and proxy.
#include "OptionsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "core/SitePasswordList.h"
#include "dialogs/settings/SitePasswordF.h"
#include "peers/NginxPeer.h"

namespace {

class SiteManagerPageTest : public OptionsPageFixture {
protected:
    void SetUp() override
    {
        OptionsPageFixture::SetUp();
        Sites = std::make_unique<TSitePasswordList>(Root + "7.SPL");
        SetSitePasswordList(Sites.get());
    }
    void TearDown() override
    {
        SetSitePasswordList(nullptr);
        OptionsPageFixture::TearDown();
    }
    static QTreeWidget* View(TOptionsForm& form) { return Control<QTreeWidget>(form, "SPListView"); }
    static QStringList Column(TOptionsForm& form, int column)
    {
        QStringList cells;
        for (int row = 0; row < View(form)->topLevelItemCount(); ++row)
            cells << View(form)->topLevelItem(row)->text(column);
        return cells;
    }
    // Runs the editor on `entry` (null: a new one); `act` gets the shown editor and must close it.
    int Edit(TSitePassword* entry, const std::function<void(TSitePasswordForm&)>& act)
    {
        TSitePasswordForm editor;
        OnNextModal([&](QWidget*) { act(editor); });
        return editor.Execute(entry);
    }

    std::unique_ptr<TSitePasswordList> Sites;
};

TEST_F(SiteManagerPageTest, AnEntryAddedOnThePageLogsTheDownloadIn)
{
    Peers::TNginx nginx;
    QDir().mkpath(Root + "nginx");
    QProcess hash;
    hash.start("openssl", {"passwd", "-apr1", "p4ss"});
    ASSERT_TRUE(hash.waitForFinished(10000));
    ASSERT_TRUE(
        TestEnv::WriteFile(Root + "nginx/htpasswd", "u:" + hash.readAllStandardOutput().trimmed() + "\n"));
    ASSERT_TRUE(
        nginx.Start(Root + "nginx", "location /closed/ { auth_basic \"closed\"; auth_basic_user_file " +
                                        Root.toUtf8() + "nginx/htpasswd; }"));
    QDir().mkpath(nginx.Root + "/closed");
    TestEnv::WriteFile(nginx.Root + "/closed/secret.bin", QByteArray(50000, 's'));
    TestEnv::WriteFile(nginx.Root + "/closed/again.bin", QByteArray(50000, 'a'));
    EXPECT_EQ(Download(nginx.Url("closed/secret.bin"))->State, dsError) << "no login yet";

    Options->UseSiteManagerContextMenu = false;
    ASSERT_EQ(Run(10,
                  [&](TOptionsForm& form) {
                      OnNextModal([](QWidget* box) {
                          auto* editor = static_cast<TSitePasswordForm*>(box);
                          EXPECT_EQ(editor->PasswordEdit->echoMode(), QLineEdit::Password);
                          editor->SiteComboBox->setEditText("127.0.0.1");
                          editor->UserEdit->setText("u");
                          editor->PasswordEdit->setText("p4ss");
                          editor->grab().save(ScreenshotPath("SitePasswordForm"));
                          editor->OkSpeedButton->click();
                      });
                      Click(form, "AddSPSpeedButton");
                      EXPECT_EQ(Column(form, 0), QStringList{"127.0.0.1"});
                      EXPECT_EQ(Column(form, 2), QStringList{"****"}) << "the password is never shown";
                      Click(form, "UseSiteManagerContextMenuCheckBox");
                      Shoot(form, "OptionsFormSiteManagerPage");
                      Click(form, "OkSpeedButton");
                  }),
              1);
    EXPECT_TRUE(Options->UseSiteManagerContextMenu);
    EXPECT_EQ(Stored("UseSiteManagerContextMenu"), "1");
    ASSERT_EQ(Sites->Count(), 1);
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile(Sites->FileName).permissions() & others, QFileDevice::Permissions())
        << "the file holding logins is the user's alone";
    EXPECT_FALSE(TestEnv::ReadFile(Sites->FileName).contains("p4ss"));
    EXPECT_EQ(Download(nginx.Url("closed/again.bin"))->State, dsComplete);
}

TEST_F(SiteManagerPageTest, DeletingAsksAndThePasswordColumnIsNoSortKey)
{
    Sites->AddSite("b.example", "", "", "", 0, 0, 1, 0);
    Sites->AddSite("a.example", "", "secret", "", 0, 0, 1, 0);
    Fake.MessageAnswers = {mrNo, mrYes};
    Run(10, [&](TOptionsForm& form) {
        View(form)->header()->sectionClicked(2);
        EXPECT_EQ(Column(form, 0), QStringList({"b.example", "a.example"}));
        View(form)->header()->sectionClicked(0);
        EXPECT_EQ(Column(form, 0), QStringList({"a.example", "b.example"}));
        View(form)->header()->sectionClicked(0);
        EXPECT_EQ(Column(form, 0), QStringList({"b.example", "a.example"}));
        EXPECT_EQ(View(form)->header()->sortIndicatorOrder(), Qt::DescendingOrder);

        EXPECT_FALSE(Control<QPushButton>(form, "DeleteSPSpeedButton")->isEnabled());
        View(form)->setCurrentItem(View(form)->topLevelItem(1));
        Click(form, "DeleteSPSpeedButton");
        EXPECT_EQ(Sites->Count(), 2) << "answered No";
        Click(form, "DeleteSPSpeedButton");
        EXPECT_EQ(Column(form, 0), QStringList{"b.example"});
        Click(form, "CancelSpeedButton");
    });
    ASSERT_EQ(Fake.Messages.size(), 2);
    EXPECT_TRUE(Fake.Messages[0].Text.contains("a.example"));
    TSitePasswordList reread(Sites->FileName);
    reread.LoadFromFile();
    EXPECT_EQ(reread.Count(), 1) << "the deletion is in the file";
}

TEST_F(SiteManagerPageTest, TheEditorReadsAndStoresLimitsFolderAndProxy)
{
    Options->MaxNumberSections = 4;
    Proxies->Add(TProxyList::MakeLine(Proxies->NextID, "p1.example", 3128, {}, {}, 0, 1, 0));
    Sites->AddSite("s.example", "u", "p", Root + "kept/", 9, 3, 1, 77);
    TSitePassword* entry = Sites->GetItem(0);
    ASSERT_EQ(Edit(entry,
                   [](TSitePasswordForm& editor) {
                       EXPECT_TRUE(editor.UseMaxSectionsCheckBox->isChecked());
                       EXPECT_EQ(editor.MaxSectionsComboBox->currentIndex(), -1) << "9 is not in the list";
                       EXPECT_EQ(editor.MaxDownloadsComboBox->currentText(), "3");
                       EXPECT_FALSE(editor.UseSaveToCategoryCheckBox->isChecked()) << "category 1 is none";
                       EXPECT_TRUE(editor.UseSaveToCheckBox->isChecked());
                       EXPECT_EQ(editor.ProxyServerComboBox->currentIndex(), 0) << "proxy 77 is gone";
                       editor.UseSaveToCheckBox->click();
                       editor.ProxyServerComboBox->setCurrentIndex(2);
                       editor.OkSpeedButton->click();
                   }),
              1);
    EXPECT_EQ(entry->MaxSections, 0);
    EXPECT_EQ(entry->MaxDownloads, 3);
    EXPECT_EQ(entry->SaveTo, "") << "an unticked folder is not stored";
    EXPECT_EQ(entry->ProxyID, 1);

    ASSERT_EQ(Edit(entry,
                   [](TSitePasswordForm& editor) {
                       EXPECT_FALSE(editor.UseMaxSectionsCheckBox->isChecked());
                       EXPECT_EQ(editor.MaxSectionsComboBox->currentText(), "4") << "the program-wide value";
                       editor.ProxyServerComboBox->setCurrentIndex(1);
                       editor.OkSpeedButton->click();
                   }),
              1);
    EXPECT_EQ(entry->ProxyID, -1);
}

TEST_F(SiteManagerPageTest, TheListRefusesAnEmptySiteAndTheSameSiteOnlyTakesTheLogin)
{
    Sites->AddSite("s.example", "old", "old", Root + "kept/", 0, 0, 1, 0);
    const int refused = Edit(nullptr, [this](TSitePasswordForm& editor) {
        editor.OkSpeedButton->click();
        EXPECT_TRUE(editor.isVisible()) << "an empty site is refused";
        EXPECT_EQ(Fake.Messages.size(), 1);
        editor.CancelSpeedButton->click();
    });
    EXPECT_EQ(refused, 2);
    ASSERT_EQ(Edit(nullptr,
                   [](TSitePasswordForm& editor) {
                       editor.SiteComboBox->setEditText("s.example");
                       editor.UserEdit->setText("new");
                       editor.OkSpeedButton->click();
                   }),
              1);
    ASSERT_EQ(Sites->Count(), 1);
    EXPECT_EQ(Sites->GetItem(0)->User, "new");
    EXPECT_EQ(Sites->GetItem(0)->SaveTo, Root + "kept/");
}

TEST_F(SiteManagerPageTest, FTPExplorerAndPortalPagesStoreTheirValues)
{
    Options->LastNewsPeriod = 5;
    Options->MaxNumberRestartAttemptFTPExp = 3;
    TestEnv::WriteFile(Root + "ignorekvtop.txt", "one\r\ntwo\r\n");
    Run(17, [](TOptionsForm& form) {
        EXPECT_EQ(Control<QComboBox>(form, "MaxNumberRestartAttemptFTPExpComboBox")->currentText(), "3");
        Control<QComboBox>(form, "MaxNumberRestartAttemptFTPExpComboBox")->setCurrentIndex(-1);
        Click(form, "UseFreeOnExitFTPExpCheckBox");
        Shoot(form, "OptionsFormFTPExplorerPage");
        form.SelectPage(18);
        auto* memo = Control<QPlainTextEdit>(form, "IgnoreListKVTopMemo");
        EXPECT_EQ(memo->toPlainText(), "one two");
        memo->setPlainText("  a.example   b.example\nc.example ");
        EXPECT_EQ(Control<QComboBox>(form, "LastNewsPeriodComboBox")->currentIndex(), 4)
            << "5 hours: no item";
        // A new installation sends nothing until the user, told what a report holds, turns it on.
        EXPECT_TRUE(Control<QCheckBox>(form, "DontSendCheckBox")->isChecked());
        EXPECT_TRUE(Control<QWidget>(form, "KVTopIgnoreListsGroupBox")->isHidden());
        EXPECT_TRUE(
            Control<QLabel>(form, "PortalReportInfoLabel")->text().contains("address, size and file name"));
        Click(form, "DontSendCheckBox");
        EXPECT_FALSE(Control<QWidget>(form, "KVTopIgnoreListsGroupBox")->isHidden());
        Shoot(form, "OptionsFormPortalPage");
        Click(form, "OkSpeedButton");
    });
    EXPECT_EQ(Options->MaxNumberRestartAttemptFTPExp, 5) << "no choice";
    EXPECT_TRUE(Options->UseFreeOnExitFTPExp);
    EXPECT_EQ(Options->LastNewsPeriod, 12);
    EXPECT_FALSE(Options->dontSendLinks);
    EXPECT_EQ(TestEnv::ReadFile(Root + "ignorekvtop.txt"), "a.example\r\nb.example\r\nc.example\r\n");
}

} // namespace
