#include "dialogs/download/SiteExplorerF.h"

#include "core/FakeMainWindow.h"
#include "core/ImageList.h"
#include "core/Language.h"
#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "core/ServiceHost.h"
#include "core/URLsList.h"
#include "dialogs/download/CatchURLsF.h"
#include "dialogs/download/MyFavoriteList.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/toolbar/ToolbarPictures.h"
#include "peers/FtpPeers.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using Peers::TFtpPeer;

namespace {

class TRecordingExplorerHost : public ISiteExplorerMainWindow {
public:
    QStringList Calls;
    QStringList SavedLines;
    void AddDownloadFromSiteExplorer(const QString& url, const QString& user,
                                     const QString& password) override
    {
        Calls << "add " + url + " " + user + " " + password;
    }
    void AddURLsFromSiteExplorer() override { Calls << "urls"; }
    void SetLastClipboardURL(const QString& text) override { Calls << "clipboard " + text; }
    void ShowOptionsDialog(int page, QWidget*) override { Calls << QString("options %1").arg(page); }
    void SaveLogToFile(const QStringList& lines, const QString& fileName, QWidget*) override
    {
        Calls << "save " + fileName;
        SavedLines = lines;
    }
};

QStringList RowNames(const QTreeWidget* list)
{
    QStringList names;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        names << list->topLevelItem(row)->text(0);
    return names;
}

QTreeWidgetItem* Row(const QTreeWidget* list, const QString& name)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        if (list->topLevelItem(row)->text(0) == name)
            return list->topLevelItem(row);
    return nullptr;
}

QIcon Filled(const QColor& colour, int side = 16)
{
    QPixmap picture(side, side);
    picture.fill(colour);
    return QIcon(picture);
}

QColor CentreOf(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage();
    return image.isNull() ? QColor() : image.pixelColor(8, 8);
}

// A skin that has the window draw its toolbar: a background 30 high and three button frames.
class TDrawnToolbar : public IToolbarPictures {
public:
    TDrawnToolbar()
    {
        BackgroundPicture = QImage(40, 30, QImage::Format_RGB32);
        BackgroundPicture.fill(QColor(0, 90, 0));
        Frames.Width = Frames.Height = 30;
        for (int frame = 0; frame < 3; ++frame) {
            QImage tile(30, 30, QImage::Format_RGB32);
            tile.fill(QColor(200, 200, frame * 100));
            Frames.Images << tile;
        }
    }
    const TImageList* ToolbarImages() const override { return nullptr; }
    const TImageList* ToolbarDisabledImages() const override { return nullptr; }
    const TImageList* ToolbarHotImages() const override { return nullptr; }
    const TImageList& ButtonBackgrounds() const override { return Frames; }
    const QImage& Background() const override { return BackgroundPicture; }
    bool IsBackgroundDrawn() const override { return true; }
    int ButtonSize() const override { return 30; }
    int PanelHeight() const override { return 35; }

    QImage BackgroundPicture;
    TImageList Frames;
};

// The main window under a skin, as the explorer sees it.
class TSkinnedExplorerHost : public TRecordingExplorerHost {
public:
    const IToolbarPictures* ToolbarPictures() const override { return Drawn ? &Toolbar : nullptr; }
    bool ToolCaptionsAllowed() const override { return !Drawn; }
    QIcon CommandPicture(const QString& action) const override
    {
        return action == "SiteManagerAction" ? Filled(Qt::blue) : QIcon();
    }
    QSize CommandPictureSize() const override { return QSize(16, 16); }
    QList<QIcon> FolderPictures() const override
    {
        QList<QIcon> pictures;
        for (int i = 0; i < 11; ++i)
            pictures << Filled(QColor(250, i * 20, 0));
        return pictures;
    }

    bool Drawn = false;
    TDrawnToolbar Toolbar;
};

class SiteExplorerFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        TestEnv::UseHome(Dir.path());
        Options.SetDefaults(false);
        Options.UseErrorIgnoring = false;
        Options.IShowInfoWhenError = false;
        Options.IShowProgressWindowOnBegin = false;
        Options.AttemptPause = 0;
        Options.UseFTPPASVMode = true;
        Options.HadAutoSetPasvMode = true;
        Options.UseFilterModeFTPExp = 0;
        SetProgrammOptions(&Options);
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
        Fake.Data = Dir.path() + "/data/";
        Fake.Temp = Dir.path() + "/temp/";
        QDir().mkpath(Fake.Data);
        QDir().mkpath(Fake.Temp);
        Services = std::make_unique<TServiceScope>(TServiceHost{.MainWindow = &Fake});
    }
    void TearDown() override
    {
        Form.reset();
        Services.reset();
        SetLanguage(nullptr);
        SetProgrammOptions(nullptr);
    }
    TSiteExplorerForm& Open()
    {
        Form = std::make_unique<TSiteExplorerForm>(&Host);
        Form->show();
        return *Form;
    }
    bool WaitRow(const QString& name, int timeoutMs = 20000)
    {
        return TestEnv::WaitUntil([&] { return Row(Form->ListView, name) != nullptr; }, timeoutMs);
    }
    void SelectRows(const QStringList& names)
    {
        Form->ListView->clearSelection();
        for (const QString& name : names)
            Row(Form->ListView, name)->setSelected(true);
        Form->ListView->setFocus();
        Form->UpdateActions();
    }
    void SaveScreenshot(const QString& name)
    {
        const QString folder = QDir::currentPath() + "/screenshots/";
        QDir().mkpath(folder);
        EXPECT_TRUE(Form->grab().save(folder + name + ".png"));
    }
    std::string LogText() const
    {
        QStringList lines;
        for (int row = 0; row < Form->LogListView->topLevelItemCount(); ++row)
            lines << Form->LogListView->topLevelItem(row)->text(2);
        return lines.join('\n').toStdString();
    }

    QTemporaryDir Dir;
    TProgrammOptions Options;
    TLanguage Language;
    TFakeMainWindow Fake;
    TRecordingExplorerHost Host;
    std::unique_ptr<TServiceScope> Services;
    std::unique_ptr<TSiteExplorerForm> Form;
};

} // namespace

// A site opens at a typed file's folder with the file listed; a folder row opens its folder, listed over
// the same login; one chosen entry goes to the add-download window, several to "urls.xml" for the
// caught-links window, and a chosen file downloads byte-equal from the URL the explorer hands over.
TEST_F(SiteExplorerFTest, OpensAtPathListsFoldersAndHandsOverChosenEntries)
{
    TFtpPeer peer;
    const QByteArray data = QByteArray("explorer file ").repeated(5000);
    ASSERT_TRUE(peer.AddFile("pub/file.zip", data) && peer.AddFile("pub/readme.txt", "r") &&
                peer.AddFile("pub/sub/inner.bin", "in") && peer.Start(TFtpPeer::Vsftpd));
    TSiteExplorerForm& form = Open();
    form.OpenSite(peer.BaseURL() + "/pub/file.zip", "", "");
    ASSERT_TRUE(WaitRow("readme.txt")) << LogText();
    EXPECT_TRUE(Row(form.ListView, "file.zip"));
    EXPECT_EQ(form.SelectedFolder()->Path, "/pub");
    EXPECT_TRUE(form.windowTitle().endsWith(" - [127.0.0.1]"));
    EXPECT_EQ(form.StatusPanels[2]->text(), "Files: 2");
    EXPECT_EQ(form.StatusPanels[1]->text(), "Folders: 1");
    EXPECT_EQ(form.URLComboBox->itemText(0), peer.BaseURL() + "/pub/file.zip");
    EXPECT_EQ(form.TreeView->topLevelItem(0)->text(0), "ftp://127.0.0.1");

    QTreeWidgetItem* sub = Row(form.ListView, "sub");
    ASSERT_TRUE(sub);
    form.ListViewActivate(sub);
    ASSERT_TRUE(WaitRow("inner.bin")) << LogText();
    EXPECT_EQ(form.SelectedFolder()->Name, "sub");
    EXPECT_EQ(form.URLComboBox->currentText(), peer.BaseURL() + "/pub/sub");
    EXPECT_EQ(peer.Commands().count("USER anonymous"), 1);
    SaveScreenshot("SiteExplorerForm");

    // Back up through the parent link row when the server lists one, else through the tree.
    form.TreeView->setCurrentItem(form.TreeView->currentItem()->parent());
    ASSERT_TRUE(WaitRow("file.zip"));
    SelectRows({"file.zip"});
    ASSERT_TRUE(form.AddURLsAction->isEnabled());
    form.AddURLsAction->trigger();
    ASSERT_EQ(Host.Calls.size(), 1);
    EXPECT_EQ(Host.Calls[0], "add " + peer.BaseURL() + "/pub/file.zip  ");
    EXPECT_EQ(form.StatusPanels[0]->text(), peer.BaseURL() + "/pub/file.zip");
    form.CopyURLAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), peer.BaseURL() + "/pub/file.zip") << "with its port";
    EXPECT_EQ(Host.Calls.last(), "clipboard " + peer.BaseURL() + "/pub/file.zip");

    SelectRows({"file.zip", "readme.txt", "sub"});
    form.AddURLsAction->trigger();
    EXPECT_EQ(Host.Calls.last(), "urls");
    EXPECT_EQ(QFile::permissions(URLsListPath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
    TURLsList list;
    ASSERT_TRUE(ReadURLsList(URLsListPath(), list));
    TCatchURLsForm caught(nullptr, TCatchFilter{});
    caught.Fill(2, list);
    QStringList hrefs;
    for (const auto& row : caught.Rows())
        hrefs << row.Href.section('/', -1) + (row.Marked ? "+" : "-");
    hrefs.sort();
    EXPECT_EQ(hrefs, (QStringList{"file.zip+", "readme.txt+", "sub+"}));

    // The handed-over address downloads the file as it is.
    TDownloadFileList downloads(&Options);
    TAddDownloadParameters parameters;
    parameters.URL = Host.Calls[0].section(' ', 1, 1);
    parameters.SaveDir = Dir.path() + "/down/";
    parameters.AddPaused = true;
    QDir().mkpath(parameters.SaveDir);
    downloads.AddDownload(parameters);
    TDownloadFileData* record = downloads.At(downloads.Count() - 1);
    record->StartEngine();
    ASSERT_TRUE(TestEnv::WaitUntil(
        [&] { return record->State == dsComplete && QFileInfo(record->TargetPath).size() == data.size(); },
        30000));
    EXPECT_EQ(TestEnv::ReadFile(record->TargetPath), data) << record->TargetPath.toStdString();
}

// The address box: a non-FTP address is refused with a message; the same host in other letter case and
// with another login is the same site; a typed password is masked in the box and the history and kept
// for the listing.
TEST_F(SiteExplorerFTest, AddressesOpenOneSiteAndMaskThePassword)
{
    TSiteExplorerForm& form = Open();
    form.URLComboBox->setEditText("http://h.example/");
    form.URLSpeedButton->click();
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Text, "Type an address that begins with ftp://.");
    EXPECT_TRUE(form.Hosts.empty());

    form.URLComboBox->setEditText("ftp://bob:s3cret@127.0.0.1:1/a/b/");
    form.URLSpeedButton->click();
    form.URLComboBox->setEditText("ftp://BOB@127.0.0.1:1/c/");
    form.URLSpeedButtonClick();
    ASSERT_EQ(form.Hosts.size(), 1u);
    TMainHost* host = form.Hosts[0].get();
    EXPECT_EQ(host->User, "bob") << "the site keeps its first login";
    EXPECT_EQ(host->Password, "s3cret");
    EXPECT_EQ(form.URLComboBox->currentText(), "ftp://bob:****@127.0.0.1:1/c");
    for (int i = 0; i < form.URLComboBox->count(); ++i)
        EXPECT_FALSE(form.URLComboBox->itemText(i).contains("s3cret"));
    EXPECT_FALSE(TestEnv::ReadFile(Fake.Temp + "FTPExpURLComboBox.hnt").contains("s3cret"));
    EXPECT_EQ(MaskedURL("ftp://u@h/x:y@z"), "ftp://u@h/x:y@z");
    EXPECT_EQ(MaskedURL("ftp://h/p"), "ftp://h/p");
    host->Stop();
}

// Sorting by a column click and its reversal, stored for the next start; the filter keeps folders and
// files without extension and counts with its own text.
TEST_F(SiteExplorerFTest, SortAndFilterTheFileList)
{
    TSiteExplorerForm& form = Open();
    form.URLComboBox->setEditText("ftp://127.0.0.1:1/");
    form.URLSpeedButtonClick();
    TMainHost* host = form.Hosts[0].get();
    host->Stop();
    TFileFolder* root = host->Root.get();
    root->State = flListed;
    for (const auto& [name, kind, size] : std::initializer_list<std::tuple<const char*, int, qint64>>{
             {"b.zip", fkFile, 300}, {"a.txt", fkFile, 200}, {"README", fkFile, 100}, {"dir", fkFolder, 0}})
        root->AddOrUpdateChild(
            std::make_unique<TFileFolder>(QString("/") + name, QDateTime(), size, false, kind, name));
    form.FillFileList(root, false);
    EXPECT_EQ(RowNames(form.ListView), (QStringList{"dir", "a.txt", "b.zip", "README"}));
    const int sizeColumn = 2;
    form.ColumnClick(sizeColumn);
    EXPECT_EQ(RowNames(form.ListView), (QStringList{"dir", "README", "a.txt", "b.zip"}));
    form.ColumnClick(sizeColumn);
    EXPECT_EQ(RowNames(form.ListView), (QStringList{"dir", "b.zip", "a.txt", "README"}));
    EXPECT_EQ(Options.Registry->ReadSetting("FTPExpSortByIndex"), "-3");

    Options.UseFilterModeFTPExp = 2;
    Options.FTPExpDownloadExtensions = "ZIP EXE";
    form.FillFileList(root, false);
    EXPECT_EQ(RowNames(form.ListView), (QStringList{"dir", "b.zip", "README"}));
    EXPECT_EQ(form.StatusPanels[2]->text(), "Files (filtered): 2");

    // Only a parent link chosen: nothing to add.
    root->AddOrUpdateChild(std::make_unique<TFileFolder>("/", QDateTime(), 0, false, fkParent, ".."));
    form.FillFileList(root, false);
    SelectRows({".."});
    EXPECT_FALSE(form.AddURLsAction->isEnabled());
    form.Hosts.clear();
}

TEST_F(SiteExplorerFTest, ToolbarLayoutStringRoundTrips)
{
    const struct {
        const char* Stored;
        QList<int> Shown;
    } cases[] = {
        {"113 105 100", {0, 5, 13}},
        {"13 5 0", {0, 4, 5, 7, 8, 10, 11, 13}},
        {"", {0, 4, 5, 7, 8, 10, 11, 13}},
        {"110 107 x 100", {7, 10}},
        {"150 119 104", {4}},
    };
    for (const auto& c : cases) {
        Options.Registry->WriteSetting("ToolButtonsFTPExp", c.Stored);
        TSiteExplorerForm& form = Open();
        QList<int> shown;
        for (QAction* action : form.ToolBar->actions())
            shown << action->property("toolbarSlot").toInt();
        EXPECT_EQ(shown, c.Shown) << c.Stored;
        const QString written = form.ToolbarLayoutText();
        Options.Registry->WriteSetting("ToolButtonsFTPExp", written);
        form.BuildToolbar();
        EXPECT_EQ(form.ToolbarLayoutText(), written) << c.Stored;
        EXPECT_EQ(form.ToolBar->actions().size(), c.Shown.size());
    }
    EXPECT_EQ(Form->ToolBar->actions().value(0), Form->RefreshAction);
}

// A long log shows its newest 31 lines at once and older ones a second later; a line of two parts takes
// two rows and copies with the second part under the first one's text.
TEST_F(SiteExplorerFTest, LogPanelGrowsAndCopiesIndented)
{
    TSiteExplorerForm& form = Open();
    TLogList log([&](const TLogList& list, const TLogItem& item) { form.LogLineAdded(list, item); });
    for (int i = 1; i <= 300; ++i)
        log.Add(0, lkInfo, QString("line %1").arg(i));
    log.Add(0, lkReceived, "first part\r\n  second part");
    form.ShowLog(&log, false);
    EXPECT_EQ(form.LogListView->topLevelItemCount(), 32);
    EXPECT_EQ(form.LogListView->topLevelItem(0)->text(0), "271");
    EXPECT_TRUE(form.OlderLogLinesPending);
    form.TimerTimer();
    EXPECT_EQ(form.LogListView->topLevelItemCount(), 32 + 171);
    EXPECT_EQ(form.LogListView->topLevelItem(0)->text(2), "line 100");
    EXPECT_FALSE(form.OlderLogLinesPending);

    log.Add(0, lkInfo, "live");
    EXPECT_EQ(form.LogListView->topLevelItem(form.LogListView->topLevelItemCount() - 1)->text(2), "live");
    const int last = form.LogListView->topLevelItemCount();
    form.LogListView->topLevelItem(last - 3)->setSelected(true);
    form.LogListView->topLevelItem(last - 2)->setSelected(true);
    const QStringList copied = form.SelectedLogLines();
    ASSERT_EQ(copied.size(), 2);
    EXPECT_TRUE(copied[0].startsWith("301 ") && copied[0].endsWith(" first part"));
    EXPECT_EQ(copied[1].indexOf("second part"), copied[0].indexOf("first part"));
    form.SaveToFileLogMenuItem->trigger();
    EXPECT_EQ(Host.Calls.last(), "save default.log");
    EXPECT_EQ(Host.SavedLines.size(), 303);
    form.ShowLog(nullptr, true);
    EXPECT_EQ(log.Filter, -1);
}

// The favourites menu lists the file's tree and opens a site with its login.
TEST_F(SiteExplorerFTest, FavouritesMenuOpensItsSites)
{
    TMyFavoriteList file(Fake.Data + "favorites.xml");
    const int folder = file.Add(-1, 0, 0, "Work", "", "", "")->ID;
    file.Add(-1, folder, 1, "Build server", "ftp://127.0.0.1:1/builds/", "ann", "pw");
    ASSERT_TRUE(file.Save());
    TSiteExplorerForm& form = Open();
    const QList<QAction*> items = form.FavoritesMenu->actions();
    ASSERT_EQ(items.size(), 4);
    QMenu* work = items[3]->menu();
    ASSERT_TRUE(work);
    EXPECT_EQ(work->title(), "Work");
    ASSERT_EQ(work->actions().size(), 1);
    work->actions()[0]->trigger();
    ASSERT_EQ(form.Hosts.size(), 1u);
    EXPECT_EQ(form.Hosts[0]->GetListJob()->User, "ann");
    EXPECT_EQ(form.Hosts[0]->GetListJob()->Password, "pw");
    EXPECT_EQ(form.SelectedFolder()->Path, "/builds");
    form.Hosts[0]->Stop();
}

// Under a skin the explorer's toolbar takes the main window's pictures of the commands it shares with it
// (the others keep theirs), shows captions only while the skin leaves the toolbar to the desktop style,
// and is drawn with the skin's background and frames when the skin asks; the sort mark and the site
// pictures are the skin's.
TEST_F(SiteExplorerFTest, TheToolbarAndThePicturesFollowTheMainWindowsSkin)
{
    TSkinnedExplorerHost skinned;
    Options.UseFTPExplorerToolButtonCaption = true;
    Form = std::make_unique<TSiteExplorerForm>(&skinned);
    Form->show();
    TestEnv::Spin(20);
    EXPECT_EQ(CentreOf(Form->SiteManagerAction->icon()), QColor(Qt::blue));
    EXPECT_FALSE(Form->RefreshAction->icon().isNull());
    EXPECT_NE(CentreOf(Form->RefreshAction->icon()), QColor(Qt::blue));
    EXPECT_EQ(Form->ToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    const int sorted = std::abs(Form->SortIndex) - 1;
    EXPECT_EQ(CentreOf(Form->ListView->headerItem()->icon(sorted)),
              QColor(250, Form->SortIndex < 0 ? 20 : 0, 0));

    skinned.Drawn = true;
    Form->ApplySkin();
    TestEnv::Spin(20);
    EXPECT_EQ(Form->ToolBar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    QWidget* refresh = Form->ToolBar->widgetForAction(Form->RefreshAction);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->minimumSize(), QSize(30, 30));
    EXPECT_EQ(refresh->grab().toImage().pixelColor(1, 1), QColor(200, 200, 0)); // frame 0: normal
    SaveScreenshot("SiteExplorerForm-skin-toolbar");
}

// Links of a site the shown explorer has open go to the explorer, at their folder; other sites, other
// schemes and a hidden explorer leave them to the add-download window. Only its file list is the list
// that drags its entries out.
TEST_F(SiteExplorerFTest, TakesLinksOfItsOpenSitesWhileShown)
{
    TSiteExplorerForm& form = Open();
    form.URLComboBox->setEditText("ftp://127.0.0.1:1/");
    form.URLSpeedButtonClick();
    form.Hosts[0]->Stop();
    EXPECT_TRUE(form.ReuseForUrl("ftp://127.0.0.1:1/pub/a.zip"));
    form.Hosts[0]->Stop();
    ASSERT_EQ(form.Hosts.size(), 1u);
    EXPECT_EQ(form.SelectedFolder()->Path, "/pub");
    for (const char* other : {"ftp://127.0.0.2:1/a.zip", "http://127.0.0.1:1/a.zip", "not a link"})
        EXPECT_FALSE(form.ReuseForUrl(other)) << other;
    EXPECT_EQ(form.Hosts.size(), 1u);
    form.hide();
    EXPECT_FALSE(form.ReuseForUrl("ftp://127.0.0.1:1/pub/a.zip"));

    EXPECT_TRUE(form.IsFileList(form.ListView));
    EXPECT_FALSE(form.IsFileList(form.TreeView));
    EXPECT_FALSE(form.IsFileList(nullptr));
    form.Hosts.clear();
}
