/*
 * Drives the form that arranges favourites over a list in a temporary folder, without showing a
 * window. The fixture fills the list first and then hands it to Prepare, which builds the tree
 * from it. Tests select an item by name, call the form's action methods directly and compare the
 * list with the tree. Items are mostly looked up afresh by name, because an action may build the
 * tree again and leave old item pointers dangling.
 */
#include "dialogs/download/ArrangeFavoritesF.h"

#include "core/FakeMainWindow.h"
#include "core/Language.h"
#include "dialogs/download/MyFavoriteList.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Searches every level of the tree and returns the first match, or null when nothing has that
// name, because value(0) yields a default pointer on an empty list.
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& name)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.value(0);
}

class ArrangeFavoritesFTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
        // The returned ID is kept because the next call passes it as the parent, so Work has to be
        // added before Sub.
        Work = List.Add(-1, 0, 0, "Work", "", "", "")->ID;
        Sub = List.Add(-1, Work, 0, "Sub", "", "", "")->ID;
        Site = List.Add(-1, 0, 1, "Site", "ftp://s.example/", "", "")->ID;
        List.Add(-1, 0, 0, "New folder #1", "", "", "");
        Form.Prepare(&List);
    }
    void TearDown() override { SetLanguage(nullptr); }
    void Select(const QString& name) { Form.TreeView->setCurrentItem(Find(Form.TreeView, name)); }

    // Order matters here: the list takes its path from Dir and the service scope points at Fake.
    // Destruction runs backwards, so the form goes before the list it was given.
    QTemporaryDir Dir;
    TLanguage Language;
    TFakeMainWindow Fake;
    TServiceScope Services{{.MainWindow = &Fake}};
    TMyFavoriteList List{Dir.filePath("favorites.xml")};
    TArrangeFavoritesForm Form{nullptr};
    int Work = 0, Sub = 0, Site = 0;
};

} // namespace

TEST_F(ArrangeFavoritesFTest, TreeActionsFollowTheList)
{
    EXPECT_EQ(Form.TreeView->topLevelItem(0)->text(0), "Favorites");
    EXPECT_FALSE(Form.DeleteAction->isEnabled()) << "nothing selected at first";
    Select("Favorites");
    EXPECT_TRUE(Form.NewFolderAction->isEnabled());
    Form.NewFolderActionExecute();
    EXPECT_TRUE(List.FindSibling("New folder #2", 0, nullptr)) << "#1 is taken";

    Select("Site");
    EXPECT_FALSE(Form.NewFolderAction->isEnabled());
    EXPECT_TRUE(Form.UpAction->isEnabled());
    // Site stood behind Work at the top level; one step up makes it the first child of parent 0,
    // and the selection stays on it.
    Form.MoveActionExecute(true);
    EXPECT_EQ(List.NextChild(0, -1)->ID, Site);
    EXPECT_EQ(Form.SelectedFavorite()->ID, Site);

    // Renaming to a sibling's name (in other case) is refused; another name is taken.
    QTreeWidgetItem* item = Find(Form.TreeView, "Site");
    // setText signals the change at once, so the form has already answered when the next line
    // runs. The same item is read afterwards, so a rename must not rebuild the tree.
    item->setText(0, "work");
    EXPECT_EQ(List.FindByID(Site)->Name, "Site");
    EXPECT_EQ(item->text(0), "Site");
    EXPECT_EQ(Fake.Messages.size(), 1);
    item->setText(0, "Renamed");
    EXPECT_EQ(List.FindByID(Site)->Name, "Renamed");

    Select("Work");
    Form.DeleteActionExecute();
    EXPECT_FALSE(List.FindByID(Work));
    EXPECT_FALSE(List.FindByID(Sub)) << "everything below goes with it";
}

TEST_F(ArrangeFavoritesFTest, DropsMoveOnlyWhereTheListAllows)
{
    Select("Work");
    EXPECT_FALSE(Form.CanDropOn(Find(Form.TreeView, "Sub"))) << "never below itself";
    EXPECT_FALSE(Form.CanDropOn(Find(Form.TreeView, "Site"))) << "a site holds nothing";
    EXPECT_FALSE(Form.CanDropOn(Form.TreeView->topLevelItem(0))) << "already at the top level";
    Select("Sub");
    EXPECT_TRUE(Form.DropOn(Form.TreeView->topLevelItem(0)));
    EXPECT_EQ(List.FindByID(Sub)->ParentID, 0);
    EXPECT_EQ(Form.SelectedFavorite()->ID, Sub);
    Select("Site");
    EXPECT_TRUE(Form.DropOn(Find(Form.TreeView, "Work")));
    EXPECT_EQ(List.FindByID(Site)->ParentID, Work);
    EXPECT_EQ(Find(Form.TreeView, "Site")->parent(), Find(Form.TreeView, "Work"));

    // Editing a site runs the add dialog; the tree is built again around it.
    int edited = 0;
    // Replaces the dialog, so no modal loop blocks the test.
    Form.EditSite = [&](TMyFavoriteList*, TMyFavorite* favorite) {
        ++edited;
        favorite->Name = "Edited";
        return 1;
    };
    Select("Site");
    Form.EditActionExecute();
    EXPECT_EQ(edited, 1);
    EXPECT_TRUE(Find(Form.TreeView, "Edited"));
}

// Cancel after changes: the caller reads the file again, which brings deleted favourites back.
TEST_F(ArrangeFavoritesFTest, ReloadAfterCancelUndoesDeletions)
{
    ASSERT_TRUE(List.Save());
    Select("Work");
    Form.DeleteActionExecute();
    ASSERT_FALSE(List.FindByID(Work));
    // The IDs from SetUp still find both folders, so they have to survive saving and loading.
    ASSERT_TRUE(List.Load());
    EXPECT_TRUE(List.FindByID(Work) && List.FindByID(Sub));
    Form.Prepare(&List);
    EXPECT_TRUE(Find(Form.TreeView, "Sub"));
}
