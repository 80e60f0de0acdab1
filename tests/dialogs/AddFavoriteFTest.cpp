/*
 * Drives the dialog that adds and edits favorites against a small list stored in a temporary
 * folder. PrepareAdd or PrepareEdit fills the controls, a click on OK checks the name, and then
 * either the list changes and the dialog is accepted, or it stays open with result 0. A fake main
 * window records the messages and gives the answers queued beforehand.
 */
#include "dialogs/download/AddFavoriteF.h"

#include "core/FakeMainWindow.h"
#include "core/Language.h"
#include "dialogs/download/MyFavoriteList.h"
#include "support/TestEnv.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test starts with three entries: the folder Mirrors, the folder Inner inside it, and the
// link Site at the top level.
class AddFavoriteFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
        Folder = List.Add(-1, 0, 0, "Mirrors", "", "", "")->ID;
        List.Add(-1, Folder, 0, "Inner", "", "", "");
        List.Add(-1, 0, 1, "Site", "ftp://s.example/", "", "");
    }
    // The language object is a member of the fixture, so the global pointer to it is cleared
    // before it is destroyed.
    void TearDown() override { SetLanguage(nullptr); }
    void Confirm(TAddFavoriteForm& dialog) { dialog.OkSpeedButton->click(); }

    QTemporaryDir Dir;
    TLanguage Language;
    TFakeMainWindow Fake;
    TServiceScope Services{{.MainWindow = &Fake}};
    TMyFavoriteList List{Dir.filePath("favorites.xml")};
    int Folder = 0;
};

} // namespace

TEST_F(AddFavoriteFTest, AddsIntoTheChosenFolderAndSaves)
{
    TAddFavoriteForm dialog(nullptr);
    dialog.PrepareAdd(&List, "h.example", "ftp://h.example/pub/", "bob", "pw");
    QStringList folders;
    for (int i = 0; i < dialog.CategoryComboBoxEx->count(); ++i)
        folders << dialog.CategoryComboBoxEx->itemText(i);
    EXPECT_EQ(folders, (QStringList{"", "Mirrors", "  Inner"})) << "folders only, indented by depth";
    // Index 0 is the blank entry for the top level, so 1 is Mirrors.
    dialog.CategoryComboBoxEx->setCurrentIndex(1);
    Confirm(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TMyFavorite* added = List.Items.back().get();
    EXPECT_EQ(added->Name, "h.example");
    EXPECT_EQ(added->ParentID, Folder);
    EXPECT_EQ(added->FavoriteType, 1);
    EXPECT_EQ(added->Password, "pw");
    // A second list made on the same file name reads what is on disk: the three entries of the
    // set-up and the new one.
    EXPECT_EQ(TMyFavoriteList(List.FileName).Items.size(), 4u) << "adding saves the list";
}

// A taken name asks whether to replace; yes turns even a folder's address and login into the new ones
// (it stays a folder), no leaves the dialog open. An empty name is refused.
TEST_F(AddFavoriteFTest, TakenNameAsksAndEmptyNameIsRefused)
{
    TAddFavoriteForm dialog(nullptr);
    // "MIRRORS" collides with the folder Mirrors, because names are compared without regard to
    // case.
    dialog.PrepareAdd(&List, "MIRRORS", "ftp://m.example/", "u", "p");
    Fake.MessageAnswers = {mrNo};
    Confirm(dialog);
    EXPECT_EQ(dialog.result(), 0) << "still open";
    ASSERT_EQ(Fake.Messages.size(), 1);
    EXPECT_EQ(Fake.Messages[0].Buttons, "YES NO");
    Fake.MessageAnswers = {mrYes};
    Confirm(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const TMyFavorite* folder = List.FindByID(Folder);
    EXPECT_EQ(folder->URL, "ftp://m.example/");
    EXPECT_TRUE(folder->IsFolder());
    // Still three entries: the yes changed the folder in place and added nothing.
    EXPECT_EQ(List.Items.size(), 3u);

    TAddFavoriteForm empty(nullptr);
    // A name of blanks only counts as empty.
    empty.PrepareAdd(&List, " ", "ftp://e.example/", "", "");
    Confirm(empty);
    EXPECT_EQ(empty.result(), 0);
    EXPECT_EQ(Fake.Messages.last().Text, "Type a name for the favorite.");
    EXPECT_EQ(List.Items.size(), 3u);
}

TEST_F(AddFavoriteFTest, EditRefusesASiblingsNameAndNewFolderChoosesItself)
{
    TAddFavoriteForm dialog(nullptr);
    // The list holds its entries through owning pointers, so this one stays valid while a folder
    // is added below.
    TMyFavorite* site = List.Items.back().get();
    dialog.PrepareEdit(&List, site);
    EXPECT_EQ(dialog.windowTitle(), "Edit favorite");
    dialog.NameEdit->setText("mirrors");
    Confirm(dialog);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(Fake.Messages.last().Text, "This folder already has an entry of that name.");
    EXPECT_EQ(site->Name, "Site");

    // Replaces the question for a name, which would otherwise wait for a user.
    dialog.AskName = [](const QString&, const QString&) { return QString("Archive"); };
    dialog.NewFolderBitBtnClick();
    EXPECT_EQ(dialog.CategoryComboBoxEx->currentText(), "Archive");
    // A new folder is made inside the chosen one. Back at the top level, "archive" meets the
    // existing Archive; with Archive still selected it would not be a sibling.
    dialog.CategoryComboBoxEx->setCurrentIndex(0);
    dialog.AskName = [](const QString&, const QString&) { return QString("archive"); };
    dialog.NewFolderBitBtnClick();
    EXPECT_EQ(List.Items.size(), 4u) << "the second one's name is taken";
    EXPECT_EQ(dialog.CategoryComboBoxEx->currentText(), "Archive") << "the folder of that name is chosen";
    dialog.NameEdit->setText("Site");
    Confirm(dialog);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // OK also moves the entry: Archive was left selected in the box, so it becomes the new parent
    // of Site.
    EXPECT_EQ(site->ParentID, List.FindSibling("Archive", 0, nullptr)->ID);
}
