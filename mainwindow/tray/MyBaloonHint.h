#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <memory>

class TDownloadFileData;
class THintForm;

// What the pop-ups' links and buttons ask of the main window; the defaults do nothing (the windows they
// would open do not exist yet).
class IBaloonHintActions {
public:
    virtual ~IBaloonHintActions() = default;
    virtual void ShowDownloadInList(int /*downloadID*/) {}
    virtual void SearchOnPortal(int /*downloadID*/) {}
    virtual void ShowOptionsDialog(int /*page*/) {}
    virtual void ShowHelpTopic(const QString& /*topic*/) {}
    virtual void SelectTreeNode(int /*nodeID*/) {}
    // A finished file from its pop-up; by default with the desktop's program for it.
    virtual void OpenDownloadedFile(const QString& path, const QString& sourceURL);
};

// Owns the one notification window and fills it for a message about a download, a completed download and
// a plain text (the news, and the notices the tray cannot show where there is no tray). A new pop-up
// replaces the one showing. Every handler finds its download again by ID and does nothing when it is gone.
class TMyBaloonHint {
public:
    explicit TMyBaloonHint(IBaloonHintActions* actions = nullptr);
    ~TMyBaloonHint();

    void Setup(const QString& backgroundFile, const QIcon& icon, const QList<QIcon>& kindImages);
    // Kind 0 error, 1 warning, 2 information, 3 question. A display time below 1 takes the hint pause.
    void ShowDownloadMessage(int downloadID, int kind, const QString& message, const QString& moreText,
                             const QString& moreTarget, int displayTimeMs, bool closeOnTime);
    void ShowDownloadComplete(int downloadID);
    void ShowText(const QString& text, int seconds, bool closeOnTime);
    // A notice with its own title (the tray balloon's stand-in).
    void ShowNotice(const QString& title, const QString& text, int kind, int seconds);
    bool IsShowing() const;
    THintForm* Window() const { return Form.get(); }

    int LastKind = 0;
    int LastID = 0;
    QString MoreTarget;

private:
    // The download a pop-up is about, remembered as the last one; null when the pop-up is switched off or
    // the download is gone.
    TDownloadFileData* TakeDownload(int downloadID, bool enabled);
    void OpenMoreTarget();
    void OpenCompleted(bool folder);

    IBaloonHintActions* Actions;
    IBaloonHintActions NoActions;
    std::unique_ptr<THintForm> Form;
};
