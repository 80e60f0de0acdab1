#pragma once

#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QString>
#include <functional>
#include <vector>

#include "core/URLsList.h"
#include "mainwindow/intake/LinkListWindows.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The extension filter of one kind of list: 0 none, 1 the general list, 2 the window's own list.
struct TCatchFilter {
    int Mode = 0;
    QString DownloadExtensions;
    QString CDownloadExtensions;
};

// The caught-links window: the links of "urls.xml" with a mark each, pre-marked by the list kind's
// extension filter, for the user to choose which become downloads.
class TCatchURLsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCatchURLsForm(QWidget* parent, const TCatchFilter& filter);
    ~TCatchURLsForm() override;

    // Reads and deletes the file and shows the window modally: 1 OK, 2 Cancel; 2 at once without the
    // file. Source: 0 a browser's page, 1 an import, 2 a batch or explorer selection, 3 an FTP listing.
    // Only the program's own writers (sources 1 to 3) may name the target folder.
    int Execute(int source, const QString& path);
    // The same on a list already read, without showing the window (the caller shows it).
    void Fill(int source, TURLsList list);

    struct TRow {
        bool Marked;
        QString Href;
        QString Comment;
    };
    std::vector<TRow> Rows() const;
    bool AsMirrors() const;
    QString Referer;
    QString SaveToFolder;
    // Seconds until the window confirms by itself; 0 none.
    int CountdownSeconds = 0;
    bool ConfirmedByTimer = false;

    // Told the text the Copy URL action puts on the clipboard, which the clipboard monitor must not catch.
    std::function<void(const QString&)> IgnoreClipboardText;

    // Edits the filter of a source (the filter dialog); false when it was cancelled. Without it the filter
    // button stays disabled.
    std::function<bool(int source, TCatchFilter& filter)> EditFilter;

    // F1: the help file's contents.
    std::function<void()> ShowHelpContents;

    // The skin's pictures; without them the platform's sort arrows show and the panels have no images.
    void SetPictures(const TCatchURLsPictures& pictures);

    void ApplyFilterMarks();
    void MarkSameExtension(const QString& extension, bool mark);
    // Sorts by a column as a header click does: the same column again reverses.
    void SortByColumn(int column);
    int SortColumn = 0; // column + 1, negative descending, 0 unsorted

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The application-wide focus watch; cut first on destruction, since the children going away move the
    // focus while this window is no longer whole.
    QMetaObject::Connection FocusWatch;
    void CreateControls();
    // The client size the window had when it last closed (CFCWidth, CFCHeight), when it is sensible.
    void RestoreSize();
    void ApplyLanguageTexts();
    // Reads the file, with a progress window and the event loop running now and then for a long list.
    // False when it could not be read, or when the window was destroyed meanwhile.
    bool ReadList(const QString& path, TURLsList& list);
    void ShowSortImages();
    void ShowFilterState();
    void AddRow(const TCaughtLink& link, bool marked);
    void SetMarks(const QList<QTreeWidgetItem*>& items, bool mark);
    void UpdateActions();
    void CountdownTick();
    void ShowFocus(const QWidget* focused);
    void OpenInBrowser();
    void CopyURLs();

    TCatchFilter Filter;
    TCatchURLsPictures Pictures;
    QHash<QString, QPixmap> Icons; // by extension: one look-up per kind of file
    int Source = 0;
    // The title's text id and the address it names, kept so a language change can retitle the window.
    int TitleId = 0;
    QString TitleArgument;
    QString OkText;
    bool Guard = false;

    QTreeWidget* ListView = nullptr;
    QCheckBox* AsMirrorsCheckBox = nullptr;
    QToolButton* FilterSpeedButton = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
    QLabel* NoteLabel = nullptr;
    QLabel* AdditionalLabel = nullptr;
    QLabel* AdditionalImage = nullptr;
    QLabel* StatusPanels[4] = {};
    QLabel* StatusImages[4] = {}; // beside panels 1 to 3
    QTimer* Timer = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* MarkAction = nullptr;
    QAction* UnMarkAction = nullptr;
    QAction* MarkURLWithSameExtentionAction = nullptr;
    QAction* UnMarkURLWithSameExtentionAction = nullptr;
    QAction* MarkAllAction = nullptr;
    QAction* UnMarkAllAction = nullptr;
    QAction* CopyURLAction = nullptr;
    QAction* OpenInBrowserAction = nullptr;
};

// A link opened from the window: only a valid http, https or ftp address, in its normalised form.
QString BrowsableAddress(const QString& href);
