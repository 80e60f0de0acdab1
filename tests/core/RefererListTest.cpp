/*
 * Writes referer rules to a temporary file, loads them through the fixture's Load and checks which
 * text GetReferer leaves in its in-out argument. A matching rule replaces the proposed referer,
 * with an empty text for NONE, and without a match the proposal stays.
 */
#include "core/RefererList.h"

#include "support/TestEnv.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class RefererListTest : public ::testing::Test {
protected:
    TRefererList Load(const QByteArray& text)
    {
        const QString path = Dir.filePath("referers.txt");
        EXPECT_TRUE(TestEnv::WriteFile(path, text));
        return TRefererList(path);
    }
    QTemporaryDir Dir;
};

TEST_F(RefererListTest, RulesAndPlaceholders)
{
    // Five lines count: "noblank" and "empty.example.com" have no blank to split at, and "short"
    // is dropped although it has one. CRLF, LF and a lone CR all end a line.
    const TRefererList list =
        Load("// comment line\r\n"
             "\r\n"
             "noblank\r\n"
             "short $URL$\r\n"
             "  files.example.org   http://$SERVER$/$FOLDER$/$FILENAME$.html?e=$EXT$  \r\n"
             "files.example NONE\r\n"
             "example.org/long http://first-wins/\n"
             "cdn.example.net None\n"
             "static.example.com $URL$\r"
             "empty.example.com\n");
    EXPECT_EQ(list.Count(), 5);
    // The pattern may sit inside the address, so x.example.org/long matches example.org/long. In
    // the first case the folder becomes a/b, the name setup.tar and the extension gz, without the
    // query.
    const struct {
        const char* url;
        const char* referer;
    } cases[] = {
        {"http://files.example.org/a/b/setup.tar.gz?x", "http://files.example.org/a/b/setup.tar.html?e=gz"},
        {"http://files.example.org/f.zip", "http://files.example.org//f.html?e=zip"},
        {"http://FILES.EXAMPLE.ORG/d/f", "http://FILES.EXAMPLE.ORG/d/f.html?e="},
        {"http://files.example.com/x.zip", ""},
        {"http://x.example.org/long/y.zip", "http://first-wins/"},
        {"http://cdn.example.net/x", ""},
        {"http://static.example.com/p/q.zip", "http://static.example.com/p/q.zip"},
        {"http://short.example/q.zip", "proposed"},
        {"http://empty.example.com/q.zip", "proposed"},
        {"http://files.example.org/a%0D%0AX-Evil:%201/f%0A.zip",
         "http://files.example.org/a%0D%0AX-Evil:%201/f.html?e=zip"},
    };
    for (const auto& c : cases) {
        QString referer = "proposed";
        list.GetReferer(c.url, referer);
        EXPECT_EQ(referer, c.referer) << c.url;
    }
}

TEST_F(RefererListTest, WithoutFileNothingChanges)
{
    const TRefererList list(Dir.filePath("missing.txt"));
    EXPECT_EQ(list.Count(), 0);
    QString referer = "http://h.example/";
    list.GetReferer("http://h.example/f.zip", referer);
    EXPECT_EQ(referer, "http://h.example/");
}

} // namespace
