#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <utility>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
struct TMyFavorite;
class TMyFavoriteList;

// The whole tree of favourite sites: new folders, renaming, deleting, editing, reordering and moving by
// drag and drop, all on the list itself. The caller saves the list on OK and reads it back otherwise.
class TArrangeFavoritesForm : public QDialog {
    Q_OBJECT
public:
    explicit TArrangeFavoritesForm(QWidget* owner);

    // 1 OK, 2 Cancel.
    int Execute(TMyFavoriteList* list);
    // Prepares the dialog as Execute does, without showing it.
    void Prepare(TMyFavoriteList* list);

    void BuildTree(int selectID, bool scroll);
    TMyFavorite* SelectedFavorite() const;
    void UpdateActions();
    void NewFolderActionExecute();
    void DeleteActionExecute();
    void EditActionExecute();
    void MoveActionExecute(bool up);
    // Whether the selected favourite may be dropped on `target` (the root node: the top level), and the
    // drop itself.
    bool CanDropOn(QTreeWidgetItem* target) const;
    bool DropOn(QTreeWidgetItem* target);

    QTreeWidget* TreeView = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;
    QPushButton* NewFolderBitBtn = nullptr;
    QPushButton* DeleteBitBtn = nullptr;
    QPushButton* EditBitBtn = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QAction* NewFolderAction = nullptr;
    QAction* DeleteAction = nullptr;
    QAction* EditAction = nullptr;
    QAction* UpAction = nullptr;
    QAction* DownAction = nullptr;
    QMenu* TreeViewPopupMenu = nullptr;
    QString RootText;

    // Edits a site in the add dialog; replaced in tests.
    std::function<int(TMyFavoriteList* list, TMyFavorite* favorite)> EditSite;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Each action with the button bound to it.
    std::array<std::pair<QAction*, QPushButton*>, 5> ActionButtons() const;
    void ApplyLanguageTexts();
    void AddChildren(QTreeWidgetItem* parent, int parentID, int selectID);
    void LabelEdited(QTreeWidgetItem* item);
    TMyFavorite* FavoriteOf(const QTreeWidgetItem* item) const;

    TMyFavoriteList* List = nullptr;
    bool Building = false;
};
