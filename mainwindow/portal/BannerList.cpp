/*
 * Reads the banner index once, on construction, and keeps the entries that suit the user's
 * country, are not excluded and have an existing picture file. ShowRandomBanner then asks Choose
 * for a weighted draw among the entries fitting the download's extension and puts the result into
 * one of two labels, hiding the other. An unreadable index leaves the list empty, so no draw
 * succeeds and the labels keep what they show.
 */
#include "mainwindow/portal/BannerList.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QPixmap>
#include <QRandomGenerator>
#include <QUrl>

#include "core/XMLFunc.h"

namespace {

bool InBlankList(const QString& list, const QString& word)
{
    // The added blanks make this a whole-word test: "RAR" is found in "ZIP RAR", but "AR" is not.
    return (' ' + list + ' ').contains(' ' + word + ' ');
}

// A banner's picture is a plain name inside the banner folder.
bool PlainFileName(const QString& name)
{
    // A separator or ".." in the index could otherwise lead to a file outside the folder.
    return !name.isEmpty() && !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

bool WebAddress(const QString& url)
{
    const QString scheme = QUrl(url.trimmed()).scheme().toLower();
    return scheme == "http" || scheme == "https";
}

} // namespace

TBannerList::TBannerList(const QString& folder, const QString& countryCode, const QString& excluded)
    : Random([](int total) { return int(QRandomGenerator::global()->bounded(total)) + 1; }), Folder(folder)
{
    QFile index(Folder + "dbans.lnk");
    if (!index.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromLocal8Bit(index.readAll());
    static const QString open = QStringLiteral("<banner>"), close = QStringLiteral("</banner>");
    // Each pass cuts the text through the closing tag, so the search always starts at 0 and the
    // loop ends. A closing tag that comes before the opening one is cut away without reading a
    // block.
    for (qsizetype start = text.indexOf(open); start >= 0; start = text.indexOf(open)) {
        const qsizetype end = text.indexOf(close);
        if (end < 0)
            break;
        if (end > start)
            ReadBlock(text.mid(start + open.size(), end - start - open.size()), countryCode, excluded);
        text.remove(0, end + close.size());
    }
}

void TBannerList::ReadBlock(const QString& block, const QString& countryCode, const QString& excluded)
{
    auto entry = std::make_unique<TBannerEntry>();
    entry->FileName = XmlTagValue(block, "file").trimmed();
    bool ok = false;
    const int weight = XmlTagValue(block, "weight").trimmed().toInt(&ok);
    // A missing or unreadable weight counts as 10. A negative one is stored as it is and counts as
    // 0 in the draw.
    entry->Weight = ok ? weight : 10;
    const QString countries = XmlTagValue(block, "countries").trimmed().toUpper();
    if (!countries.isEmpty() && countries != "ALL" && !InBlankList(countries, countryCode.toUpper()))
        return;
    if (InBlankList(excluded, entry->FileName) || !PlainFileName(entry->FileName) ||
        !QFileInfo(Folder + entry->FileName).isFile())
        return;
    entry->Extensions = XmlTagValue(block, "extensions").trimmed().toUpper();
    entry->URL = XmlTagValue(block, "url").trimmed();
    entry->Kind = XmlTagValue(block, "type").trimmed().toLower();
    Items.push_back(std::move(entry));
}

const TBannerEntry* TBannerList::Choose(const QString& extension) const
{
    QString ext = extension.startsWith('.') ? extension.mid(1) : extension;
    ext = ext.toUpper();
    std::vector<const TBannerEntry*> fitting;
    // The sum is 64 bits wide so that large weights cannot overflow it; a total that does not fit
    // the int taken by Random gives no banner.
    qint64 total = 0;
    for (const auto& entry : Items)
        if (entry->Extensions.isEmpty() || InBlankList(entry->Extensions, ext)) {
            fitting.push_back(entry.get());
            total += qMax(0, entry->Weight);
        }
    if (total <= 0 || total > INT_MAX)
        return nullptr;
    // With weights 10, 0 and 30 the total is 40: draws 1 to 10 take the first entry and 11 to 40
    // the third. A weight of 0 never wins, because it does not raise the sum.
    const int r = Random(int(total));
    qint64 sum = 0;
    for (const TBannerEntry* entry : fitting) {
        sum += qMax(0, entry->Weight);
        if (r <= sum)
            return entry;
    }
    return nullptr;
}

void TBannerList::ShowRandomBanner(QLabel* picture, const QString& extension, QLabel* animation,
                                   QString& clickURL)
{
    // Cleared before any early return, so a call that shows nothing leaves no page to click.
    clickURL.clear();
    const bool pictureShows = picture && picture->isVisible() && picture->height() > 0;
    const bool animationShows = animation && animation->isVisible() && animation->height() > 0;
    if (!pictureShows && !animationShows)
        return;
    const TBannerEntry* chosen = Choose(extension);
    const QString path = chosen ? Folder + chosen->FileName : QString();
    // The file is tested again because it may have gone since the index was read; the labels are
    // still untouched at this point.
    if (!chosen || !QFileInfo(path).isFile())
        return;
    // The old movie is stopped and taken off the label before it is deleted, and deleteLater puts
    // the deletion off until control is back in the event loop.
    if (animation && animation->isEnabled()) {
        QMovie* movie = animation->movie();
        if (movie)
            movie->stop();
        animation->clear();
        if (movie)
            movie->deleteLater();
    }
    // Without an animation label, an "anime" entry is shown as a still picture.
    if (!animation || chosen->Kind != QLatin1String("anime")) {
        if (animation)
            animation->hide();
        if (picture) {
            picture->show();
            picture->setEnabled(true);
            picture->setPixmap(QPixmap(path));
        }
    } else {
        if (picture) {
            picture->hide();
            picture->setEnabled(false);
        }
        // The label is the movie's parent, so a movie that is never replaced is freed along with
        // it.
        auto* movie = new QMovie(path, "GIF", animation);
        animation->setMovie(movie);
        animation->show();
        movie->start();
    }
    // A click opens the page in the browser: only web addresses, never a file or a program.
    clickURL = WebAddress(chosen->URL) ? chosen->URL : QString();
}
