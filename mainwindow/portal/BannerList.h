#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

struct TBannerEntry {
    QString FileName;
    int Weight = 10;
    QString URL;
    QString Extensions; // upper case, blank-separated; empty fits every download
    QString Kind;       // lower case; "anime" for an animated GIF
};

// The banners of the banner folder's index "dbans.lnk" meant for this user's country, picked for a download
// by weighted chance among those that fit its file extension.
class TBannerList {
public:
    // `folder` ends with "/"; `excluded` lists file names not to show, separated by blanks.
    TBannerList(const QString& folder, const QString& countryCode, const QString& excluded);

    // Shows a fitting banner in the picture label, or an animated one in the animation label (when given);
    // `clickURL` is the shown banner's page, empty when nothing was shown or the page is no http or https
    // address. Nothing happens unless one of the two labels is visible and higher than 0 pixels.
    void ShowRandomBanner(QLabel* picture, const QString& extension, QLabel* animation, QString& clickURL);
    // The entry a draw chooses for the extension; null when none fits or the weights add up to 0.
    const TBannerEntry* Choose(const QString& extension) const;

    const std::vector<std::unique_ptr<TBannerEntry>>& Entries() const { return Items; }
    // From 1 to total inclusive; replaced by tests.
    std::function<int(int total)> Random;

private:
    void ReadBlock(const QString& block, const QString& countryCode, const QString& excluded);

    std::vector<std::unique_ptr<TBannerEntry>> Items;
    QString Folder;
};
