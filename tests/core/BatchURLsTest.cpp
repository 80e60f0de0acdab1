#include "core/BatchURLs.h"

#include <gtest/gtest.h>

TEST(BatchURLs, DigitAndLetterSeries)
{
    struct Case {
        TBatchTemplate Batch;
        QStringList Urls;
    };
    const QString h = "http://h.example/";
    const Case cases[] = {
        {{h + "file$$$.jpg", false, 1, 3, 1}, {h + "file001.jpg", h + "file002.jpg", h + "file003.jpg"}},
        {{h + "img$.gif", false, 10, 0, 5}, {h + "img10.gif", h + "img5.gif", h + "img0.gif"}},
        {{h + "a$/b$$", false, 7, 7, 1}, {h + "a7/b07"}},
        {{h + "x$$.htm", true, 0, 0, 1, u'A', u'B'}, {h + "x0A.htm", h + "x0B.htm"}},
        {{h + "$", true, 0, 0, 1, u'X', u'c'}, {h + "X", h + "Y", h + "Z", h + "a", h + "b", h + "c"}},
        {{h + "$", true, 0, 0, 1, u'b', u'Y'}, {h + "b", h + "a", h + "Z", h + "Y"}},
        {{h + "$", false, 0, 2, 0}, {h + "0", h + "1", h + "2"}}, // a step below 1 counts as 1
        {{h + "plain"}, {h + "plain"}},
        {{"not a link"}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BatchURLs(c.Batch), c.Urls) << c.Batch.Template.toStdString();
        EXPECT_EQ(BatchSize(c.Batch), qMax<qint64>(1, c.Urls.size())) << c.Batch.Template.toStdString();
    }
}

TEST(BatchURLs, ALongerNumberIsNotCutAndTheSizeIsKnownBeforehand)
{
    const TBatchTemplate batch{"http://h.example/file$$$.jpg", false, 1, 1000, 1};
    const QStringList urls = BatchURLs(batch);
    ASSERT_EQ(urls.size(), 1000);
    EXPECT_EQ(urls.last(), "http://h.example/file1000.jpg");
    EXPECT_EQ(BatchSize({"http://h/$", false, 0, 100000000, 1}), 100000001);
    EXPECT_EQ(BatchSize({"http://h/$", true, 0, 0, 1, u'A', u'z'}), 52);
}
