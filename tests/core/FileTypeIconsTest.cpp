/*
 * Points a file extension at a solid red picture through the registry, then asks GetFileTypeIcons
 * for icons and tells the registered picture from a fallback by its colour. The fixture saves the
 * picture before each test and removes the whole classes key afterwards, so a registration cannot
 * reach the next test. The fallback name table is checked separately, without the fixture.
 */
#include "core/FileTypeIcons.h"

#include "platform/Registry.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FileTypeIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Picture = Dir.filePath("own.png");
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(Picture));
    }
    void TearDown() override
    {
        TRegistry registry;
        registry.DeleteKey("\\Software\\Classes");
    }
    // Registers in two steps, as the lookup follows them: the extension names the class
    // "kvtestfile", and that class's DefaultIcon holds the location. Calling it again overwrites
    // the earlier location.
    void Register(const QString& extension, const QString& location)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey("\\Software\\Classes\\" + extension, true));
        ASSERT_TRUE(registry.WriteString("", "kvtestfile"));
        ASSERT_TRUE(registry.OpenKey("\\Software\\Classes\\kvtestfile\\DefaultIcon", true));
        ASSERT_TRUE(registry.WriteString("", location));
    }
    static bool IsRed(const QPixmap& pixmap)
    {
        return !pixmap.isNull() && pixmap.toImage().pixelColor(8, 8) == QColor(Qt::red);
    }
    QTemporaryDir Dir;
    QString Picture;
};

TEST_F(FileTypeIconsTest, RegisteredPictureAndFallbacks)
{
    QPixmap large, small;
    Register(".txt", Picture + ",0");
    ASSERT_TRUE(GetFileTypeIcons("file.txt", &large, &small));
    EXPECT_TRUE(IsRed(small));
    EXPECT_EQ(large.width(), kLargeFileIconSize);
    EXPECT_EQ(small.width(), kSmallFileIconSize);

    const struct {
        const char* location;
    } unusable[] = {{",abc"}, {"/no/such/picture.png,0"}, {",-3"}, {",5"}};
    // Each location replaces one that worked for the same extension, so a red result here would
    // mean a stale icon. The upper-case name also shows that the extension's case is ignored.
    for (const auto& c : unusable) {
        Register(".txt", Picture + c.location);
        ASSERT_TRUE(GetFileTypeIcons("file.TXT", nullptr, &small)) << c.location;
        EXPECT_FALSE(IsRed(small)) << c.location;
    }

    // With no registration left, both a known and an unknown extension must still yield an icon.
    TRegistry().DeleteKey("\\Software\\Classes");
    EXPECT_TRUE(GetFileTypeIcons("file.txt", &large, nullptr));
    EXPECT_FALSE(IsRed(large));
    EXPECT_TRUE(GetFileTypeIcons("file.qqzzunknown", &large, &small));
    EXPECT_FALSE(small.isNull());
}

TEST_F(FileTypeIconsTest, IconFilesShowThemselvesWhenTheyExist)
{
    const QString icon = Dir.filePath("own.ico");
    ASSERT_TRUE(QImage(Picture).save(icon, "ICO"));
    QPixmap small;
    ASSERT_TRUE(GetFileTypeIcons(icon, nullptr, &small));
    EXPECT_TRUE(IsRed(small));
    // A missing .ico file is just a type.
    ASSERT_TRUE(GetFileTypeIcons(Dir.filePath("missing.ico"), nullptr, &small));
    EXPECT_FALSE(IsRed(small));
}

TEST(FileTypeIconsTableTest, FallbackNames)
{
    EXPECT_EQ(FallbackFileTypeIconName(".txt"), "text-x-generic");
    EXPECT_EQ(FallbackFileTypeIconName(".COM"), "application-x-executable");
    EXPECT_EQ(FallbackFileTypeIconName(".Vxd"), "application-x-sharedlib");
    EXPECT_EQ(FallbackFileTypeIconName(".zip"), "unknown");
    EXPECT_EQ(FallbackFileTypeIconName(""), "unknown");
}

} // namespace
