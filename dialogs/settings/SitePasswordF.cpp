#include "dialogs/settings/SitePasswordF.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/SitePasswordList.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/ProxyList.h"
#include "engine/list/DownloadFileList.h"
#include "engine/list/StartDownload.h"

using namespace OptionsControls;

namespace {

const QString FolderHistory = QStringLiteral("SaveToComboBox");
constexpr int FolderHistorySize = 20;
// Proxy items in front of the list's proxies.
constexpr int GeneralProxyItem = 0;
constexpr int NoProxyItem = 1;
constexpr int FirstListItem = 2;

QComboBox* NumberList(QWidget* parent, const char* name, int last)
{
    auto* list = Named(new QComboBox(parent), name);
    for (int n = 1; n <= last; ++n)
        list->addItem(QString::number(n));
    return list;
}

QString Group(int id)
{
    return ' ' + InterfaceText(lsOtherForms, id) + ' ';
}

} // namespace

TSitePasswordForm::TSitePasswordForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("SitePasswordForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    CreateControls();
    ApplyLanguageTexts();
    resize(247, 416);
}

void TSitePasswordForm::CreateControls()
{
    SiteLabel = Named(new QLabel(this), "SiteLabel");
    SiteComboBox = Named(new QComboBox(this), "SiteComboBox");
    SiteComboBox->setEditable(true);
    SiteComboBox->setInsertPolicy(QComboBox::NoInsert);

    SPUserPwdGroupBox = Named(new QGroupBox(this), "SPUserPwdGroupBox");
    UserLabel = Named(new QLabel(SPUserPwdGroupBox), "UserLabel");
    UserEdit = Named(new QLineEdit(SPUserPwdGroupBox), "UserEdit");
    PasswordLabel = Named(new QLabel(SPUserPwdGroupBox), "PasswordLabel");
    PasswordEdit = Named(new QLineEdit(SPUserPwdGroupBox), "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    auto* login = new QGridLayout(SPUserPwdGroupBox);
    login->addWidget(UserLabel, 0, 0);
    login->addWidget(UserEdit, 0, 1);
    login->addWidget(PasswordLabel, 1, 0);
    login->addWidget(PasswordEdit, 1, 1);

    SaveToGroupBox = Named(new QGroupBox(this), "SaveToGroupBox");
    UseSaveToCheckBox = Named(new QCheckBox(SaveToGroupBox), "UseSaveToCheckBox");
    SaveToComboBox = Named(new QComboBox(SaveToGroupBox), "SaveToComboBox");
    SaveToComboBox->setEditable(true);
    SaveToComboBox->setInsertPolicy(QComboBox::NoInsert);
    ChangeDirSpeedButton = Named(new QPushButton(SaveToGroupBox), "ChangeDirSpeedButton");
    ChangeDirSpeedButton->setAutoDefault(false);
    UseSaveToCategoryCheckBox = Named(new QCheckBox(SaveToGroupBox), "UseSaveToCategoryCheckBox");
    CategoryComboBoxEx = Named(new QComboBox(SaveToGroupBox), "CategoryComboBoxEx");
    auto* save = new QGridLayout(SaveToGroupBox);
    save->addWidget(UseSaveToCheckBox, 0, 0, 1, 2);
    save->addWidget(SaveToComboBox, 1, 0);
    save->addWidget(ChangeDirSpeedButton, 1, 1);
    save->addWidget(UseSaveToCategoryCheckBox, 2, 0, 1, 2);
    save->addWidget(CategoryComboBoxEx, 3, 0, 1, 2);

    LimitsGroupBox = Named(new QGroupBox(this), "LimitsGroupBox");
    UseMaxSectionsCheckBox = Named(new QCheckBox(LimitsGroupBox), "UseMaxSectionsCheckBox");
    MaxSectionsComboBox = NumberList(LimitsGroupBox, "MaxSectionsComboBox", 8);
    UseMaxDownloadsCheckBox = Named(new QCheckBox(LimitsGroupBox), "UseMaxDownloadsCheckBox");
    MaxDownloadsComboBox = NumberList(LimitsGroupBox, "MaxDownloadsComboBox", 10);
    auto* limits = new QGridLayout(LimitsGroupBox);
    limits->addWidget(UseMaxSectionsCheckBox, 0, 0);
    limits->addWidget(MaxSectionsComboBox, 0, 1);
    limits->addWidget(UseMaxDownloadsCheckBox, 1, 0);
    limits->addWidget(MaxDownloadsComboBox, 1, 1);

    ProxyGroupBox = Named(new QGroupBox(this), "ProxyGroupBox");
    ProxyServerComboBox = Named(new QComboBox(ProxyGroupBox), "ProxyServerComboBox");
    (new QVBoxLayout(ProxyGroupBox))->addWidget(ProxyServerComboBox);

    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    CancelSpeedButton->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SiteLabel);
    layout->addWidget(SiteComboBox);
    for (QGroupBox* group : {SPUserPwdGroupBox, SaveToGroupBox, LimitsGroupBox, ProxyGroupBox})
        layout->addWidget(group);
    layout->addLayout(buttons);

    connect(UseSaveToCheckBox, &QCheckBox::clicked, this, &TSitePasswordForm::UseSaveToCheckBoxClick);
    connect(UseSaveToCategoryCheckBox, &QCheckBox::clicked, this,
            &TSitePasswordForm::UseSaveToCategoryCheckBoxClick);
    connect(UseMaxSectionsCheckBox, &QCheckBox::clicked, this, [this] {
        LimitClick(UseMaxSectionsCheckBox, MaxSectionsComboBox,
                   ProgrammOptions() ? ProgrammOptions()->MaxNumberSections : 0);
    });
    connect(UseMaxDownloadsCheckBox, &QCheckBox::clicked, this, [this] {
        LimitClick(UseMaxDownloadsCheckBox, MaxDownloadsComboBox,
                   ProgrammOptions() ? ProgrammOptions()->MaxNumberSimultaneouslyDownloads : 0);
    });
    connect(ProxyServerComboBox, &QComboBox::currentIndexChanged, this,
            &TSitePasswordForm::ProxyServerComboBoxChange);
    connect(ChangeDirSpeedButton, &QPushButton::clicked, this, &TSitePasswordForm::ChangeDirSpeedButtonClick);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TSitePasswordForm::OkSpeedButtonClick);
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
}

void TSitePasswordForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOtherForms, EntryID < 0 ? 30601 : 30600));
    SiteLabel->setText(InterfaceText(lsOtherForms, 30610));
    SiteComboBox->setToolTip(
        InterfaceText(lsOtherForms, 30602) +
        QStringLiteral("\nexample.com\nfiles.example.com\n*.example.com\nexample.com/pub/"));
    SPUserPwdGroupBox->setTitle(Group(30611));
    SaveToGroupBox->setTitle(Group(30612));
    LimitsGroupBox->setTitle(Group(30615));
    ProxyGroupBox->setTitle(Group(30619));
    UseSaveToCheckBox->setText(InterfaceText(lsOtherForms, 30613));
    UseSaveToCategoryCheckBox->setText(InterfaceText(lsOtherForms, 30618));
    UseMaxSectionsCheckBox->setText(InterfaceText(lsOtherForms, 30616));
    UseMaxDownloadsCheckBox->setText(InterfaceText(lsOtherForms, 30617));
    UserLabel->setText(InterfaceText(lsGeneralMessages, 13017));
    PasswordLabel->setText(InterfaceText(lsGeneralMessages, 13018));
    ChangeDirSpeedButton->setText(InterfaceText(lsGeneralMessages, 13081));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
}

TSitePassword* TSitePasswordForm::CurrentEntry() const
{
    TSitePasswordList* list = SitePasswordList();
    if (!list || EntryID < 0)
        return nullptr;
    for (const auto& entry : list->Items)
        if (entry->ID == EntryID)
            return entry.get();
    return nullptr;
}

int TSitePasswordForm::Execute(TSitePassword* entry)
{
    EntryID = entry ? entry->ID : -1;
    ApplyLanguageTexts();
    SiteComboBox->clear();
    UserEdit->clear();
    PasswordEdit->clear();
    UseSaveToCheckBox->setChecked(false);
    UseSaveToCategoryCheckBox->setChecked(false);
    SetLimitFromEntry(UseMaxSectionsCheckBox, MaxSectionsComboBox, entry ? entry->MaxSections : 0);
    SetLimitFromEntry(UseMaxDownloadsCheckBox, MaxDownloadsComboBox, entry ? entry->MaxDownloads : 0);
    FillCategories(1);
    SaveToComboBox->clear();
    QStringList folders;
    LoadRecentEntries(MainWindowServices()->TempFolder(), FolderHistory, folders, false);
    SaveToComboBox->addItems(folders);
    SaveToComboBox->setEditText(QString());
    if (entry) {
        SiteComboBox->setEditText(entry->Site);
        UserEdit->setText(entry->User);
        PasswordEdit->setText(entry->Password);
        UseSaveToCheckBox->setChecked(!entry->SaveTo.isEmpty());
        UseSaveToCategoryCheckBox->setChecked(entry->NodeID >= 2);
        SelectCategory(entry->NodeID);
        SaveToComboBox->setEditText(entry->SaveTo);
        FillProxies(entry->ProxyID);
    } else {
        FillProxies(0);
        QStringList sites;
        if (DownloadFileList())
            DownloadFileList()->GetSites(sites);
        sites.sort();
        SiteComboBox->addItems(sites);
        SiteComboBox->setEditText(PresetSite);
    }
    UseSaveToCheckBoxClick();
    UseSaveToCategoryCheckBoxClick();
    return exec();
}

void TSitePasswordForm::UseSaveToCheckBoxClick()
{
    const bool usable = UseSaveToCheckBox->isChecked();
    SaveToComboBox->setEnabled(usable);
    ChangeDirSpeedButton->setEnabled(usable);
    PaintUsable(SaveToComboBox, usable);
}

void TSitePasswordForm::UseSaveToCategoryCheckBoxClick()
{
    const bool usable = UseSaveToCategoryCheckBox->isChecked();
    CategoryComboBoxEx->setEnabled(usable);
    PaintUsable(CategoryComboBoxEx, usable);
}

// An entry's limit ticks its box and is chosen in the list; a value the list lacks selects nothing.
void TSitePasswordForm::SetLimitFromEntry(QCheckBox* box, QComboBox* list, int value)
{
    box->setChecked(value > 0);
    if (value > 0)
        list->setCurrentIndex(list->findText(QString::number(value)));
    const bool sections = box == UseMaxSectionsCheckBox;
    const TProgrammOptions* options = ProgrammOptions();
    LimitClick(box, list,
               options ? (sections ? options->MaxNumberSections : options->MaxNumberSimultaneouslyDownloads) : 0);
}

// An unticked limit shows the program-wide value it leaves in force.
void TSitePasswordForm::LimitClick(QCheckBox* box, QComboBox* list, int programValue)
{
    list->setEnabled(box->isChecked());
    PaintUsable(list, box->isChecked());
    if (!box->isChecked())
        list->setCurrentIndex(list->findText(QString::number(programValue)));
}

void TSitePasswordForm::FillCategories(int nodeID)
{
    CategoryComboBoxEx->clear();
    CategoryComboBoxEx->addItem(QString(), 1);
    AddCategoryChildren(2, 0);
    SelectCategory(nodeID);
}

// The categories below the downloads' root, without the special nodes 1, 3 and 4 and their subtrees.
void TSitePasswordForm::AddCategoryChildren(int parentID, int indent)
{
    const TMyNodeList* nodes = MyNodeList();
    if (!nodes || indent > 128)
        return;
    for (TMyNode* child = nodes->NextChild(parentID, -1); child; child = nodes->NextChild(parentID, child->ID)) {
        if (child->ID == 1 || child->ID == 3 || child->ID == 4)
            continue;
        CategoryComboBoxEx->addItem(QString(indent, ' ') + child->Name, child->ID);
        AddCategoryChildren(child->ID, indent + 2);
    }
}

void TSitePasswordForm::SelectCategory(int nodeID)
{
    if (const int index = CategoryComboBoxEx->findData(nodeID); index >= 0)
        CategoryComboBoxEx->setCurrentIndex(index);
}

void TSitePasswordForm::FillProxies(int proxyID)
{
    ProxyServerComboBox->clear();
    ProxyServerComboBox->addItem(InterfaceText(lsOtherForms, 30362));
    ProxyServerComboBox->addItem(InterfaceText(lsOtherForms, 30363));
    const auto* proxies = dynamic_cast<const TProxyList*>(ProxyList());
    if (proxies) {
        QStringList display;
        proxies->FillDisplayList(display);
        ProxyServerComboBox->addItems(display);
    }
    int item = GeneralProxyItem;
    if (proxyID == -1)
        item = NoProxyItem;
    else if (proxyID == -10)
        item = -1;
    else if (proxyID > 0 && proxies && proxies->IndexOfID(proxyID) >= 0)
        item = proxies->IndexOfID(proxyID) + FirstListItem;
    ProxyServerComboBox->setCurrentIndex(item);
    ProxyServerComboBoxChange();
}

void TSitePasswordForm::ProxyServerComboBoxChange()
{
    PaintUsable(ProxyServerComboBox, ProxyServerComboBox->currentIndex() > GeneralProxyItem);
}

int TSitePasswordForm::ChosenProxyID() const
{
    const int item = ProxyServerComboBox->currentIndex();
    if (item == NoProxyItem)
        return -1;
    const auto* proxies = dynamic_cast<const TProxyList*>(ProxyList());
    return item >= FirstListItem && proxies ? proxies->IDAt(item - FirstListItem) : 0;
}

void TSitePasswordForm::ChangeDirSpeedButtonClick()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, FormatMessageText(InterfaceText(lsOtherForms, 30614), SiteComboBox->currentText()),
        SaveToComboBox->currentText());
    if (folder.isEmpty())
        return;
    SaveToComboBox->setCurrentIndex(-1);
    SaveToComboBox->setEditText(folder);
}

void TSitePasswordForm::OkSpeedButtonClick()
{
    if (!UseSaveToCheckBox->isChecked())
        SaveToComboBox->setEditText(QString());
    const auto limit = [](QCheckBox* box, QComboBox* list) {
        return box->isChecked() && list->currentIndex() >= 0 ? list->currentText().toInt() : 0;
    };
    const int sections = limit(UseMaxSectionsCheckBox, MaxSectionsComboBox);
    const int downloads = limit(UseMaxDownloadsCheckBox, MaxDownloadsComboBox);
    const int nodeID = UseSaveToCategoryCheckBox->isChecked() && CategoryComboBoxEx->currentIndex() >= 0
                           ? CategoryComboBoxEx->currentData().toInt()
                           : 1;
    const QString site = SiteComboBox->currentText();
    const QString folder = SaveToComboBox->currentText();
    TSitePasswordList* list = SitePasswordList();
    bool stored = false;
    if (list) {
        // An edited entry that left the list while the window was open is not written anywhere.
        TSitePassword* entry = CurrentEntry();
        if (EntryID >= 0)
            stored = entry && list->UpdateSite(entry, site, UserEdit->text(), PasswordEdit->text(), folder,
                                               sections, downloads, nodeID, ChosenProxyID());
        else
            stored = list->AddSite(site, UserEdit->text(), PasswordEdit->text(), folder, sections, downloads,
                                   nodeID, ChosenProxyID()) != 0;
    }
    if (DownloadFileList())
        DownloadFileList()->ApplySiteSettings(list);
    if (!stored)
        return;
    AddRecentEntry(MainWindowServices()->TempFolder(), FolderHistory, folder, FolderHistorySize);
    done(1);
}

void TSitePasswordForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    if (event->key() == Qt::Key_F1)
        return;
    QDialog::keyPressEvent(event);
}
