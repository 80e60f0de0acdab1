#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QFileDialog;
class TMainActionList;
struct TMessageDialog;
class THistoryFileData;
class QWidget;
class TMainFormLinkLists;

// What the link-list commands need of the main window.
class ILinkListActionsHost {
public:
    virtual ~ILinkListActionsHost() = default;
    // The window itself: the parent of the file dialogs.
    virtual QWidget* Window() = 0;
    virtual bool IsHistoryShown() const = 0;
    virtual QList<int> SelectedDownloadIDs() const = 0;
    virtual QList<const THistoryFileData*> SelectedHistoryRecords() const = 0;
    virtual QList<const THistoryFileData*> ShownHistoryRecords() const = 0;
    virtual QString ProgramFolder() const = 0;
    virtual QString DataFolder() const = 0;
    virtual int ShowMessageDialog(const TMessageDialog& message) = 0;
};

// The main window's commands on lists of links: import of link files and of part files, export of the
// download list or of the shown history rows as links or as a page, and the batch-URL generator.
class TLinkListActions {
public:
    // Registers the actions in the window's action list.
    TLinkListActions(ILinkListActionsHost& form, TMainFormLinkLists& lists, TMainActionList& actions);

    void ImportExecute();
    void ImportKVFFilesExecute();
    void ExportExecute(bool selectedOnly);

private:
    // Runs the file dialog and answers the chosen files; none when it was cancelled.
    QStringList ChooseFiles(QFileDialog& dialog);
    // Write the file of the export and answer the count (0 or less: nothing exported).
    int ExportDownloads(const QString& file, bool html, bool selectedOnly);
    int ExportHistory(const QString& file, bool html, bool selectedOnly);

    ILinkListActionsHost& Form;
    TMainFormLinkLists& Lists;
    bool ExportFolderSet = false;
};
