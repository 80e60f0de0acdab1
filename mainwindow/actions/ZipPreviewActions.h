#pragma once

#include <QList>

class QAction;
class TDownloadFileData;
class TMainActionList;
struct TMessageDialog;

// What the ZIP-contents command needs of the main window.
class IZipPreviewHost {
public:
    virtual ~IZipPreviewHost() = default;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<int> SelectedDownloadIDs() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // The contents window of the download's known directory: 1 or 10 when entries are to be downloaded.
    virtual int ShowZipContents(TDownloadFileData& record) = 0;
};

// The ZIP-contents command of the download menu and its tool-bar twin: a ZIP download whose directory is
// known shows its entries to choose from; an unfinished ".zip" download without one is restarted so that
// it fetches the directory first (after a question once much of it has arrived).
class TZipPreviewActions {
public:
    TZipPreviewActions(IZipPreviewHost& form, TMainActionList& actions);

    // zoFetching: a ".zip" whose directory cannot be asked for now (already under way or off).
    enum TOffer { zoNone, zoShow, zoFetch, zoFetching };
    // What the command offers for this download.
    static TOffer OfferFor(TDownloadFileData& record);
    // Shows the contents window for the download's known directory; 2 without one.
    int ShowZipContents(int downloadID);
    // Restarts the download for its directory: at once below 10000 bytes received, otherwise after a YES.
    void RequestZipContents(int downloadID);

private:
    IZipPreviewHost& Form;
    TMainActionList& Actions;

    TDownloadFileData* Candidate() const;
    void Update(QAction& action);
    void Execute();
};
