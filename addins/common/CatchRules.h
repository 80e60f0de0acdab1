#pragma once

#include <QString>
#include <memory>

#include "core/URL.h"

class T3RKRegistry;

// One navigation or download the browser is about to make, as a browser add-in sees it.
struct TNavigation {
    QString URL;
    // The body of a POST navigation; empty for a plain request.
    QByteArray PostData;
    // The keys held when the user started it.
    TCatchKeys Keys;
};

// What the add-in does with a navigation.
struct TCatchVerdict {
    enum TAction { Pass, Catch, ShowFeatures };
    TAction Action = Pass;
    // The link to hand over (the inner link of a redirector where there is one), or the page to show.
    QString URL;
    // The browser was busy with a page the program does not take: the program hears of the activity.
    bool BrowserActivity = false;
};

// The program's rules for taking a download away from the browser, read from the program's shared
// settings: integration and the Alt override, the link passed once, the POST rule and the extension and
// site lists. One object serves one browser window (or one browser): the site lists are read when it
// attaches, the switches afresh at each navigation, and a pass flag carries over to the next navigation.
class TCatchRules {
public:
    TCatchRules();
    ~TCatchRules();

    // Reads the lists of the window's lifetime and marks that the add-in runs.
    void Attach();
    TCatchVerdict Judge(const TNavigation& navigation);
    // The hand-off of a caught link failed: the browser gets this one navigation.
    void PassNext() { PassOnce = true; }
    // The last POST body belongs to this window's navigations only.
    void Detach();

    // The product's home page (and its form that carries the program as source), which opens the
    // features page while the program never finished a first run.
    static QString HomePage();
    static QString FeaturesPage();

private:
    QString ExtraIgnoredSites(const TNavigation& navigation, bool altOverride, bool integration);

    std::unique_ptr<T3RKRegistry> Store;
    QString DownloadExtensions;
    QString IgnoreURLFromSitesIfNoPOST;
    bool PassOnce = false;
};
