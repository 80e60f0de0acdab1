// The proxy page and the proxy editor: the choices reach the settings and the engine, the list is edited
// and written, and the editor reads the system proxy from the environment.
#include "OptionsPageFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "dialogs/settings/ProxyInfoF.h"
#include "peers/NginxPeer.h"

namespace {

// Fixture for the proxy page. A test puts proxies into the shared list and sets the options first,
// then drives the open settings window inside the function given to Run, and finally checks the
// options and the list file. Run answers 1 after OK and 2 after Cancel.
class ProxyPageTest : public OptionsPageFixture {
protected:
    void AddProxy(const QString& server, int port, int type)
    {
        // The ID is taken from the counter at the moment of the call, so the first proxy of an
        // empty list gets 1 and the second 2; the tests count on these numbers when they set or
        // compare server IDs.
        Proxies->Add(TProxyList::MakeLine(Proxies->NextID, server, port, {}, {}, type, 1, 0));
    }
    static QComboBox* Combo(TOptionsForm& form, const char* name) { return Control<QComboBox>(form, name); }
    static QCheckBox* Box(TOptionsForm& form, const char* name) { return Control<QCheckBox>(form, name); }
    static void SelectRow(TOptionsForm& form, int row)
    {
        auto* view = Control<QTreeWidget>(form, "ProxyListView");
        // The Move and Delete buttons work on the current row, so a test selects one before it
        // clicks them.
        view->setCurrentItem(view->topLevelItem(row));
    }
    // Fills the open proxy editor and presses OK.
    static void FillEditorOnNextModal(const QString& server, const QString& port, int type)
    {
        // The values are captured by copy because the handler runs later, when the editor opens
        // and this function has already returned. Call it before the click that opens the editor.
        OnNextModal([server, port, type](QWidget* box) {
            // The type goes first: while the server field is empty, choosing a type puts its own
            // port into the port field, and the text set below then replaces it.
            box->findChild<QComboBox*>("ProxyTypeComboBox")->setCurrentIndex(type);
            box->findChild<QLineEdit*>("ProxyServerEdit")->setText(server);
            box->findChild<QLineEdit*>("ProxyPortEdit")->setText(port);
            box->findChild<QPushButton*>("OkSpeedButton")->click();
        });
    }
};

TEST_F(ProxyPageTest, TheChosenProxyCarriesTheDownloadAndTheChoicesAreStored)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Root + "nginx"));
    TestEnv::WriteFile(nginx.Root + "/via.bin", QByteArray(200000, 'v'));
    QDir().mkpath(Root + "tp");
    Peers::TTinyproxy proxy;
    ASSERT_TRUE(proxy.Start(Root + "tp", nginx.Port));
    // This proxy takes ID 1, so the one added through the editor gets ID 2 and row 1 in the combo
    // boxes.
    AddProxy("ftp.proxy.example", 2121, 4);

    const int result = Run(7, [&](TOptionsForm& form) {
        FillEditorOnNextModal("127.0.0.1", QString::number(proxy.Port), 0);
        Click(form, "AddHTTPProxyBitBtn");
        Box(form, "UseIEProxySettingsCheckBox")->click();
        Box(form, "UseHTTPProxyCheckBox")->click();
        Combo(form, "HTTPProxyServerComboBox")->setCurrentIndex(1);
        Box(form, "UseFTPProxyCheckBox")->click();
        Combo(form, "FTPProxyServerComboBox")->setCurrentIndex(0);
        Box(form, "UseProxyLocalAddressBypassCheckBox")->click();
        // Emptied after the bypass box was clicked, so the result below comes from the empty
        // field, whatever state the click left the box in.
        Control<QLineEdit>(form, "ProxyBypassAddressesEdit")->clear();
        Shoot(form, "OptionsFormProxyPage");
        Click(form, "OkSpeedButton");
    });
    ASSERT_EQ(result, 1);
    EXPECT_FALSE(Options->UseIEProxySettings);
    EXPECT_TRUE(Options->UseHTTPProxy);
    EXPECT_EQ(Options->HTTPProxyServerID, 2);
    EXPECT_TRUE(Options->UseFTPProxy);
    EXPECT_EQ(Options->FTPProxyServerID, 1);
    EXPECT_FALSE(Options->UseProxyLocalAddressBypass) << "an emptied address field clears the box";
    // The cleared field is not stored as an empty text: the options hold these addresses while the
    // bypass itself is off.
    EXPECT_EQ(Options->ProxyBypassAddresses, "<local> 10.0.0.* 192.168.*.*");
    EXPECT_EQ(Stored("HTTPProxyServerID"), "2");
    // A fresh TProxyList reads the file again, so this checks what was written and not the list in
    // memory.
    EXPECT_EQ(TProxyList(Root + "plsh.dat").Lines.size(), 2) << "the added proxy is in the file";

    TDownloadFileData* record = Download(nginx.Url("via.bin"));
    EXPECT_EQ(record->State, dsComplete);
    const QByteArray proxyLog = TestEnv::ReadFile(Root + "tp/tinyproxy.log");
    // A direct download would complete as well; the request in the proxy's own log is what shows
    // the route taken.
    EXPECT_TRUE(proxyLog.contains("GET http://127.0.0.1")) << proxyLog.toStdString();
}

TEST_F(ProxyPageTest, AnEmptyListSwitchesTheProxiesOffAndTickingOpensTheEditor)
{
    Options->UseIEProxySettings = false;
    Options->UseHTTPProxy = true;
    Options->UseFTPProxy = true;
    bool editorOpened = false;
    // The list is empty here. Filling the page already clears both flags in the options, so Cancel
    // does not bring them back.
    ASSERT_EQ(Run(7, [&](TOptionsForm& form) { Click(form, "CancelSpeedButton"); }), 2);
    EXPECT_FALSE(Options->UseHTTPProxy) << "filling found no proxy to use, even though Cancel was pressed";
    EXPECT_FALSE(Options->UseFTPProxy);

    Options->UseHTTPProxy = false;
    ASSERT_EQ(Run(7,
                  [&](TOptionsForm& form) {
                      // The handler has to be in place before the tick, because ticking the box
                      // with an empty list opens the editor modally and the click does not return
                      // until it closes.
                      OnNextModal([&](QWidget* box) {
                          editorOpened = box->objectName() == "ProxyInfoForm";
                          box->findChild<QPushButton*>("CancelSpeedButton")->click();
                      });
                      Box(form, "UseHTTPProxyCheckBox")->click();
                      EXPECT_FALSE(Box(form, "UseHTTPProxyCheckBox")->isChecked())
                          << "no proxy was added: there is none to use";
                      EXPECT_EQ(Combo(form, "HTTPProxyServerComboBox")->currentIndex(), -1);
                      Click(form, "OkSpeedButton");
                  }),
              1);
    // Without this flag the test could pass with the editor not opening at all, since the checks
    // inside the handler would simply not run.
    EXPECT_TRUE(editorOpened);
    EXPECT_FALSE(Options->UseHTTPProxy);
}

TEST_F(ProxyPageTest, AnFTPProxyIsRefusedForHTTPAndDeletingAChosenProxyClearsItsChoice)
{
    // The FTP proxy gets ID 1 and row 0, the web proxy ID 2 and row 1; the FTP choice below refers
    // to ID 1.
    AddProxy("ftp.proxy.example", 2121, 4);
    AddProxy("web.proxy.example", 3128, 0);
    Options->UseIEProxySettings = false;
    Options->UseFTPProxy = true;
    Options->FTPProxyServerID = 1;
    Fake.MessageAnswers = {mrYes};
    Run(7, [&](TOptionsForm& form) {
        Box(form, "UseHTTPProxyCheckBox")->click();
        QComboBox* http = Combo(form, "HTTPProxyServerComboBox");
        http->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it to reach the check that refuses the proxy.
        emit http->activated(0);
        EXPECT_EQ(http->currentIndex(), -1);
        ASSERT_EQ(Fake.Messages.size(), 1);
        EXPECT_TRUE(Fake.Messages[0].Text.contains("FTP proxy")) << Fake.Messages[0].Text.toStdString();

        // Switched off by hand, so that finding it enabled further down shows that the deletion
        // itself marked the page as changed.
        form.ApplySpeedButton->setEnabled(false);
        SelectRow(form, 0);
        Click(form, "DeleteHTTPProxyBitBtn");
        ASSERT_EQ(Fake.Messages.size(), 2);
        EXPECT_TRUE(Fake.Messages[1].Text.contains("ftp.proxy.example"));
        EXPECT_EQ(Combo(form, "FTPProxyServerComboBox")->currentIndex(), -1);
        EXPECT_TRUE(form.ApplySpeedButton->isEnabled());
        EXPECT_EQ(Control<QTreeWidget>(form, "ProxyListView")->topLevelItemCount(), 1);
        Click(form, "OkSpeedButton");
    });
    // The deleted proxy was the FTP choice; with no server selected, OK stores the FTP proxy as
    // switched off.
    EXPECT_FALSE(Options->UseFTPProxy);
    EXPECT_EQ(TProxyList(Root + "plsh.dat").Lines.size(), 1);
}

TEST_F(ProxyPageTest, MovingAProxyKeepsTheChoicesByID)
{
    AddProxy("first.example", 3128, 0);
    AddProxy("second.example", 3128, 0);
    Options->UseIEProxySettings = false;
    Options->UseHTTPProxy = true;
    Options->HTTPProxyServerID = 2;
    Run(7, [&](TOptionsForm& form) {
        SelectRow(form, 1);
        Click(form, "ProxyMoveUpBitBtn");
        // The chosen proxy has ID 2 and moved from row 1 to row 0. The combo box follows it to
        // index 0, while the stored ID stays 2.
        EXPECT_EQ(Combo(form, "HTTPProxyServerComboBox")->currentIndex(), 0);
        EXPECT_FALSE(Control<QPushButton>(form, "ProxyMoveUpBitBtn")->isEnabled());
        Click(form, "OkSpeedButton");
    });
    EXPECT_EQ(Options->HTTPProxyServerID, 2);
    EXPECT_EQ(TProxyList(Root + "plsh.dat").IDAt(0), 2) << "storing writes the new order";
}

// Text with "name=" entries, split by a semicolon or a blank, answers the entry of the asked
// protocol; plain text serves whichever protocol is asked for. A missing or non-numeric port
// becomes 3128, and empty text gives an empty host with port 0.
TEST(ProxyServerTextTest, ReadsPlainAndPerProtocolSettings)
{
    struct TCase {
        const char* Text;
        const char* Protocol;
        const char* Host;
        int Port;
    } cases[] = {{"http=proxy1:8080;ftp=proxy2:2121", "http", "proxy1", 8080},
                 {"http=proxy1:8080;ftp=proxy2:2121", "ftp", "proxy2", 2121},
                 {"http=proxy1:8080 ftp=proxy2:2121", "ftp", "proxy2", 2121},
                 {"proxy1:8080", "ftp", "proxy1", 8080},
                 {"proxy1", "http", "proxy1", 3128},
                 {"proxy1:x", "http", "proxy1", 3128},
                 {"", "http", "", 0}};
    for (const TCase& c : cases) {
        // No case expects "old" or -1, so a value left unset by the parser fails the comparison,
        // even for the empty text.
        QString host = "old";
        int port = -1;
        ParseProxyServerText(c.Text, c.Protocol, host, port);
        EXPECT_EQ(host, c.Host) << c.Text << " " << c.Protocol;
        EXPECT_EQ(port, c.Port) << c.Text << " " << c.Protocol;
    }
}

// The editor is a member, so the modal handlers reach its controls through this, and a test can
// run the same window twice.
class ProxyInfoFormTest : public OptionsPageFixture {
protected:
    TProxyInfoForm Editor;
};

TEST_F(ProxyInfoFormTest, TheTypeProposesItsPortOnlyWithoutAServer)
{
    QString line;
    // Execute does not return until the window closes, so the checks on the open editor run in
    // this handler, which ends by pressing OK.
    OnNextModal([this](QWidget*) {
        EXPECT_EQ(Editor.ProxyPasswordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Editor.ProxyPortEdit->text(), "3128");
        EXPECT_FALSE(Editor.UseFTPProxyPasvModeCheckBox->isEnabled());
        Editor.ProxyTypeComboBox->setCurrentIndex(3);
        EXPECT_EQ(Editor.ProxyPortEdit->text(), "1080");
        Editor.ProxyTypeComboBox->setCurrentIndex(2);
        EXPECT_FALSE(Editor.ProxyPasswordEdit->isEnabled()) << "SOCKS4 has no password";
        Editor.ProxyServerEdit->setText("proxy.example");
        Editor.ProxyPortEdit->setText("9050");
        // With a server entered, going from type 2 to 3 leaves 9050 alone; the same type proposed
        // 1080 while the server was empty.
        Editor.ProxyTypeComboBox->setCurrentIndex(3);
        EXPECT_EQ(Editor.ProxyPortEdit->text(), "9050");
        Editor.grab().save(ScreenshotPath("ProxyInfoForm"));
        Editor.OkSpeedButton->click();
    });
    // The line is empty, so the entry is new and takes the ID passed here, 7.
    ASSERT_EQ(Editor.Execute(line, 7), 1);
    EXPECT_EQ(line, "<id>7</id><server>proxy.example</server><port>9050</port><user></user><password>"
                    "</password><type>3</type><nocache>1</nocache><pasv>0</pasv>");
    EXPECT_TRUE(Fake.Messages.isEmpty());
}

TEST_F(ProxyInfoFormTest, ADoubtfulEntryAsksAndAnExistingOneKeepsItsID)
{
    QString line = TProxyList::MakeLine(4, "abc", 3128, "u", "p", 1, 0, 1);
    // Pressing OK with the server "abc" raises a question. The answers are used in order: No for
    // the first press, Yes for the second.
    Fake.MessageAnswers = {mrNo, mrYes};
    OnNextModal([this](QWidget*) {
        EXPECT_FALSE(Editor.FindProxyButton->isEnabled());
        EXPECT_TRUE(Editor.UseFTPProxyPasvModeCheckBox->isChecked());
        EXPECT_EQ(Editor.ProxyPasswordEdit->text(), "p");
        Editor.OkSpeedButton->click();
        EXPECT_TRUE(Editor.isVisible()) << "No keeps the editor open";
        Editor.OkSpeedButton->click();
    });
    // The line already carries ID 4, which wins over the 9 offered for a new entry.
    ASSERT_EQ(Editor.Execute(line, 9), 1);
    ASSERT_EQ(Fake.Messages.size(), 2);
    EXPECT_EQ(Fake.Messages[0].DefaultButton, "NO");
    EXPECT_TRUE(line.startsWith("<id>4</id><server>abc</server>"));

    const QString before = line;
    ClickOnNextModal("CancelSpeedButton");
    // Cancel answers 2 and must leave the caller's line as it was.
    EXPECT_EQ(Editor.Execute(line, 9), 2);
    EXPECT_EQ(line, before);
}

TEST_F(ProxyInfoFormTest, FindReadsTheProcessProxyThenTheUsersOne)
{
    qputenv("ftp_proxy", "http://ftpproxy.example:2121");
    // The user, the password and the closing slash must not end up in the server or port field.
    qputenv("all_proxy", "socks5://user:pw@allproxy.example:1080/");
    QString line;
    OnNextModal([this](QWidget*) {
        Editor.FindProxyButton->click();
        EXPECT_EQ(Editor.ProxyServerEdit->text(), "allproxy.example") << "no http_proxy: the user's proxy";
        EXPECT_EQ(Editor.ProxyPortEdit->text(), "1080");
        // Type 4 makes the same button read ftp_proxy, so the second press replaces the first
        // answer.
        Editor.ProxyTypeComboBox->setCurrentIndex(4);
        Editor.FindProxyButton->click();
        EXPECT_EQ(Editor.ProxyServerEdit->text(), "ftpproxy.example");
        EXPECT_EQ(Editor.ProxyPortEdit->text(), "2121");
        Editor.CancelSpeedButton->click();
    });
    Editor.Execute(line, 1);
    // The environment belongs to the whole process, so the variables are removed before another
    // test can read them.
    qunsetenv("ftp_proxy");
    qunsetenv("all_proxy");
}

} // namespace
