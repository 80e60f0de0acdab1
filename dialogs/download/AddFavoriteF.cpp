/*
 * A dialog that adds a favourite to a TMyFavoriteList or edits one that is in it. ShowAdd and
 * ShowEdit fill the fields through their Prepare method and then run the dialog; Edited, null when
 * adding, tells the OK handler which of the two it is. Folders are known by their ID throughout:
 * the combo box stores it as item data, and 0 stands for the top level. Names are checked against
 * the chosen folder before any value is written, so a refused OK leaves the favourites as they
 * were.
 */
#include "dialogs/download/AddFavoriteF.h"

#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "dialogs/download/DownloadWindowTexts.h"
#include "dialogs/download/FTPExpImages.h"
#include "dialogs/download/MyFavoriteList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TAddFavoriteForm::TAddFavoriteForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("AddFavoriteForm");
    auto* grid = new QGridLayout(this);
    // Sets the label member through its reference and ties the label to the field, so the field
    // must already exist when this is called.
    const auto row = [&](QLabel*& label, const char* labelName, QWidget* field, int line) {
        label = new QLabel(this);
        label->setObjectName(labelName);
        label->setBuddy(field);
        grid->addWidget(label, line, 0);
        grid->addWidget(field, line, 1);
    };
    const auto edit = [this](const char* name) {
        auto* line = new QLineEdit(this);
        line->setObjectName(name);
        return line;
    };
    NameEdit = edit("NameEdit");
    row(NameLabel, "NameLabel", NameEdit, 0);
    auto* folderBox = new QWidget(this);
    auto* folderLayout = new QHBoxLayout(folderBox);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    CategoryComboBoxEx = new QComboBox(folderBox);
    CategoryComboBoxEx->setObjectName("CategoryComboBoxEx");
    CategoryComboBoxEx->setMaxVisibleItems(10);
    NewFolderBitBtn = new QPushButton(folderBox);
    NewFolderBitBtn->setObjectName("NewFolderBitBtn");
    // Buttons in a dialog are auto-default in Qt and would take over the default role while they
    // have the focus. With this off, Enter stays with the OK button.
    NewFolderBitBtn->setAutoDefault(false);
    folderLayout->addWidget(CategoryComboBoxEx, 1);
    folderLayout->addWidget(NewFolderBitBtn);
    row(CategoryLabel, "CategoryLabel", folderBox, 1);
    URLEdit = edit("URLEdit");
    row(URLLabel, "URLLabel", URLEdit, 2);
    UserEdit = edit("UserEdit");
    row(UserLabel, "UserLabel", UserEdit, 3);
    PasswordEdit = edit("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    row(PasswordLabel, "PasswordLabel", PasswordEdit, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkSpeedButton = new QPushButton(this);
    OkSpeedButton->setObjectName("OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = new QPushButton(this);
    CancelSpeedButton->setObjectName("CancelSpeedButton");
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);
    grid->addLayout(buttons, 5, 0, 1, 2);
    setMinimumWidth(360);
    // A cancelled question gives an empty string, which the click handler treats like an empty
    // name.
    AskName = [this](const QString& caption, const QString& prompt) {
        return QInputDialog::getText(this, caption, prompt);
    };
    connect(NewFolderBitBtn, &QPushButton::clicked, this, &TAddFavoriteForm::NewFolderBitBtnClick);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TAddFavoriteForm::OkSpeedButtonClick);
    connect(CancelSpeedButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs at each Prepare call, not in the constructor, so a dialog that is used again shows the
// title for its new task and the current language.
void TAddFavoriteForm::ApplyLanguageTexts(bool editing)
{
    setWindowTitle(editing ? InterfaceText(lsOtherForms, 31999) : InterfaceText(lsOtherForms, 31990));
    NameLabel->setText(InterfaceText(lsOtherForms, 31991));
    CategoryLabel->setText(InterfaceText(lsOtherForms, 30317));
    URLLabel->setText(InterfaceText(lsOtherForms, 31950));
    UserLabel->setText(InterfaceText(lsGeneralMessages, 13017));
    PasswordLabel->setText(InterfaceText(lsGeneralMessages, 13018));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    NewFolderBitBtn->setText(InterfaceText(lsOtherForms, 31994));
}

void TAddFavoriteForm::PrepareAdd(TMyFavoriteList* list, const QString& name, const QString& url,
                                  const QString& user, const QString& password)
{
    List = list;
    // Must be reset: a dialog used for editing before would otherwise write the new values into
    // the old favourite.
    Edited = nullptr;
    NameEdit->setText(name);
    URLEdit->setText(url);
    UserEdit->setText(user);
    PasswordEdit->setText(password);
    ApplyLanguageTexts(false);
    // Comes after List is set, because the folders are read from it; 0 selects the top level.
    FillFolders(0);
}

void TAddFavoriteForm::PrepareEdit(TMyFavoriteList* list, TMyFavorite* favorite)
{
    List = list;
    // Only the pointer is kept, and OK writes through it, so the favourite must stay alive until
    // the dialog closes.
    Edited = favorite;
    NameEdit->setText(favorite->Name);
    URLEdit->setText(favorite->URL);
    UserEdit->setText(favorite->User);
    PasswordEdit->setText(favorite->Password);
    ApplyLanguageTexts(true);
    FillFolders(favorite->ParentID);
}

int TAddFavoriteForm::ShowAdd(TMyFavoriteList* list, const QString& name, const QString& url,
                              const QString& user, const QString& password)
{
    PrepareAdd(list, name, url, user, password);
    // 1 means accepted; Cancel, Escape and closing the window all give 2.
    return exec() == QDialog::Accepted ? 1 : 2;
}

int TAddFavoriteForm::ShowEdit(TMyFavoriteList* list, TMyFavorite* favorite)
{
    PrepareEdit(list, favorite);
    return exec() == QDialog::Accepted ? 1 : 2;
}

// Rebuilds the whole folder list and selects the folder with the given ID. An ID that is not
// listed selects the top level, so there is always a selection afterwards.
void TAddFavoriteForm::FillFolders(int chosenID)
{
    CategoryComboBoxEx->clear();
    // The top level has an empty text and the ID 0. It is added first, so it has index 0, which
    // the fallback below relies on.
    CategoryComboBoxEx->addItem(QString(), 0);
    if (List)
        AddFolderItems(0, 0);
    const int index = CategoryComboBoxEx->findData(chosenID);
    CategoryComboBoxEx->setCurrentIndex(index < 0 ? 0 : index);
}

// Adds the folders below parentID, each followed directly by its own subfolders, so the flat list
// reads like a tree. Needs List to be set, which FillFolders checks.
void TAddFavoriteForm::AddFolderItems(int parentID, int depth)
{
    // -1 asks for the first child; after that, the ID of the last child leads to the next one.
    for (TMyFavorite* child = List->NextChild(parentID, -1); child;
         child = List->NextChild(parentID, child->ID)) {
        if (!child->IsFolder())
            continue;
        // Two blanks for each level show the depth: a folder at depth 2 gets four. The blanks are
        // only in the item's text; the folder is found again by its ID.
        CategoryComboBoxEx->addItem(FTPExpTreeImage(4), QString(2 * depth, ' ') + child->Name, child->ID);
        AddFolderItems(child->ID, depth + 1);
    }
}

int TAddFavoriteForm::ChosenParent() const
{
    return CategoryComboBoxEx->currentIndex() < 0 ? 0 : CategoryComboBoxEx->currentData().toInt();
}

void TAddFavoriteForm::NameTaken()
{
    MainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                             .Title = InterfaceText(lsGeneralMessages, 13053),
                                             .Text = InterfaceText(lsOtherForms, 31998),
                                             .Seconds = 60,
                                             .Owner = this});
}

void TAddFavoriteForm::NewFolderBitBtnClick()
{
    if (!List)
        return;
    const QString name =
        AskName(InterfaceText(lsOtherForms, 31996), InterfaceText(lsOtherForms, 31997)).trimmed();
    if (name.isEmpty())
        return;
    // The new folder goes into the folder that is selected now, not always to the top level.
    const int parent = ChosenParent();
    // A link with this name blocks the folder as well, since both share the names of one parent.
    // Only a folder can be selected in its place; for a link the selection stays as it was.
    if (TMyFavorite* taken = List->FindSibling(name, parent, nullptr)) {
        NameTaken();
        if (taken->IsFolder())
            FillFolders(taken->ID);
        return;
    }
    // The folder joins the list at once, so cancelling the dialog later does not take it back.
    // Filling the box again shows it at its place in the tree and selects it.
    FillFolders(List->Add(-1, parent, 0, name, QString(), QString(), QString())->ID);
}

// The name is trimmed just as in the OK handler, so the name that was checked is the one stored.
// User and password are taken as typed, because blanks may belong to them.
void TAddFavoriteForm::TakeValues(TMyFavorite& favorite)
{
    favorite.Name = NameEdit->text().trimmed();
    favorite.URL = URLEdit->text().trimmed();
    favorite.User = UserEdit->text();
    favorite.Password = PasswordEdit->text();
    favorite.ParentID = ChosenParent();
}

void TAddFavoriteForm::OkSpeedButtonClick()
{
    // Without a list there is nothing to write to, so the dialog just closes as accepted.
    if (!List) {
        accept();
        return;
    }
    const QString name = NameEdit->text().trimmed();
    // A nameless favourite could never be saved, and would keep every later change from the file.
    if (name.isEmpty()) {
        MainWindowServices()->ShowMessageDialog({.Kind = mkWarning,
                                                 .Title = InterfaceText(lsGeneralMessages, 13053),
                                                 .Text = InterfaceText(lsOtherForms, 31993),
                                                 .Seconds = 60,
                                                 .Owner = this});
        return;
    }
    const int parent = ChosenParent();
    if (Edited) {
        // The edited favourite is left out of the search; otherwise keeping its name and folder
        // would count as a clash with itself.
        if (List->FindSibling(name, parent, Edited)) {
            NameTaken();
            return;
        }
        TakeValues(*Edited);
        accept();
        return;
    }
    if (TMyFavorite* taken = List->FindSibling(name, parent, nullptr)) {
        const int answer =
            MainWindowServices()->ShowMessageDialog({.Kind = mkQuestion,
                                                     .Title = InterfaceText(lsGeneralMessages, 13054),
                                                     .Text = InterfaceText(lsOtherForms, 31995),
                                                     .Seconds = 60,
                                                     .Buttons = "YES NO",
                                                     .DefaultButton = "YES",
                                                     .Owner = this});
        // The question let anything happen: the favourite is looked up again.
        taken = answer == mrYes ? List->FindSibling(name, parent, nullptr) : nullptr;
        // Reached with null when the answer was not yes, and also when the favourite is gone by
        // now. The dialog stays open in both cases, with the input kept.
        if (!taken)
            return;
        // The favourite that is already there takes the new values, so no second one of the same
        // name arises.
        TakeValues(*taken);
    } else {
        // The new entry starts with just its name and folder; TakeValues then fills in the URL,
        // user and password.
        TakeValues(*List->Add(-1, parent, 1, name, QString(), QString(), QString()));
    }
    // Saved before the dialog closes, so the save has already been asked for when ShowAdd returns
    // 1.
    List->Save();
    accept();
}
