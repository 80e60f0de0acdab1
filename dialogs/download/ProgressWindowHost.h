#pragma once

#include "mainwindow/skins/SkinLooks.h"

#include <QString>

class QLabel;
class QMenu;

// The skin's colours and pictures for a progress window: those of the section bar, the resume sign and
// the buttons, and the strips the links' pictures come from. Empty lists and invalid colours keep the
// window's own.
struct TProgressFormLook : TProgressWindowLook {
    QList<QIcon> PopupPictures;  // the menus' strip
    QList<QIcon> ButtonPictures; // "buttons.bmp"
};

// What a download's progress window and its completion dialog ask of the main window for the commands that
// belong to the main window's own parts. Every call names the download by ID; the main window looks it up
// itself. Without a host the banner strip, the play button and these menu items stay hidden or disabled.
class IProgressWindowHost {
public:
    virtual ~IProgressWindowHost() = default;

    // A banner fitting the extension in the label; `clickURL` its page, empty when none was shown.
    virtual void ShowRandomBanner(QLabel* picture, const QString& extension, QString& clickURL) = 0;
    // The banner's page, or the portal's home page for an empty address.
    virtual void OpenBannerURL(const QString& url) = 0;
    // The media preview of a partly downloaded file. `checkOnly` answers only whether it can play now;
    // `caption` is the play button's caption (empty: none offered).
    virtual bool PreviewMediaDownload(int downloadID, bool checkOnly, QString& caption) = 0;
    virtual void ShowZipContents(int downloadID) = 0;
    virtual void RequestZipContents(int downloadID) = 0;
    // Whether the portal knows the download, which the opinion link needs.
    virtual bool CanSearchMirrors(int downloadID) = 0;
    virtual void FindMirrorsOnPortal(int downloadID) = 0;
    virtual void ReadPortalComments(int downloadID) = 0;
    // The main window shows its log panel on the download.
    virtual void ShowDownloadLog(int downloadID) = 0;
    // Asks for a file (proposing `fileName`) and writes the download's whole log there.
    virtual void SaveDownloadLog(int downloadID, const QString& fileName) = 0;
    // The caption of the main window's delete command.
    virtual QString DeleteCaption() = 0;
    // The delete question: answers true for "YES"; `ask` is the do-not-ask-again box, in and out.
    virtual bool ConfirmDelete(const QString& title, const QString& text, const QString& checkCaption,
                               bool& ask) = 0;
    // Queues the download for deletion by the main window's timer.
    virtual void QueueDelete(int downloadID, bool withFile) = 0;
    // Text about to go to the clipboard, which the clipboard monitor must not take as a new link.
    virtual void IgnoreClipboardText(const QString& text) = 0;
    // The completion dialog's Open: the main window's open of a finished file (a video in the player
    // page, anything else with the desktop's program).
    virtual void OpenDownloadedFile(const QString& path, const QString& sourceURL) = 0;
    // Turns the tray notice of completed downloads on, the first time only: a user who switched it off
    // later keeps it off.
    virtual void EnableTrayCompleteHintOnce() = 0;
    // F1 in the download's windows: the help file's contents.
    virtual void ShowHelpContents() = 0;
    // The main window's menu of indicator styles, which the section bar opens; null: none.
    virtual QMenu* IndicatorMenu() { return nullptr; }
    virtual TProgressFormLook Look() { return {}; }
};
