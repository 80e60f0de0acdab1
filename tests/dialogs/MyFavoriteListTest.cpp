#include "dialogs/download/MyFavoriteList.h"

#include "core/Scrambler.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class MyFavoriteListTest : public ::testing::Test {
protected:
    QString Path() const { return Dir.filePath("favorites.xml"); }
    QStringList Children(const TMyFavoriteList& list, int parent) const
    {
        QStringList names;
        for (TMyFavorite* child = list.NextChild(parent, -1); child;
             child = list.NextChild(parent, child->ID))
            names << child->Name;
        return names;
    }
    QTemporaryDir Dir;
};

} // namespace

TEST_F(MyFavoriteListTest, FileIsByteExactWithScrambledLogins)
{
    TMyFavoriteList list(Path());
    list.Add(-1, 0, 0, "Mirrors", "", "", "");
    list.Add(-1, 1, 1, "Ünïcode site", "ftp://h.example:2121/pub/", "bob", "s3cret");
    list.Add(-1, 0, 1, "Login only", "", "", "pw");
    ASSERT_TRUE(list.Save());
    const QString user = ScramblePassword("bob", FtpFavouriteUserSeed);
    const QString password = ScramblePassword("s3cret", FtpFavouritePasswordSeed);
    const QString expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<FavoriteList\r\n"
                             "   NextID=\"4\">\r\n"
                             " <MyFavorite>\r\n"
                             "         <ID>1</ID>\r\n"
                             "         <ParentID>0</ParentID>\r\n"
                             "         <FavoriteType>0</FavoriteType>\r\n"
                             "         <Name>Mirrors</Name>\r\n"
                             " </MyFavorite>\r\n"
                             " <MyFavorite>\r\n"
                             "         <ID>2</ID>\r\n"
                             "         <ParentID>1</ParentID>\r\n"
                             "         <FavoriteType>1</FavoriteType>\r\n"
                             "         <Name>Ünïcode site</Name>\r\n"
                             "         <URL>ftp://h.example:2121/pub/</URL>\r\n"
                             "         <User>" +
                             user +
                             "</User>\r\n"
                             "         <Password>" +
                             password +
                             "</Password>\r\n"
                             " </MyFavorite>\r\n"
                             " <MyFavorite>\r\n"
                             "         <ID>3</ID>\r\n"
                             "         <ParentID>0</ParentID>\r\n"
                             "         <FavoriteType>1</FavoriteType>\r\n"
                             "         <Name>Login only</Name>\r\n"
                             "         <Password>" +
                             ScramblePassword("pw", FtpFavouritePasswordSeed) +
                             "</Password>\r\n"
                             " </MyFavorite>\r\n"
                             "</FavoriteList>\r\n";
    const QByteArray bytes = TestEnv::ReadFile(Path());
    EXPECT_EQ(bytes, expected.toUtf8());
    EXPECT_FALSE(bytes.contains("s3cret"));
    EXPECT_NE(user, password.left(user.size())) << "each field has its own seed";
    EXPECT_EQ(QFile::permissions(Path()) & (QFile::ReadGroup | QFile::ReadOther), 0);

    TMyFavoriteList again(Path());
    ASSERT_EQ(again.Items.size(), 3u);
    EXPECT_EQ(again.NextID, 4);
    const TMyFavorite* site = again.FindByID(2);
    EXPECT_EQ(site->Name, "Ünïcode site");
    EXPECT_EQ(site->User, "bob");
    EXPECT_EQ(site->Password, "s3cret");
    EXPECT_EQ(site->ParentID, 1);
    EXPECT_EQ(again.SaveText(), bytes);
}

// Deleting the last favourite writes the bare root, so nothing comes back; a list with an invalid
// favourite is not written at all and the file keeps its last good content.
TEST_F(MyFavoriteListTest, EmptyListIsWrittenAndInvalidOneIsNot)
{
    TMyFavoriteList list(Path());
    list.Add(-1, 0, 0, "Folder", "", "", "");
    list.Add(-1, 1, 0, "Inner", "", "", "");
    list.Add(-1, 2, 1, "Deep", "ftp://d.example/", "", "");
    ASSERT_TRUE(list.Save());
    EXPECT_TRUE(list.Delete(1));
    EXPECT_TRUE(list.Items.empty()) << "everything below a folder goes with it";
    EXPECT_FALSE(list.Delete(1));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(TestEnv::ReadFile(Path()), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<FavoriteList\r\n   "
                                         "NextID=\"4\">\r\n</FavoriteList>\r\n");
    EXPECT_TRUE(TMyFavoriteList(Path()).Items.empty());

    list.Add(-1, 0, 1, "Good", "ftp://g.example/", "", "");
    ASSERT_TRUE(list.Save());
    const QByteArray good = TestEnv::ReadFile(Path());
    list.Add(-1, 0, 1, "", "ftp://nameless.example/", "", "");
    EXPECT_FALSE(list.Save());
    EXPECT_EQ(TestEnv::ReadFile(Path()), good);
}

TEST_F(MyFavoriteListTest, ReadingSkipsBadBlocksAndKeepsIDsUnique)
{
    const QByteArray text = "<?xml version=\"1.0\"?>\r\n<FavoriteList\r\n   NextID=\"2\">\r\n"
                            " <MyFavorite><ID>5</ID><ParentID>0</ParentID><FavoriteType>1</FavoriteType>"
                            "<Name>\xe0\xe1</Name></MyFavorite>\r\n"
                            " <MyFavorite><ID>x</ID><ParentID>0</ParentID><FavoriteType>1</FavoriteType>"
                            "<Name>bad</Name></MyFavorite>\r\n</FavoriteList>\r\n";
    TMyFavoriteList list(Path());
    list.LoadText(text);
    ASSERT_EQ(list.Items.size(), 1u);
    EXPECT_EQ(list.Items[0]->Name, QString::fromUtf8("аб")) << "no UTF-8 in the declaration: the ANSI page";
    EXPECT_EQ(list.Add(-1, 0, 1, "new", "", "", "")->ID, 6);

    // A missing file leaves the list as it is.
    EXPECT_FALSE(list.Load(Dir.filePath("missing.xml")));
    EXPECT_EQ(list.Items.size(), 2u);

    // Values cannot end or forge an element.
    list.Add(-1, 0, 1, "a</Name><MyFavorite>", "ftp://x.example/\r\n", "", "");
    ASSERT_TRUE(list.Save());
    TMyFavoriteList again(Path());
    EXPECT_EQ(again.Items.size(), 3u);
    EXPECT_EQ(again.Items.back()->Name, "a/NameMyFavorite");
}

TEST_F(MyFavoriteListTest, MovesKeepTheTreeSound)
{
    TMyFavoriteList list(Path());
    // IDs 1 to 6; the editors keep sibling names unique, the list itself takes what it is given.
    list.Add(-1, 0, 1, "Site", "", "", "");
    const int folder = list.Add(-1, 0, 0, "Folder", "", "", "")->ID;
    const int sub = list.Add(-1, folder, 0, "Sub", "", "", "")->ID;
    list.Add(-1, 0, 1, "site", "", "", "");
    list.Add(-1, folder, 1, "SITE", "", "", "");
    list.Add(-1, sub, 1, "Leaf", "", "", "");

    EXPECT_TRUE(list.FindSibling("FOLDER", 0, nullptr));
    EXPECT_FALSE(list.FindSibling("folder", 0, list.FindByID(2)));
    EXPECT_FALSE(list.CanMove(folder, sub)) << "never below itself";
    EXPECT_FALSE(list.CanMove(1, 4)) << "a site is no target";
    EXPECT_FALSE(list.CanMove(1, folder)) << "the name is taken there";
    EXPECT_FALSE(list.CanMove(1, 0)) << "already at the top level";
    EXPECT_FALSE(list.CanMove(5, 0)) << "the top level has that name";
    EXPECT_TRUE(list.CanMove(6, 0));
    EXPECT_TRUE(list.CanMove(6, folder));
    EXPECT_TRUE(list.SetParent(6, 0));
    EXPECT_FALSE(list.SetParent(6, 1));
    EXPECT_EQ(Children(list, 0), (QStringList{"Site", "Folder", "site", "Leaf"}));

    EXPECT_FALSE(list.MoveUp(sub, true)) << "the first child of its folder, though others stand before it";
    EXPECT_TRUE(list.MoveDown(sub, true));
    EXPECT_TRUE(list.MoveDown(sub, false));
    EXPECT_EQ(Children(list, folder), (QStringList{"SITE", "Sub"}));
    EXPECT_TRUE(list.MoveUp(6, false));
    EXPECT_EQ(Children(list, 0), (QStringList{"Site", "Folder", "Leaf", "site"}));
    EXPECT_FALSE(list.MoveDown(4, false));
}
