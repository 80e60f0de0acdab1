// The banner list read from a banner folder's "dbans.lnk": who is kept, the weighted choice, and what a
// shown banner leaves in the labels and as its click address.
#include "mainwindow/portal/BannerList.h"

#include "support/TestEnv.h"

#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Writes a small banner folder with pictures and an index, reads it with TBannerList and checks
// which entries survive, which one is chosen and what showing it leaves behind. Loading filters by
// country, exclusion list and existing file; Choose() then draws among the entries that fit an
// extension, and ShowRandomBanner() puts the result in one of two labels and sets the click
// address. Tests replace the list's Random function to make the draw predictable, except for one
// that samples the built-in one.
const QByteArray
    Gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
        "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
        43);

// Each test gets its own folder, written afresh. The index has ten entries, and a test names the
// country and the exclusions that decide which of them it sees.
class BannerListTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Folder() const { return Dir.path() + "/"; }
    void SetUp() override
    {
        QImage picture(468, 60, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        // gone.png is listed in the index but deliberately not written here.
        for (const char* name : {"a.png", "b.png", "ru.png", "hidden.png", "zip.png", "bad.png", "js.png"})
            ASSERT_TRUE(picture.save(Folder() + name));
        // Gif is built with its length of 43 because the data holds zero bytes, at which a plain C
        // string would end.
        TestEnv::WriteFile(Folder() + "moving.gif", Gif);
        // This file does exist, one level above the folder. Its entry can therefore be refused
        // only for its path and not for a missing file.
        TestEnv::WriteFile(Dir.filePath("../outside.png"), "x");
        // The values vary on purpose: weights that are absent, zero or not a number, extensions in
        // both letter cases, countries padded with spaces, and one address that is not a web page.
        TestEnv::WriteFile(
            Folder() + "dbans.lnk",
            "<banner><file>a.png</file><weight>10</weight><countries>ALL</countries>"
            "<url>http://a.example/</url><extensions>iso</extensions></banner>\n"
            "<banner><file>b.png</file><weight>30</weight><url>https://b.example/</url>"
            "<extensions>ISO</extensions></banner>\n"
            "<banner><file>ru.png</file><countries> rus ukr "
            "</countries><extensions>iso</extensions></banner>\n"
            "<banner><file>hidden.png</file><extensions>iso</extensions></banner>\n"
            "<banner><file>gone.png</file></banner>\n"
            "<banner><file>../outside.png</file></banner>\n"
            "<banner><file>zip.png</file><weight>many</weight><extensions>zip exe</extensions>"
            "<url>http://zip.example/</url></banner>\n"
            "<banner><file>moving.gif</file><type>ANIME</type><extensions>gif</extensions>"
            "<url>http://moving.example/</url></banner>\n"
            "<banner><file>js.png</file><extensions>js</extensions><url>javascript:alert(1)</url></banner>\n"
            "<banner><file>bad.png</file><weight>0</weight><extensions>none</extensions></banner>\n");
    }
};

// Keeps the order of the list, so comparisons also check that the order of the index survives.
QStringList Names(const TBannerList& list)
{
    QStringList names;
    for (const auto& entry : list.Entries())
        names << entry->FileName;
    return names;
}

} // namespace

TEST_F(BannerListTest, TheIndexKeepsBannersForThisCountryThatExistAndAreNotExcluded)
{
    const TBannerList english(Folder(), "ENG", "hidden.png other.png");
    // Four of the ten entries go: ru.png by country, hidden.png by exclusion, gone.png as missing
    // and outside.png for its path.
    EXPECT_EQ(Names(english), QStringList({"a.png", "b.png", "zip.png", "moving.gif", "js.png", "bad.png"}));
    EXPECT_EQ(english.Entries()[2]->Weight, 10); // not a number
    // Extensions are held in capitals and the kind below in small letters, whatever the index
    // used.
    EXPECT_EQ(english.Entries()[2]->Extensions, "ZIP EXE");
    EXPECT_EQ(english.Entries()[3]->Kind, "anime");
    const TBannerList russian(Folder(), "RUS", "");
    EXPECT_TRUE(Names(russian).contains("ru.png"));
    EXPECT_TRUE(Names(russian).contains("hidden.png"));
    // A folder that does not exist gives an empty list and no failure.
    EXPECT_TRUE(TBannerList(Dir.filePath("none/"), "ENG", "").Entries().empty());
}

TEST_F(BannerListTest, TheChoiceFollowsTheWeightsOfTheFittingBanners)
{
    TBannerList list(Folder(), "ENG", "hidden.png");
    int draw = 0;
    // Captures `draw` by reference, so the loop sets the next result. For iso the total is 10 for
    // a.png plus 30 for b.png; the excluded and the foreign entry add nothing.
    list.Random = [&](int total) {
        EXPECT_EQ(total, 40);
        return draw;
    };
    const struct {
        int r;
        const char* name;
    } cases[] = {{1, "a.png"}, {10, "a.png"}, {11, "b.png"}, {40, "b.png"}};
    // Draws count from 1: 1 to 10 fall to a.png and 11 to 40 to b.png, so the table tests both
    // edges of each share.
    for (const auto& c : cases) {
        draw = c.r;
        ASSERT_NE(list.Choose(".iso"), nullptr);
        EXPECT_EQ(list.Choose(".iso")->FileName, c.name) << c.r;
    }
    // Always draws the highest number, which must still land on an entry and not run past the end.
    list.Random = [](int total) { return total; };
    EXPECT_EQ(list.Choose(".ZIP")->FileName, "zip.png");
    EXPECT_EQ(list.Choose("exe")->FileName, "zip.png");
    EXPECT_EQ(list.Choose(".none"), nullptr); // the only fitting banner weighs 0
    EXPECT_EQ(list.Choose(".rar"), nullptr);

    TBannerList chance(Folder(), "ENG", "hidden.png");
    int b = 0;
    for (int i = 0; i < 4000; ++i)
        b += chance.Choose("iso")->FileName == "b.png";
    // b.png holds 30 of 40 shares, hence 0.75. Over 4000 draws the standard deviation is about
    // 0.007, so a tolerance of 0.04 makes a chance failure very unlikely.
    EXPECT_NEAR(b / 4000.0, 0.75, 0.04);
}

TEST_F(BannerListTest, AShownBannerFillsItsLabelAndGivesOnlyAWebAddressToClick)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* picture = new QLabel(&window);
    auto* animation = new QLabel(&window);
    picture->setFixedSize(468, 60);
    animation->setFixedSize(468, 60);
    layout->addWidget(picture);
    layout->addWidget(animation);
    TBannerList list(Folder(), "ENG", "hidden.png");
    // Starts with some text so that clearing it can be seen.
    QString url = "stale";
    list.ShowRandomBanner(picture, ".iso", animation, url); // nothing is visible yet
    EXPECT_TRUE(url.isEmpty());
    window.show();

    // The lowest draw takes the first fitting entry, which is a.png for iso.
    list.Random = [](int) { return 1; };
    list.ShowRandomBanner(picture, ".iso", animation, url);
    EXPECT_EQ(url, "http://a.example/");
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(animation->isVisible());

    // The call before hid this label. Showing it again starts the next step with both labels
    // visible, so hiding the picture must be the call's own doing.
    animation->show();
    list.ShowRandomBanner(picture, ".gif", animation, url);
    EXPECT_EQ(url, "http://moving.example/");
    ASSERT_NE(animation->movie(), nullptr);
    EXPECT_EQ(animation->movie()->state(), QMovie::Running);
    EXPECT_FALSE(picture->isVisible());

    picture->show();
    // A still picture needs no animation label, so null is accepted for it.
    list.ShowRandomBanner(picture, ".js", nullptr, url);
    EXPECT_TRUE(url.isEmpty()); // shown, but its address is no web page
    EXPECT_TRUE(picture->isVisible());

    list.ShowRandomBanner(picture, ".rar", nullptr, url);
    EXPECT_TRUE(url.isEmpty());
    // The extension fits a.png again and the draw is still 1, so the empty address can come only
    // from the label having no height.
    picture->setFixedHeight(0);
    list.ShowRandomBanner(picture, ".iso", nullptr, url);
    EXPECT_TRUE(url.isEmpty());
}
