#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

#include "mainwindow/intake/LinkListWindows.h"

struct TLinkImport;
class TLinkListActions;
class TMainFormDropBasket;
class TMainForm;

// Lists of links in the main window: the import that writes "urls.xml", the add-links action that opens
// the caught-links window on it and adds the marked links in one batch, and the batch-URL generator.
class TMainFormLinkLists : public QObject {
    Q_OBJECT
public:
    // Registers the list commands in the window's action list.
    explicit TMainFormLinkLists(TMainForm& form);
    ~TMainFormLinkLists() override;

    // The windows of link lists; without them a list is only logged.
    ILinkListWindows* Windows = nullptr;
    // The kind of list in "urls.xml": 0 a browser's page, 1 an import, 2 a batch or explorer selection,
    // 3 an FTP folder listing.
    int CatchSource = 0;
    // Above 0: the next caught-links window confirms by itself after this many seconds.
    int CatchCountdownSeconds = 0;
    // The running batch was confirmed by the countdown: its links are added without windows.
    bool CatchConfirmedByTimer = false;

    // The floating drop basket.
    TMainFormDropBasket& DropBasket() { return *Basket; }

    // The caught-links window on "urls.xml", then the marked links as downloads.
    void AddingURLsAction();
    // A file named on a command line: a number as `countdownText` makes the next caught-links window
    // confirm by itself; a part file is the caller's; a download list named ".xml" (as given, or in the
    // "lists" folder of the data or the program folder) becomes the download list; any other existing
    // file that is not the current list has its links imported.
    void OpenListOrLinkFile(const QString& fileName, const QString& countdownText, bool noListCheck);
    // The batch-URL generator, then its addresses in the caught-links window.
    void AddGroupAction();
    // Reads a file (`text` empty) or a text whose first character is its kind (1 text, 2 a page's HTML
    // with its "SourceURL:" line, 3 a clipboard list) off the event loop, then offers its links in the
    // caught-links window, or says that it held none.
    void ParseUrlList(const QString& fileOrReferer, const QString& text, const QString& saveFolder,
                      bool fromFTPListing);
    // Imports still being read.
    int ImportsRunning = 0;

    // The caught-links window's pictures from the current skin; none without a skin.
    TCatchURLsPictures CatchURLsPictures() const;

private:
    void AddMarkedLinks(ICatchURLsWindow& window);
    // Between two shown links: true when the batch goes on; `silent` set when the rest is added at once.
    bool AskToGoOn(const IBatchAddWindow& window, bool& asking, bool& silent);
    void LinksRead(const TLinkImport& import, const QString& fileOrReferer, const QString& text,
                   bool fromFTPListing);
    void ReportNoLinks(int kind, bool fromFile, const QString& fileOrReferer);
    bool IsCurrentListFile(const QString& path) const;
    void OpenDownloadList(const QString& path);

    TMainForm& Form;
    std::unique_ptr<TMainFormDropBasket> Basket;
    std::unique_ptr<TLinkListActions> Actions;
    bool Exiting = false;
};
