#pragma once

#include <QString>
#include <QStringList>

class QAction;
class QFileDialog;
class TMainActionList;
class TMainForm;
class TMainFormLinkLists;

// The main window's commands on lists of links: import of link files and of part files, export of the
// download list or of the shown history rows as links or as a page, and the batch-URL generator.
class TLinkListActions {
public:
    // Registers the actions in the window's action list.
    TLinkListActions(TMainForm& form, TMainFormLinkLists& lists, TMainActionList& actions);

    void ImportExecute();
    void ImportKVFFilesExecute();
    void ExportExecute(bool selectedOnly);

private:
    // Runs the file dialog and answers the chosen files; none when it was cancelled.
    QStringList ChooseFiles(QFileDialog& dialog);
    QString Text(int section, int id) const;
    // Write the file of the export and answer the count (0 or less: nothing exported).
    int ExportDownloads(const QString& file, bool html, bool selectedOnly);
    int ExportHistory(const QString& file, bool html, bool selectedOnly);

    TMainForm& Form;
    TMainFormLinkLists& Lists;
    bool ExportFolderSet = false;
};
