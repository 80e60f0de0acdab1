#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;
class TDownloadFileData;
class TMainActionList;
struct TMessageDialog;
class QWidget;
struct TZipTestResult;

// What the archive actions need of the main window.
class IArchiveActionsHost {
public:
    virtual ~IArchiveActionsHost() = default;
    // The window itself: the parent of the actions' object and of their dialogs.
    virtual QWidget* Window() = 0;
    virtual bool IsHistoryShown() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
    // A folder chosen by the user, starting in `start`; empty when cancelled.
    virtual QString BrowseForFolder(const QString& start, const QString& title) = 0;
};

// The archive actions of the main window: test, unpack here, unpack to a chosen folder, unpack to the folder
// of the archive's own name (and open it), for the one selected finished ZIP or RAR download. The archive
// work runs off the event loop; its result is told when it is done, for the download as it then stands.
class TArchiveActions : public QObject {
public:
    enum TKind { NoArchive = -1, ZipArchive = 0, RarArchive = 1 };

    TArchiveActions(IArchiveActionsHost& form, TMainActionList& actions,
                    std::function<QList<int>()> selectedIDs);

    // The one selected download when it is a finished ".zip" or ".rar" (any case) outside the history.
    TKind SelectedArchiveKind() const;
    // The submenu of the download menu that holds the actions.
    QMenu* ArchiveMenu() const { return Menu; }

private:
    IArchiveActionsHost& Form;
    TMainActionList& Actions;
    std::function<QList<int>()> SelectedIDs;
    QMenu* Menu = nullptr;

    TDownloadFileData* SelectedArchive() const;
    // The selected archive's path when its file exists; otherwise tells that it is missing.
    bool ArchivePath(TDownloadFileData& record, QString& path);
    void Test();
    void TestZip(int id, const QString& path);
    void TellZipTest(int id, const QString& path, const TZipTestResult& result);
    // Asks for the archive's password until it opens the first encrypted entry; `then` gets it (empty when
    // the archive needs none). Nothing follows when the user gives up.
    void WithZipPassword(const QString& path, const QString& password,
                         std::function<void(const QString&)> then);
    QString AskZipPassword(const QString& entry, bool again);
    // The overwrite question for every entry whose file exists; false when the user cancelled.
    bool AskOverwrites(const QString& path, const QString& folder, QStringList& keep);
    void TestRar(const QString& path);
    void Unpack(const QString& folder, std::function<void()> then = {});
    void UnpackZip(const QString& path, const QString& folder, std::function<void()> then);
    void TellZipResult(int code, int files, qint64 bytes);
    void UnpackTo();
    static QString SameNameFolder(const QString& path);
    void AddAction(const char* name, std::function<void()> execute, std::function<bool(TKind)> enabled,
                   std::function<QString()> caption = {});
    void BuildMenu();
};
