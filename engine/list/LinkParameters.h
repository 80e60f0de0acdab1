#pragma once

// The main window's handling of links that arrive with tagged parameters or as files: mirrors for a link
// already shown or already in the list, links dropped on the category tree, and part files handed to the
// program.

#include <QPoint>
#include <QString>
#include <Qt>

#include "core/ServiceHost.h"

class TDownloadFileData;
struct TDragDropInfo;

// What these functions need of the add-download windows and of the main window's road for new links.
// The main window implements it; without one no window is open and nothing is added.
class IAddDownloadWindows {
public:
    virtual ~IAddDownloadWindows() = default;
    // The open add-download window that shows exactly this URL adds the mirrors (one a line) it does not
    // list yet and answers how many; -1 when no open window shows the URL.
    virtual int AddMirrorsToShownURL(const QString& url, const QString& mirrors) = 0;
    // Opens an add-download window for a part file's link, with the part file to take over.
    virtual void OpenAddDownloadWindow(const QString& url, const QString& partFilePath, const QString& folder,
                                       const QString& fileName) = 0;
    // The road of every new link from outside (command line, second start, browser, drop): an add-download
    // window for the link and the tagged options that came with it, modal when the sender waits. Answers
    // the window's modal result (1: added), 0 when it was shown without waiting or added silently.
    virtual int OpenLink(const QString& url, const QString& taggedOptions, bool nonModal = true) = 0;
    // A tray balloon (icon kind 1: information).
    virtual void ShowTrayBalloon(const QString& title, const QString& text, int seconds, int iconKind) = 0;
    // The properties window of a download (of several at once: a temporary record with the group marker
    // URL), proposing `proposedName` when one is given. Modal it answers 1 when the user applied it, 2
    // otherwise, and the record may be gone when it returns; not modal it answers 0 at once.
    virtual int ShowDownloadProperties(TDownloadFileData& record, const QString& proposedName,
                                       bool nonModal) = 0;
};

IAddDownloadWindows* AddDownloadWindows(); // null without a main window

// Mirrors given in the tagged parameters of a link go to an open window showing the link, else to the
// download named by "did"; a balloon tells how many were added. False when the parameters hold no
// mirrors or nobody took them.
bool AddMirrorsFromParams(const QString& url, const QString& params);

// A category a link may be dropped on: 1, or above 5 and below 70000 but not a state view (31 to 39).
bool TreeLinkAcceptsNode(int nodeID);
// While a link is dragged over the tree: refuses (Qt::IgnoreAction) unless the pointer is on a category
// that accepts links. `nodeID` is 0 when the pointer is on no node; positions at or left of / above the
// tree's origin leave the action alone.
void TreeLinkDragOver(const QPoint& position, int nodeID, Qt::DropAction& action);
// A link dropped on the tree: mirrors for a shown link, else a new link carrying the category.
void TreeLinkDrop(const TDragDropInfo& info, bool insideTree, int nodeID);

// The URL kept at the end of a part file (its last 256 bytes, "UURRLL" and the URL); empty when there is
// none.
QString ReadPartFileURL(const QString& path);
// A part file handed to the program: its download starts when the list has it (false), else an add
// window opens for its URL with the part file to take over (true).
bool ImportPartFile(const QString& path);
