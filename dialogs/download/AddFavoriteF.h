#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct TMyFavorite;
class TMyFavoriteList;

// Adds a favourite site, or edits one, with the folder it goes into.
class TAddFavoriteForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddFavoriteForm(QWidget* owner);

    // Adding saves the list on OK; editing changes the favourite only (the caller saves). 1 OK, 2 Cancel.
    int ShowAdd(TMyFavoriteList* list, const QString& name, const QString& url, const QString& user,
                const QString& password);
    int ShowEdit(TMyFavoriteList* list, TMyFavorite* favorite);
    // Prepares the dialog as ShowAdd and ShowEdit do, without showing it.
    void PrepareAdd(TMyFavoriteList* list, const QString& name, const QString& url, const QString& user,
                    const QString& password);
    void PrepareEdit(TMyFavoriteList* list, TMyFavorite* favorite);

    void FillFolders(int chosenID);
    // The folder the favourite goes into: the chosen item's ID, 0 for the top level.
    int ChosenParent() const;
    void NewFolderBitBtnClick();
    void OkSpeedButtonClick();

    // Asks for a new folder's name; the input box by default, replaced in tests.
    std::function<QString(const QString& caption, const QString& prompt)> AskName;

    QLabel* NameLabel = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLabel* CategoryLabel = nullptr;
    QComboBox* CategoryComboBoxEx = nullptr;
    QPushButton* NewFolderBitBtn = nullptr;
    QLabel* URLLabel = nullptr;
    QLineEdit* URLEdit = nullptr;
    QLabel* UserLabel = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QPushButton* OkSpeedButton = nullptr;
    QPushButton* CancelSpeedButton = nullptr;

private:
    void ApplyLanguageTexts(bool editing);
    void AddFolderItems(int parentID, int depth);
    void TakeValues(TMyFavorite& favorite);
    void NameTaken();

    TMyFavoriteList* List = nullptr;
    TMyFavorite* Edited = nullptr;
};
