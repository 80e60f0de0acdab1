// Times the page-resource extraction and the video-page resolver on large pages: a page of about 1 MB with
// 1 000 picture links (relative ones, each written twice, so that every one is made absolute in the page),
// and the same size of page text in front of a player the resolver has to find.
#include "BenchUtil.h"
#include "engine/pages/ImgLinksEngine.h"
#include "engine/pages/TubeFunctions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QByteArray BigPage(int links, qsizetype size)
{
    QByteArray page = "<html><head><link rel=\"stylesheet\" href=\"css/site.css\"></head><body>\n";
    const QByteArray filler(qMax<qsizetype>(0, size / links - 120), 'x');
    for (int i = 0; i < links; ++i) {
        const QByteArray name = "../img/p" + QByteArray::number(i) + ".png";
        page += "<p>" + filler + "</p><img alt=\"\" src=\"" + name + "\"><a href=\"" + name + "\">big</a>\n";
    }
    return page + "</body></html>\n";
}

void TimeExtraction(const QString& folder, int links, qsizetype size)
{
    const QString path = folder + "/page.html";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(BigPage(links, size)) < 0)
        return;
    file.close();
    QStringList found;
    QString text;
    int count = 0;
    const double ms = Bench::Milliseconds(
        [&] { count = ExtractPageResourceLinks(path, "http://site.test:8080/a/b/page.html", found, text); });
    std::printf("page resources  %5d links  %6.2f MB page  %7.1f ms  (%d links, page now %.2f MB)\n", links,
                QFileInfo(path).size() / 1e6, ms, count, text.size() / 1e6);
}

// A page of 1 MB of "<img" openings that never close: each would otherwise be read to the page's end.
void TimeUnclosedTags(const QString& folder)
{
    const QString path = folder + "/unclosed.html";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray("<img src=\"x.png\" ").repeated(60000)) < 0)
        return;
    file.close();
    QStringList found;
    QString text;
    int count = 0;
    const double ms = Bench::Milliseconds(
        [&] { count = ExtractPageResourceLinks(path, "http://site.test/a/page.html", found, text); });
    std::printf("unclosed tags   %6.2f MB page  %7.1f ms  (%d links)\n", QFileInfo(path).size() / 1e6, ms,
                count);
}

void TimeResolver(qsizetype size)
{
    QString page(size, 'x');
    page += "var playerContainerHTML = x('http://cs1.vkontakte.test/u/', {\"host\":\"cs1.vkontakte.test\","
            "\"vtag\":\"ab\",\"hd\":3,\"no_flv\":1}) })();";
    QString title, mirrors, media;
    const double ms = Bench::Milliseconds(
        [&] { ResolveVideoPage("http://vkontakte.test/video1", page, 0, title, mirrors, media); });
    std::printf("video page      %6.2f MB page  %7.1f ms  (%s)\n", size / 1e6, ms, qPrintable(media));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const int links : {100, 1000})
        TimeExtraction(dir.path(), links, 1 << 20);
    TimeExtraction(dir.path(), 1000, 8 << 20);
    TimeUnclosedTags(dir.path());
    for (const qsizetype size : {qsizetype(1) << 20, qsizetype(8) << 20})
        TimeResolver(size);
    return 0;
}
