/*
 * Builds the settings page that chooses the HTTP and FTP proxies and edits the proxy list, and
 * moves the values between its controls and the program options. Fill copies the options into the
 * controls and Store copies them back; in between, handlers work on the controls and the shared
 * list, and adding, editing or deleting a proxy writes the list's file at once. Both combo boxes
 * mirror the list by position and carry the IDs as item data. A change to the list is therefore
 * enclosed by RememberProxyChoices and RefillProxyCombos, which carry the choices over by ID,
 * while UpdateActions works out what is enabled.
 */
#include "dialogs/settings/ProxyPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/settings/ListViewKeys.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/ProxyInfoF.h"
#include "dialogs/settings/ProxyList.h"
#include "engine/list/StartDownload.h"

using namespace OptionsControls;

namespace {

// Put into the address field by the reset button, and by Store when the field was left empty.
const QString DefaultBypass = QStringLiteral("<local> 10.0.0.* 192.168.*.*");
// Name of the dynamic property on each combo box that holds its chosen ID while the list changes;
// RememberProxyChoices writes it and RefillProxyCombos reads it.
constexpr const char* RememberedID = "RememberedProxyID";

class TProxyPage : public TOptionsPage {
public:
    TProxyPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        // The controls must exist first: Connect attaches to them and ApplyLanguageTexts writes to
        // them. The callbacks registered below capture `this`, so the page has to live as long as
        // the form may call them.
        CreateControls(sheet);
        Connect();
        form.OnFill(TOptionsFill::Proxy, [this] { Fill(); });
        // Passing false keeps the check from marking the form as changed. A refused FTP-type proxy
        // leaves the combo box empty, and StoreChoice reads that as no proxy in use.
        form.OnStore(TOptionsStore::CheckHTTPProxy, [this] {
            HTTPProxyServerComboBoxChange(false);
            return TStoreResult::Stored;
        });
        form.OnStore(TOptionsStore::Proxy, [this] { return Store(); });
        JoinLanguage();
    }

private:
    void CreateControls(QWidget* sheet);
    void Connect();
    void ApplyLanguageTexts() override;
    // Null when no list is set or it is another kind of IProxyList, so callers test the result.
    // Handlers that open a dialog fetch it again afterwards instead of keeping a pointer across
    // it.
    TProxyList* List() const { return dynamic_cast<TProxyList*>(ProxyList()); }

    void Fill() override;
    TStoreResult Store() override;
    void StoreChoice(QCheckBox* box, QComboBox* combo, bool& use, int& id);
    void UpdateActions();
    void UseProxyActionExecute(QCheckBox* box, QComboBox* combo);
    void HTTPProxyServerComboBoxChange(bool bySender);
    void UseProxyLocalAddressBypassCheckBoxClick(bool bySender);
    void FillCombo(QComboBox* combo);
    void RefreshProxyList();
    void RememberProxyChoices();
    void RefillProxyCombos();
    void SaveList();
    int SelectedRow() const;
    void SelectRow(int row);
    void ProxyAddActionExecute();
    void ProxyEditActionExecute();
    void ProxyDeleteActionExecute();
    void ProxyMoveActionExecute(bool up);

    QCheckBox* UseIEProxySettingsCheckBox = nullptr;
    QGroupBox* ProxyGroupBox = nullptr;
    QCheckBox* UseHTTPProxyCheckBox = nullptr;
    QComboBox* HTTPProxyServerComboBox = nullptr;
    QCheckBox* UseFTPProxyCheckBox = nullptr;
    QComboBox* FTPProxyServerComboBox = nullptr;
    QCheckBox* UseProxyLocalAddressBypassCheckBox = nullptr;
    QLineEdit* ProxyBypassAddressesEdit = nullptr;
    QPushButton* ResetProxyBypassBitBtn = nullptr;
    QGroupBox* ProxyManagerGroupBox = nullptr;
    QTreeWidget* ProxyListView = nullptr;
    QPushButton* AddHTTPProxyBitBtn = nullptr;
    QPushButton* EditHTTPProxyBitBtn = nullptr;
    QPushButton* DeleteHTTPProxyBitBtn = nullptr;
    QPushButton* ProxyMoveUpBitBtn = nullptr;
    QPushButton* ProxyMoveDownBitBtn = nullptr;
};

QPushButton* Button(QWidget* parent, const char* name)
{
    auto* button = Named(new QPushButton(parent), name);
    // In a dialog, push buttons are auto-default, so Enter in a line edit could press one of them.
    button->setAutoDefault(false);
    return button;
}

void TProxyPage::CreateControls(QWidget* sheet)
{
    UseIEProxySettingsCheckBox = Named(new QCheckBox(sheet), "UseIEProxySettingsCheckBox");
    ProxyGroupBox = Named(new QGroupBox(sheet), "ProxyGroupBox");
    UseHTTPProxyCheckBox = Named(new QCheckBox(ProxyGroupBox), "UseHTTPProxyCheckBox");
    HTTPProxyServerComboBox = Named(new QComboBox(ProxyGroupBox), "HTTPProxyServerComboBox");
    UseFTPProxyCheckBox = Named(new QCheckBox(ProxyGroupBox), "UseFTPProxyCheckBox");
    FTPProxyServerComboBox = Named(new QComboBox(ProxyGroupBox), "FTPProxyServerComboBox");
    UseProxyLocalAddressBypassCheckBox =
        Named(new QCheckBox(ProxyGroupBox), "UseProxyLocalAddressBypassCheckBox");
    ProxyBypassAddressesEdit = Named(new QLineEdit(ProxyGroupBox), "ProxyBypassAddressesEdit");
    ResetProxyBypassBitBtn = Button(ProxyGroupBox, "ResetProxyBypassBitBtn");
    auto* proxies = new QGridLayout(ProxyGroupBox);
    proxies->addWidget(UseHTTPProxyCheckBox, 0, 0);
    proxies->addWidget(HTTPProxyServerComboBox, 0, 1, 1, 2);
    proxies->addWidget(UseFTPProxyCheckBox, 1, 0);
    proxies->addWidget(FTPProxyServerComboBox, 1, 1, 1, 2);
    proxies->addWidget(UseProxyLocalAddressBypassCheckBox, 2, 0, 1, 3);
    proxies->addWidget(ProxyBypassAddressesEdit, 3, 0, 1, 2);
    proxies->addWidget(ResetProxyBypassBitBtn, 3, 2);
    proxies->setColumnStretch(1, 1);

    ProxyManagerGroupBox = Named(new QGroupBox(sheet), "ProxyManagerGroupBox");
    ProxyListView = Named(new QTreeWidget(ProxyManagerGroupBox), "ProxyListView");
    ProxyListView->setRootIsDecorated(false);
    ProxyListView->setColumnCount(4);
    // SelectedRow depends on single selection: it takes the first selected item as the only one.
    ProxyListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ProxyListView->header()->setSectionsClickable(true);
    AddHTTPProxyBitBtn = Button(ProxyManagerGroupBox, "AddHTTPProxyBitBtn");
    EditHTTPProxyBitBtn = Button(ProxyManagerGroupBox, "EditHTTPProxyBitBtn");
    DeleteHTTPProxyBitBtn = Button(ProxyManagerGroupBox, "DeleteHTTPProxyBitBtn");
    ProxyMoveUpBitBtn = Button(ProxyManagerGroupBox, "ProxyMoveUpBitBtn");
    ProxyMoveDownBitBtn = Button(ProxyManagerGroupBox, "ProxyMoveDownBitBtn");
    new TListViewKeys(ProxyListView, EditHTTPProxyBitBtn, DeleteHTTPProxyBitBtn);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {AddHTTPProxyBitBtn, EditHTTPProxyBitBtn, DeleteHTTPProxyBitBtn,
                                ProxyMoveUpBitBtn, ProxyMoveDownBitBtn})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* manager = new QHBoxLayout(ProxyManagerGroupBox);
    manager->addWidget(ProxyListView, 1);
    manager->addLayout(buttons);

    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(UseIEProxySettingsCheckBox);
    layout->addWidget(ProxyGroupBox);
    layout->addWidget(ProxyManagerGroupBox, 1);
}

void TProxyPage::Connect()
{
    // The check box, combo box and line edit signals used below come from the user's actions and
    // not from setChecked, setCurrentIndex or setText. Fill and Store can therefore set the
    // controls without marking the form as changed.
    const auto apply = [this] { Form.ApplyBtnStateChange(); };
    connect(UseIEProxySettingsCheckBox, &QCheckBox::clicked, this, [this, apply] {
        apply();
        UpdateActions();
    });
    connect(UseHTTPProxyCheckBox, &QCheckBox::clicked, this,
            [this] { UseProxyActionExecute(UseHTTPProxyCheckBox, HTTPProxyServerComboBox); });
    connect(UseFTPProxyCheckBox, &QCheckBox::clicked, this,
            [this] { UseProxyActionExecute(UseFTPProxyCheckBox, FTPProxyServerComboBox); });
    connect(HTTPProxyServerComboBox, &QComboBox::activated, this,
            [this] { HTTPProxyServerComboBoxChange(true); });
    // A new choice counts as a change only while the box is ticked, because StoreChoice leaves the
    // stored ID alone otherwise.
    connect(FTPProxyServerComboBox, &QComboBox::activated, this, [this, apply] {
        if (UseFTPProxyCheckBox->isChecked())
            apply();
    });
    connect(UseProxyLocalAddressBypassCheckBox, &QCheckBox::clicked, this,
            [this] { UseProxyLocalAddressBypassCheckBoxClick(true); });
    connect(ProxyBypassAddressesEdit, &QLineEdit::textEdited, this, apply);
    // setText does not emit textEdited, so the change has to be reported by hand.
    connect(ResetProxyBypassBitBtn, &QPushButton::clicked, this, [this, apply] {
        ProxyBypassAddressesEdit->setText(DefaultBypass);
        apply();
    });
    connect(AddHTTPProxyBitBtn, &QPushButton::clicked, this, &TProxyPage::ProxyAddActionExecute);
    connect(EditHTTPProxyBitBtn, &QPushButton::clicked, this, &TProxyPage::ProxyEditActionExecute);
    connect(ProxyListView, &QTreeWidget::itemDoubleClicked, this, &TProxyPage::ProxyEditActionExecute);
    connect(DeleteHTTPProxyBitBtn, &QPushButton::clicked, this, &TProxyPage::ProxyDeleteActionExecute);
    connect(ProxyMoveUpBitBtn, &QPushButton::clicked, this, [this] { ProxyMoveActionExecute(true); });
    connect(ProxyMoveDownBitBtn, &QPushButton::clicked, this, [this] { ProxyMoveActionExecute(false); });
    // The edit, delete and move buttons depend on the selected row, so they are worked out again
    // whenever the selection changes.
    connect(ProxyListView, &QTreeWidget::itemSelectionChanged, this, &TProxyPage::UpdateActions);
}

// Touches only texts, so it can run again without disturbing choices or rows. The combo boxes need
// no refill, as the type names in them are not translated.
void TProxyPage::ApplyLanguageTexts()
{
    const auto group = [](int id) { return ' ' + InterfaceText(lsOptionsForm, id) + ' '; };
    UseIEProxySettingsCheckBox->setText(' ' + InterfaceText(lsOptionsForm, 15156));
    ProxyGroupBox->setTitle(group(15160));
    UseHTTPProxyCheckBox->setText(' ' + InterfaceText(lsOptionsForm, 15151));
    UseFTPProxyCheckBox->setText(' ' + InterfaceText(lsOptionsForm, 15153));
    UseProxyLocalAddressBypassCheckBox->setText(InterfaceText(lsOptionsForm, 15157));
    ResetProxyBypassBitBtn->setText(InterfaceText(lsGeneralMessages, 13087));
    ProxyManagerGroupBox->setTitle(group(15170));
    ProxyListView->setHeaderLabels({InterfaceText(lsOptionsForm, 15171), InterfaceText(lsOptionsForm, 15172),
                                    InterfaceText(lsOptionsForm, 15173),
                                    InterfaceText(lsOptionsForm, 15174)});
    AddHTTPProxyBitBtn->setText(InterfaceText(lsGeneralMessages, 13084));
    EditHTTPProxyBitBtn->setText(InterfaceText(lsGeneralMessages, 13091));
    DeleteHTTPProxyBitBtn->setText(InterfaceText(lsGeneralMessages, 13085));
    ProxyMoveUpBitBtn->setText(InterfaceText(lsOtherForms, 31311));
    ProxyMoveDownBitBtn->setText(InterfaceText(lsOtherForms, 31312));
}

void TProxyPage::FillCombo(QComboBox* combo)
{
    // Clearing and adding items would otherwise emit index changes for choices nobody made.
    const QSignalBlocker block(combo);
    combo->clear();
    if (const TProxyList* list = List()) {
        QStringList display;
        list->FillDisplayList(display);
        // Item index equals list position, which is why the result of IndexOfID can be passed
        // straight to setCurrentIndex.
        for (int i = 0; i < display.size(); ++i)
            combo->addItem(display[i], list->IDAt(i));
    }
    // A combo box selects its first item by itself when it stops being empty; the caller has to
    // pick the real choice.
    combo->setCurrentIndex(-1);
}

void TProxyPage::Fill()
{
    TProgrammOptions& options = Options();
    UseIEProxySettingsCheckBox->setChecked(options.UseIEProxySettings);
    FillCombo(HTTPProxyServerComboBox);
    FillCombo(FTPProxyServerComboBox);
    // The proxies the settings name no longer exist.
    if (HTTPProxyServerComboBox->count() == 0) {
        // Both combo boxes hold the same list, so the count of one speaks for both. It is also 0
        // when there is no list at all.
        options.UseHTTPProxy = false;
        options.UseFTPProxy = false;
    }
    const TProxyList* list = List();
    UseHTTPProxyCheckBox->setChecked(options.UseHTTPProxy);
    // An ID that is no longer listed gives -1 and an empty combo box, and the next Store then
    // switches that use off.
    HTTPProxyServerComboBox->setCurrentIndex(list ? list->IndexOfID(options.HTTPProxyServerID) : -1);
    UseFTPProxyCheckBox->setChecked(options.UseFTPProxy);
    FTPProxyServerComboBox->setCurrentIndex(list ? list->IndexOfID(options.FTPProxyServerID) : -1);
    RefreshProxyList();
    UseProxyLocalAddressBypassCheckBox->setChecked(options.UseProxyLocalAddressBypass);
    UseProxyLocalAddressBypassCheckBoxClick(false);
    ProxyBypassAddressesEdit->setText(options.ProxyBypassAddresses);
    UpdateActions();
}

void TProxyPage::StoreChoice(QCheckBox* box, QComboBox* combo, bool& use, int& id)
{
    // Without a chosen proxy the use is stored as off whatever the box says, and the box is
    // unticked to show what was stored.
    if (combo->currentIndex() < 0) {
        use = false;
        box->setChecked(false);
        return;
    }
    // An unticked box leaves the stored ID as it was: with ID 5 stored and 7 picked but the box
    // off, 5 remains, and Fill shows it again.
    use = box->isChecked();
    if (use)
        id = combo->currentData().toInt();
}

TStoreResult TProxyPage::Store()
{
    TProgrammOptions& options = Options();
    // The result is kept until the end, so a failed write of the list does not stop the options
    // from being set. Having no list counts as saved.
    const bool saved = !List() || List()->Save();
    options.UseIEProxySettings = UseIEProxySettingsCheckBox->isChecked();
    StoreChoice(UseHTTPProxyCheckBox, HTTPProxyServerComboBox, options.UseHTTPProxy,
                options.HTTPProxyServerID);
    StoreChoice(UseFTPProxyCheckBox, FTPProxyServerComboBox, options.UseFTPProxy, options.FTPProxyServerID);
    options.UseProxyLocalAddressBypass = UseProxyLocalAddressBypassCheckBox->isChecked();
    // An empty address field turns the bypass off and gets the default text back. This has to
    // happen before the field is read into the options below.
    if (ProxyBypassAddressesEdit->text().isEmpty()) {
        UseProxyLocalAddressBypassCheckBox->setChecked(false);
        options.UseProxyLocalAddressBypass = false;
        ProxyBypassAddressesEdit->setText(DefaultBypass);
    }
    options.ProxyBypassAddresses = ProxyBypassAddressesEdit->text();
    UpdateActions();
    return saved ? TStoreResult::Stored : TStoreResult::Failed;
}

void TProxyPage::UpdateActions()
{
    // System settings take the place of the page's own choices, so the controls for those are
    // switched off. A disabled box counts as not ticked.
    const bool useSystem = UseIEProxySettingsCheckBox->isChecked() && UseIEProxySettingsCheckBox->isEnabled();
    UseHTTPProxyCheckBox->setEnabled(!useSystem);
    UseFTPProxyCheckBox->setEnabled(!useSystem);
    // The bypass list has a meaning only when at least one proxy is in use. This state must be set
    // before the next call, which reads it to decide on the address field and its reset button.
    UseProxyLocalAddressBypassCheckBox->setEnabled(
        !useSystem && (UseHTTPProxyCheckBox->isChecked() || UseFTPProxyCheckBox->isChecked()));
    UseProxyLocalAddressBypassCheckBoxClick(false);
    PaintUsable(HTTPProxyServerComboBox, UseHTTPProxyCheckBox->isChecked() && !useSystem);
    PaintUsable(FTPProxyServerComboBox, UseFTPProxyCheckBox->isChecked() && !useSystem);
    const int row = SelectedRow();
    const int count = ProxyListView->topLevelItemCount();
    EditHTTPProxyBitBtn->setEnabled(List() && row >= 0);
    DeleteHTTPProxyBitBtn->setEnabled(List() && row >= 0);
    // With three rows, row 0 can only go down and row 2 only up; without a selection the row is -1
    // and neither button is enabled.
    ProxyMoveUpBitBtn->setEnabled(row > 0);
    ProxyMoveDownBitBtn->setEnabled(row >= 0 && row < count - 1);
}

void TProxyPage::UseProxyActionExecute(QCheckBox* box, QComboBox* combo)
{
    Form.ApplyBtnStateChange();
    // Ticking a box with an empty list opens the editor for a first proxy. If the user cancels,
    // ProxyAddActionExecute unticks both boxes again because the combo boxes are still empty.
    if (box->isChecked() && List() && List()->Lines.isEmpty()) {
        ProxyAddActionExecute();
        // The refill after adding restores the earlier choice, which was none, so the new proxy
        // has to be selected here.
        if (combo->count() > 0)
            combo->setCurrentIndex(0);
    }
    UpdateActions();
}

// An FTP-type proxy cannot carry HTTP requests.
void TProxyPage::HTTPProxyServerComboBoxChange(bool bySender)
{
    // The type is read from the display text, for example "host:21 (FTP)". The bracket belongs to
    // the test so that a server name containing "FTP" does not match.
    if (UseHTTPProxyCheckBox->isChecked() && HTTPProxyServerComboBox->currentText().contains("(FTP")) {
        MainWindowServices()->ShowMessageDialog({.Kind = mkError,
                                                 .Title = InterfaceText(lsGeneralMessages, 13052),
                                                 .Text = InterfaceText(lsUserMessages, 14281),
                                                 .Seconds = 30});
        // Only the choice is cleared and the box stays ticked. Setting the index from code does
        // not emit activated, so this handler is not entered again.
        HTTPProxyServerComboBox->setCurrentIndex(-1);
    }
    if (bySender && UseHTTPProxyCheckBox->isChecked())
        Form.ApplyBtnStateChange();
}

// Serves both the user's click and the refresh from Fill and UpdateActions; `bySender` is true
// just for the click, which alone marks the form as changed.
void TProxyPage::UseProxyLocalAddressBypassCheckBoxClick(bool bySender)
{
    const bool usable =
        UseProxyLocalAddressBypassCheckBox->isEnabled() && UseProxyLocalAddressBypassCheckBox->isChecked();
    ProxyBypassAddressesEdit->setEnabled(usable);
    PaintUsable(ProxyBypassAddressesEdit, usable);
    ResetProxyBypassBitBtn->setEnabled(usable);
    if (bySender)
        Form.ApplyBtnStateChange();
}

void TProxyPage::RefreshProxyList()
{
    // Override cursors are stacked, so each set needs its restore; an early return in between
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ProxyListView->clear();
    if (const TProxyList* list = List()) {
        for (int row = 0; row < list->Lines.size(); ++row) {
            QString server, user, password;
            int port = 0;
            quint8 type = 0, noCache = 0, pasv = 0;
            // When the lookup fails the defaults above remain and the line still gets a row. Row
            // numbers thus stay equal to positions in Lines, which editing, deleting and moving
            // depend on.
            list->GetProxy(list->IDAt(row), server, port, user, password, type, noCache, pasv);
            // Constructed with the view as parent, the item is appended to it and owned by it.
            new QTreeWidgetItem(ProxyListView, {server, QString::number(port), ProxyTypeName(type), user});
        }
    }
    QApplication::restoreOverrideCursor();
    // Clearing the view dropped the selection, so the row buttons have to follow.
    UpdateActions();
}

// Must run before the list changes: the ID still names the chosen proxy afterwards, while its
// position may not. 0 stands for no choice.
void TProxyPage::RememberProxyChoices()
{
    for (QComboBox* combo : {HTTPProxyServerComboBox, FTPProxyServerComboBox})
        combo->setProperty(RememberedID, combo->currentIndex() < 0 ? 0 : combo->currentData().toInt());
}

void TProxyPage::RefillProxyCombos()
{
    bool changed = false;
    for (QComboBox* combo : {HTTPProxyServerComboBox, FTPProxyServerComboBox}) {
        // Has to be read before FillCombo, which resets the index to -1.
        const int before = combo->currentIndex();
        FillCombo(combo);
        const int id = combo->property(RememberedID).toInt();
        // With IDs 4, 7 and 9 and 9 chosen, the index is 2; after 4 is deleted, ID 9 is found at
        // 1, which differs from 2 and marks the form as changed. A deleted choice is not found and
        // leaves the combo box empty.
        combo->setCurrentIndex(id > 0 && List() ? List()->IndexOfID(id) : -1);
        changed = changed || combo->currentIndex() != before;
    }
    if (changed)
        Form.ApplyBtnStateChange();
}

// The list's file is written at once: the download engine reads proxies from it by ID.
void TProxyPage::SaveList()
{
    // A failed write is reported but not undone: the list in memory keeps the change.
    if (List() && !List()->Save())
        MainWindowServices()->ShowMessageDialog(
            {.Kind = mkError,
             .Title = InterfaceText(lsGeneralMessages, 13052),
             .Text = FormatMessageText(InterfaceText(lsOptionsForm, 15997), Form.windowTitle())});
}

int TProxyPage::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = ProxyListView->selectedItems();
    return selected.isEmpty() ? -1 : ProxyListView->indexOfTopLevelItem(selected.front());
}

void TProxyPage::SelectRow(int row)
{
    // RefreshProxyList creates the items anew, so a selection has to be set again by position. A
    // row outside the view gives null and is ignored.
    if (QTreeWidgetItem* item = ProxyListView->topLevelItem(row)) {
        ProxyListView->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TProxyPage::ProxyAddActionExecute()
{
    if (!List())
        return;
    QString line;
    TProxyInfoForm editor(&Form);
    // The empty line asks for a new proxy, and NextID goes into its id element, as Add expects
    // before it counts on.
    const int result = editor.Execute(line, List()->NextID);
    // The list may have gone while the editor was open (the program closing).
    TProxyList* list = List();
    if (!list)
        return;
    if (result == 1) {
        // The order matters: remember the choices, change the list, rebuild the view, then refill
        // the combo boxes from the changed list.
        RememberProxyChoices();
        list->Add(line);
        RefreshProxyList();
        RefillProxyCombos();
    }
    // Reached after a cancel too: with no proxy listed, neither use can stay ticked.
    if (HTTPProxyServerComboBox->count() == 0) {
        UseHTTPProxyCheckBox->setChecked(false);
        UseFTPProxyCheckBox->setChecked(false);
    }
    SaveList();
    UpdateActions();
}

void TProxyPage::ProxyEditActionExecute()
{
    const int row = SelectedRow();
    if (!List() || row < 0 || row >= List()->Lines.size())
        return;
    const int id = List()->IDAt(row);
    // The editor works on a copy, so cancelling leaves the list unchanged.
    QString line = List()->Lines[row];
    TProxyInfoForm editor(&Form);
    if (editor.Execute(line, List()->NextID) != 1)
        return;
    // Look the entry up again by its ID: the list may have changed while the editor was open.
    TProxyList* list = List();
    const int at = list ? list->IndexOfID(id) : -1;
    if (at < 0)
        return;
    RememberProxyChoices();
    // Replaced in place, so the proxy keeps its position, and the same row can be selected again.
    list->Lines[at] = line;
    RefreshProxyList();
    SelectRow(at);
    RefillProxyCombos();
    SaveList();
}

void TProxyPage::ProxyDeleteActionExecute()
{
    const int row = SelectedRow();
    if (!List() || row < 0 || row >= List()->Lines.size())
        return;
    // ID and server name are taken before the question is shown; afterwards the position is looked
    // up again by ID, since the row may no longer fit the list.
    const int id = List()->IDAt(row);
    const QString server = ProxyListView->topLevelItem(row)->text(0);
    const int answer = MainWindowServices()->ShowMessageDialog(
        {.Kind = mkQuestion,
         .Title = InterfaceText(lsGeneralMessages, 13054),
         .Text = FormatMessageText(InterfaceText(lsUserMessages, 14162), server),
         .Seconds = 60,
         .Buttons = QStringLiteral("YES NO"),
         .DefaultButton = QStringLiteral("YES")});
    TProxyList* list = List();
    const int at = list ? list->IndexOfID(id) : -1;
    // Nothing has been changed up to here, so an answer other than yes, or a proxy that has gone
    // meanwhile, needs no undoing.
    if (answer != mrYes || at < 0)
        return;
    RememberProxyChoices();
    list->Lines.removeAt(at);
    RefreshProxyList();
    RefillProxyCombos();
    SaveList();
    if (HTTPProxyServerComboBox->count() == 0) {
        // With the last proxy gone neither use can stay on. The form is marked as changed only for
        // a box that was really ticked.
        for (QCheckBox* box : {UseHTTPProxyCheckBox, UseFTPProxyCheckBox})
            if (box->isChecked()) {
                box->setChecked(false);
                Form.ApplyBtnStateChange();
            }
    }
    UpdateActions();
}

void TProxyPage::ProxyMoveActionExecute(bool up)
{
    const int row = SelectedRow();
    TProxyList* list = List();
    if (!list)
        return;
    RememberProxyChoices();
    // MoveUp and MoveDown refuse row -1 and a move past either end; the list is then as before and
    // the view needs no rebuild.
    if (!(up ? list->MoveUp(row) : list->MoveDown(row)))
        return;
    RefreshProxyList();
    // The selection follows the moved proxy, so repeated clicks carry it further in the same
    // direction.
    SelectRow(up ? row - 1 : row + 1);
    RefillProxyCombos();
}

} // namespace

// The pointer is not kept here: the constructor registers the page's callbacks with the form,
// which reaches the page through them.
void BuildProxyPage(TOptionsForm& form, QWidget* sheet)
{
    new TProxyPage(form, sheet);
}
