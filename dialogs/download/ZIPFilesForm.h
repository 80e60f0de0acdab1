#pragma once

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDownloadFileData;

// The entries of a ZIP archive being downloaded, each with a mark: the marked entries are the ones to
// fetch. The marks become the entries' selected flags on OK.
class TZIPFilesForm : public QDialog {
    Q_OBJECT
public:
    explicit TZIPFilesForm(QWidget* owner = nullptr);

    enum TResult { SelectionChanged = 1, Cancelled = 2, AllMarkedUnchanged = 10 };
    // Shows the entries of the download's ZIP directory modally: 1 when the selection changed, 10 when
    // nothing changed and every entry is marked, 2 otherwise (also without a directory).
    int Execute(TDownloadFileData& record);
    // Fills the list without showing it (Execute does this first).
    bool Prepare(TDownloadFileData& record);

    // Asks the question before a download that holds much already switches to the chosen entries: true
    // for YES. The message box by default.
    std::function<bool()> ConfirmSwitch;
    // F1: the help file's contents; nothing without a main window.
    std::function<void()> ShowHelpContents;

    QLabel* TextLabel = nullptr;
    QLabel* NoteLabel = nullptr;
    QTreeWidget* ListView = nullptr;
    QToolButton* FilterSpeedButton = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
    QStatusBar* StatusBar = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* OkButtonAction = nullptr;
    QAction* MarkAction = nullptr;
    QAction* UnMarkAction = nullptr;
    QAction* MarkAllAction = nullptr;
    QAction* UnMarkAllAction = nullptr;

    // The text of a row's ratio column: the saving in whole percent, empty for an empty entry.
    static QString RatioText(qint64 size, qint64 packed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDownloadFileData* Record = nullptr;
    int RecordID = 0;
    bool AllMarkedCase = false;
    bool Refused = false;
    QLabel* EntryPanel = nullptr;
    QLabel* MarkedPanel = nullptr;
    QLabel* CountPanel = nullptr;
    QLabel* FilterPanel = nullptr;

    void BuildControls();
    void ApplyTexts();
    void UpdateActions();
    void SetMarks(bool selectedOnly, bool marked);
    void OkExecute();
    void FilterSpeedButtonClick();
    void ToggleSelectedMarks();
    void ShowRowIcon(QTreeWidgetItem* item, const QString& name);
    bool Marked(const QTreeWidgetItem* item) const;
    QString Text(int section, int id) const;
};
