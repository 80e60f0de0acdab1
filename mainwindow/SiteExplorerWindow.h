#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

// The FTP site explorer as the main window reaches it: created on first use, then kept for the life of
// the program.
class ISiteExplorerWindow {
public:
    virtual ~ISiteExplorerWindow() = default;
    // Shows the window; with a URL, opens that site at its path with the login given.
    virtual void OpenSite(const QString& url, const QString& user, const QString& password) = 0;
    virtual void ApplyLanguageTexts() = 0;
    // The main download list's grid-lines switch changed: the explorer's lists follow it.
    virtual void ApplyGridLines(bool) {}
    virtual QWidget* Widget() = 0;
};

// What the site explorer needs of the main window.
class ISiteExplorerMainWindow {
public:
    virtual ~ISiteExplorerMainWindow() = default;
    // One chosen entry: an add-download window for it.
    virtual void AddDownloadFromSiteExplorer(const QString& url, const QString& user,
                                             const QString& password) = 0;
    // Several chosen entries wait in "urls.xml" of the link-exchange folder: the caught-links window
    // takes them as an explorer selection.
    virtual void AddURLsFromSiteExplorer() = 0;
    // Text the explorer put on the clipboard, which the clipboard monitor must not take as a new link.
    virtual void SetLastClipboardURL(const QString& text) = 0;
    // The settings window on a page (-1 the default page), owned by `owner`.
    virtual void ShowOptionsDialog(int page, QWidget* owner) = 0;
    // Asks where to save log lines, proposing `fileName` in the program's log folder.
    virtual void SaveLogToFile(const QStringList& lines, const QString& fileName, QWidget* owner) = 0;
};

using TSiteExplorerFactory =
    std::function<std::unique_ptr<ISiteExplorerWindow>(ISiteExplorerMainWindow& host)>;
