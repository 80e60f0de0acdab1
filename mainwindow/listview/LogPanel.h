#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>
#include <functional>

class QAction;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDownloadFileList;
class TLogList;
struct TLogItem;

// The log of the selected download below the download list: tab 0 shows every line, tab n only the
// lines of the download's n-th registered section worker. The view is filled lazily: the newest 31 lines
// at once, older ones on the following timer ticks, new lines one by one as they are written. The log is
// held by its download's ID and looked up again on every use, so a deleted download is never touched.
class TLogPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int InitialLines = 31;

    // `text` gives interface texts by section and id.
    TLogPanel(std::function<QString(int, int)> text, QWidget* parent = nullptr);
    ~TLogPanel() override;

    void SetList(TDownloadFileList* list) { List = list; }
    // Shows the log of the download `id` (0: none). tab -1 keeps the current tab when it is the same log.
    void ShowLog(int id, int tab = -1);
    void SetGridLines(bool on);
    int ShownID() const { return ShownDownloadID; }
    // The tab count follows the log's workers; a tab whose worker went away falls back to all lines.
    void RefreshLogTabs();
    // Inserts up to `count` + 1 older lines above the shown ones (the main timer's step).
    void LoadOlderLogLines(int count);
    // The selected rows as text: a numbered row as "N time text", its continuation rows indented under
    // the text.
    QStringList SelectedText() const;
    void CopySelection() const;

    // The whole log of the shown download as saved to a file: each line as "N time text", further parts of
    // a multi-line text indented under the text.
    QStringList FullLogText() const;
    // The same lines of any download's log.
    static QStringList LogText(const TLogList& log);
    // Asks for a file in the data folder's logs/ and writes the lines there, each ended by CR LF.
    void SaveLogToFile(const QStringList& lines);
    // Enables the popup menu's entries for the current rows and selection.
    void UpdatePopupMenu();
    // The proposed file name: the download's display name without its first "." plus ".log".
    QString LogFileName;
    QString LogsFolder;

    // The pictures of the four line kinds (sent, received, information, error), for lines shown from now on.
    void SetKindIcons(const QList<QIcon>& icons) { KindIcons = icons; }

    QTabBar* Tabs() const { return TabBar; }
    QTreeWidget* View() const { return LogView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TLogList* ShownLog() const;
    void ReleaseLog(int id);
    void UpdateLogTabs(int workers);
    void AddLine(const TLogList& log, const TLogItem& item);
    bool Passes(const TLogItem& item) const;
    QList<QTreeWidgetItem*> RowsOf(const TLogItem& item) const;

    std::function<QString(int, int)> Text;
    TDownloadFileList* List = nullptr;
    QTabBar* TabBar = nullptr;
    QTreeWidget* LogView = nullptr;
    int ShownDownloadID = 0;
    QList<QIcon> KindIcons;
    int PreviousDownloadID = 0;
    int Filter = 0;
    bool OlderLinesPending = false;
    bool Switching = false;
    QAction* CopyAction = nullptr;
    QAction* SelectAllAction = nullptr;
    QAction* SaveSelectedAction = nullptr;
    QAction* SaveFullAction = nullptr;
};
