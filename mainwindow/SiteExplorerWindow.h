#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QWidget;
class IToolbarPictures;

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
    // The skin changed: the explorer's pictures and toolbar follow it.
    virtual void ApplySkin() {}
    virtual QWidget* Widget() = 0;
    // A link of a site the shown explorer has open: the explorer goes to it and answers true.
    virtual bool ReuseForUrl(const QString&) { return false; }
    // Whether this object is the explorer's file list (a drag from it carries its chosen entries).
    virtual bool IsFileList(const QObject*) const { return false; }
    // Adds the chosen entries to the downloads, as the explorer's own command does.
    virtual void AddURLs() {}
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

    // What the explorer's toolbar takes of the main toolbar's skin: its background and button frames
    // (null without a skin), whether buttons may show captions, and the skin's picture of the main
    // window's command of that name (null: none) at the size of the skin's strip (empty: no skin).
    virtual const IToolbarPictures* ToolbarPictures() const { return nullptr; }
    virtual bool ToolCaptionsAllowed() const { return true; }
    virtual QIcon CommandPicture(const QString&) const { return {}; }
    virtual QSize CommandPictureSize() const { return {}; }
    // The skin's site and folder pictures in the explorer's numbering; empty: the built-in ones.
    virtual QList<QIcon> FolderPictures() const { return {}; }
};

using TSiteExplorerFactory =
    std::function<std::unique_ptr<ISiteExplorerWindow>(ISiteExplorerMainWindow& host)>;
