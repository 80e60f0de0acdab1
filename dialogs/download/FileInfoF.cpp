/*
 * Builds the download dialog: the URL, category, folder and comment at the top, a row of buttons,
 * and three tab pages below for general settings, mirrors and further options. The constructor
 * creates the widgets first and then connects rules, drop targets and event filters to them, so
 * that order must stay. Visible texts are mostly left empty at creation and filled by
 * ApplyLanguageTexts, which relies on the order of tabs and combo box entries set here. Each
 * finished form is entered in a shared list that Existing() hands out and leaves it on
 * destruction.
 */
#include "dialogs/download/FileInfoF.h"

#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/LinkDropTarget.h"
#include "mainwindow/Named.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Stands in when no host is given and relies on what the interface does by default, so the form
// can call Host without testing for null.
class TNoFileInfoFormHost : public IFileInfoFormHost {};

// A static inside the function is created on first use, so it does not depend on the start-up
// order of other globals. The list does not own the forms, and it has no lock.
QList<TFileInfoForm*>& ExistingForms()
{
    static QList<TFileInfoForm*> forms;
    return forms;
}

// The parent owns the action and deletes it. The object name lets it be looked up with findChild.
QAction* NamedAction(QObject* parent, const char* name)
{
    auto* action = new QAction(parent);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TFileInfoForm::TFileInfoForm(QWidget* parent, IFileInfoFormHost* host) : QDialog(parent), Host(host)
{
    // OwnHost keeps the substitute alive as long as the form; a host passed in stays the caller's
    // and must outlive the form.
    if (!Host) {
        OwnHost = std::make_unique<TNoFileInfoFormHost>();
        Host = OwnHost.get();
    }
    setObjectName("FileInfoForm");
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setSizeGripEnabled(true);
    // Comes before all that follows, since the rules, drop targets and filters use the widget
    // pointers it sets.
    CreateControls();
    ConnectRules();
    MirrorDropTarget = std::make_unique<TLinkDropTarget>(
        MirrorsListView->viewport(), [this](const TDragDropInfo& info) { MirrorDropped(info); }, false);
    CommentDropTarget = std::make_unique<TMyDropTarget>(
        CommentEdit->viewport(), [this](const QString& text) { CommentDropped(text); });
    // Filters see only the events of the object they are installed on. The comment box gets its
    // mouse events through its viewport, and the editable combo boxes keep their text in an inner
    // line edit. lineEdit() is null unless the box was made editable, which CreateTopArea does.
    for (QObject* watched : std::initializer_list<QObject*>{
             NameEdit, CommentEdit, CommentEdit->viewport(), UserEdit, PasswordEdit, RefererEdit,
             URLComboBox->lineEdit(), SaveToComboBox->lineEdit()})
        watched->installEventFilter(this);
    // Sets the texts once for the present language; the next line has the same method called again
    // when the language changes.
    ApplyLanguageTexts();
    FollowLanguage(this, &TFileInfoForm::ApplyLanguageTexts);
    SetLowerPartOpen(false);
    RestoreWidth();
    // Entered last, so Existing() does not list a form that is still being built.
    ExistingForms().append(this);
}

// Returns a reference to the live list, which changes as forms come and go. A loop that may close
// or open forms should work on a copy.
const QList<TFileInfoForm*>& TFileInfoForm::Existing()
{
    return ExistingForms();
}

TFileInfoForm::~TFileInfoForm()
{
    // Taken off the list before anything is torn down, so nobody finds a half-destroyed form
    // through Existing().
    ExistingForms().removeOne(this);
    // The drop targets leave before the widgets they watch.
    MirrorDropTarget.reset();
    CommentDropTarget.reset();
}

// The top area comes before the last lines, because it creates CategoryPopupMenu, to which the
// folder option is added here.
void TFileInfoForm::CreateControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CreateTopArea());
    layout->addWidget(CreateButtonRow());
    // Must exist before the three pages, as each adds itself to it. Their order gives the tab
    // indexes 0, 1 and 2 that ApplyLanguageTexts uses.
    AdditionalPageControl = Named(new QTabWidget(this), "AdditionalPageControl");
    CreateGeneralPage();
    CreateMirrorsPage();
    CreateMorePage();
    layout->addWidget(AdditionalPageControl);
    MigTimer = Named(new QTimer(this), "MigTimer");
    // Half a second between ticks. The timer is only set up here, not started.
    MigTimer->setInterval(500);
    OKAction = NamedAction(this, "OKAction");
    UseSetLastCategoryFolderAsDefaultAction = NamedAction(this, "UseSetLastCategoryFolderAsDefaultAction");
    UseSetLastCategoryFolderAsDefaultAction->setCheckable(true);
    // Both members point to the same action, so a change to one, such as its check mark, is a
    // change to the other.
    UseSetLCFADMenuItem = UseSetLastCategoryFolderAsDefaultAction;
    CategoryPopupMenu->addAction(UseSetLCFADMenuItem);
    setMinimumWidth(391);
}

// Lays the rows out in a grid of four columns: labels in 0, the fields from 1 on, and the small
// buttons at the right.
QWidget* TFileInfoForm::CreateTopArea()
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    URLLabel = Named(new QLabel(area), "URLLabel");
    URLImage = Named(new QLabel(area), "URLImage");
    URLImage->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
    URLComboBox = Named(new QComboBox(area), "URLComboBox");
    URLComboBox->setEditable(true);
    URLComboBox->setMaxVisibleItems(20);
    // Pressing Enter must not add the typed text to the list. The entries come from the saved
    // histories, which the apply updates.
    URLComboBox->setInsertPolicy(QComboBox::NoInsert);
    URLComboBox->setMinimumContentsLength(30);
    // The width follows the 30 characters set above rather than the longest entry, so a long URL
    // in the history cannot push the window wide.
    URLComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto* urlRow = new QHBoxLayout;
    urlRow->addWidget(URLImage);
    urlRow->addWidget(URLLabel);
    grid->addLayout(urlRow, 0, 0);
    grid->addWidget(URLComboBox, 0, 1, 1, 3);

    CategoryLabel = Named(new QLabel(area), "CategoryLabel");
    CategoryComboBoxEx = Named(new QComboBox(area), "CategoryComboBoxEx");
    CategorySpeedButton = Named(new QToolButton(area), "CategorySpeedButton");
    CategorySpeedButton->setText("...");
    CategorySpeedButton->setAutoRaise(true);
    CategoryPopupMenu = Named(new QMenu(this), "CategoryPopupMenu");
    AddCategoryMenuItem = Named(CategoryPopupMenu->addAction(QString()), "AddCategoryMenuItem");
    EditCategoryMenuItem = Named(CategoryPopupMenu->addAction(QString()), "EditCategoryMenuItem");
    CategorySpeedButton->setMenu(CategoryPopupMenu);
    // A click opens the menu at once; the button has no action of its own.
    CategorySpeedButton->setPopupMode(QToolButton::InstantPopup);
    grid->addWidget(CategoryLabel, 1, 0);
    grid->addWidget(CategoryComboBoxEx, 1, 1, 1, 2);
    grid->addWidget(CategorySpeedButton, 1, 3);

    SaveToLabel = Named(new QLabel(area), "SaveToLabel");
    SaveToComboBox = Named(new QComboBox(area), "SaveToComboBox");
    SaveToComboBox->setEditable(true);
    SaveToComboBox->setMaxVisibleItems(20);
    SaveToComboBox->setInsertPolicy(QComboBox::NoInsert);
    SaveToComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SetAsDefaultFolderSpeedButton = Named(new QToolButton(area), "SetAsDefaultFolderSpeedButton");
    SetAsDefaultFolderSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    SetAsDefaultFolderSpeedButton->setAutoRaise(true);
    ChangeDirSpeedButton = Named(new QPushButton(area), "ChangeDirSpeedButton");
    ChangeDirSpeedButton->setMinimumSize(61, 22);
    grid->addWidget(SaveToLabel, 2, 0);
    grid->addWidget(SaveToComboBox, 2, 1);
    grid->addWidget(SetAsDefaultFolderSpeedButton, 2, 2);
    grid->addWidget(ChangeDirSpeedButton, 2, 3);

    CommentLabel = Named(new QLabel(area), "CommentLabel");
    CommentEdit = Named(new QPlainTextEdit(area), "CommentEdit");
    CommentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for three lines plus 12 pixels for frame and margins: a line spacing of 16 gives 60.
    CommentEdit->setFixedHeight(CommentEdit->fontMetrics().lineSpacing() * 3 + 12);
    // Tab moves on to the next field instead of putting a tab character into the comment.
    CommentEdit->setTabChangesFocus(true);
    grid->addWidget(CommentLabel, 3, 0, Qt::AlignTop);
    grid->addWidget(CommentEdit, 3, 1, 1, 3);
    // Column 1 takes the extra width when the window grows, so the labels and buttons keep their
    // size.
    grid->setColumnStretch(1, 1);
    return area;
}

QWidget* TFileInfoForm::CreateButtonRow()
{
    auto* row = new QWidget(this);
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    AdditionalLabel = Named(new QLabel(row), "AdditionalLabel");
    AdditionalLabel->setCursor(Qt::PointingHandCursor);
    AdditionalLabel->setStyleSheet("color: blue;");
    AdditionalLabel->setTextFormat(Qt::PlainText);
    // A QLabel has no clicked signal, so the clicks on this link-like label have to be picked up
    // in the form's event filter.
    AdditionalLabel->installEventFilter(this);
    StartSpeedButton = Named(new QPushButton(row), "StartSpeedButton");
    LaterSpeedButton = Named(new QPushButton(row), "LaterSpeedButton");
    StartSpeedButton->setMinimumSize(120, 30);
    LaterSpeedButton->setMinimumSize(120, 30);
    // Enter triggers the start button.
    StartSpeedButton->setDefault(true);
    StartSpeedButton->setAutoDefault(true);
    // In a dialog, push buttons are auto-default unless told otherwise. Without this, moving the
    // focus to the later button would make Enter trigger it instead.
    LaterSpeedButton->setAutoDefault(false);
    buttons->addWidget(AdditionalLabel);
    buttons->addStretch(1);
    buttons->addWidget(StartSpeedButton);
    buttons->addWidget(LaterSpeedButton);
    return row;
}

// The widgets are created without a parent. The page's layout takes them over as they are added,
// and addTab gives the page itself to the tab control.
void TFileInfoForm::CreateGeneralPage()
{
    GeneralTabSheet = Named(new QWidget, "GeneralTabSheet");
    auto* grid = new QGridLayout(GeneralTabSheet);
    NameLabel = Named(new QLabel, "NameLabel");
    NameEdit = Named(new QLineEdit, "NameEdit");
    grid->addWidget(NameLabel, 0, 0);
    grid->addWidget(NameEdit, 0, 1, 1, 3);
    LoginCheckBox = Named(new QCheckBox, "LoginCheckBox");
    UserLabel = Named(new QLabel, "UserLabel");
    UserEdit = Named(new QLineEdit, "UserEdit");
    PasswordLabel = Named(new QLabel, "PasswordLabel");
    PasswordEdit = Named(new QLineEdit, "PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    grid->addWidget(LoginCheckBox, 1, 0, 1, 4);
    grid->addWidget(UserLabel, 2, 0);
    grid->addWidget(UserEdit, 2, 1);
    grid->addWidget(PasswordLabel, 2, 2);
    grid->addWidget(PasswordEdit, 2, 3);
    UseMaxSectionsCheckBox = Named(new QCheckBox, "UseMaxSectionsCheckBox");
    MaxSectionsComboBox = Named(new QComboBox, "MaxSectionsComboBox");
    // The entries must run from 1 without gaps, because ApplySteps turns the index into the number
    // of sections by adding 1.
    for (int n = 1; n <= 8; ++n)
        MaxSectionsComboBox->addItem(QString::number(n));
    grid->addWidget(UseMaxSectionsCheckBox, 3, 0, 1, 3);
    grid->addWidget(MaxSectionsComboBox, 3, 3);
    UseAutoGetSizeCheckBox = Named(new QCheckBox, "UseAutoGetSizeCheckBox");
    LocalUseZIPCheckBox = Named(new QCheckBox, "LocalUseZIPCheckBox");
    grid->addWidget(UseAutoGetSizeCheckBox, 4, 0, 1, 2);
    grid->addWidget(LocalUseZIPCheckBox, 4, 2, 1, 2);
    RefererLabel = Named(new QLabel, "RefererLabel");
    RefererEdit = Named(new QLineEdit, "RefererEdit");
    grid->addWidget(RefererLabel, 5, 0);
    grid->addWidget(RefererEdit, 5, 1, 1, 3);
    PriorityLabel = Named(new QLabel, "PriorityLabel");
    PriorityComboBox = Named(new QComboBox, "PriorityComboBox");
    // Three empty entries hold the places for the texts. setItemText ignores an index that does
    // not exist, so a new priority needs an entry here as well as a text in ApplyLanguageTexts.
    PriorityComboBox->addItems({QString(), QString(), QString()});
    grid->addWidget(PriorityLabel, 6, 0);
    grid->addWidget(PriorityComboBox, 6, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    AdditionalPageControl->addTab(GeneralTabSheet, QString());
}

void TFileInfoForm::CreateMirrorsPage()
{
    MirrorsTabSheet = Named(new QWidget, "MirrorsTabSheet");
    auto* row = new QHBoxLayout(MirrorsTabSheet);
    MirrorsListView = Named(new QTreeWidget, "MirrorsListView");
    MirrorsListView->setColumnCount(3);
    MirrorsListView->setRootIsDecorated(false);
    MirrorsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    MirrorsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Right clicks are reported by the customContextMenuRequested signal, so the menu has to be
    // opened by the code connected to it.
    MirrorsListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The outer columns keep their widths of 27 and 80 pixels and the middle one takes the rest.
    MirrorsListView->header()->setSectionResizeMode(0, QHeaderView::Fixed);
    MirrorsListView->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    MirrorsListView->header()->setSectionResizeMode(2, QHeaderView::Fixed);
    // A tree's header stretches its last section by default, which would override the fixed width
    // of column 2.
    MirrorsListView->header()->setStretchLastSection(false);
    MirrorsListView->header()->setSectionsClickable(true);
    MirrorsListView->setColumnWidth(0, 27);
    MirrorsListView->setColumnWidth(2, 80);
    row->addWidget(MirrorsListView, 1);
    auto* buttons = new QGridLayout;
    // The buttons have no parent until their grid is added to the page's row further down, which
    // hands them to the page.
    const auto makeButton = [&](const char* name, int r, int c) {
        auto* button = Named(new QPushButton, name);
        buttons->addWidget(button, r, c);
        return button;
    };
    AddMirrorBitBtn = makeButton("AddMirrorBitBtn", 0, 0);
    DeleteMirrorBitBtn = makeButton("DeleteMirrorBitBtn", 1, 0);
    EditMirrorBitBtn = makeButton("EditMirrorBitBtn", 2, 0);
    ExchangeMirrorBitBtn = makeButton("ExchangeMirrorBitBtn", 3, 0);
    UpMirrorBitBtn = makeButton("UpMirrorBitBtn", 0, 1);
    DownMirrorBitBtn = makeButton("DownMirrorBitBtn", 1, 1);
    PingBitBtn = makeButton("PingBitBtn", 2, 1);
    FindMirrorBitBtn = makeButton("FindMirrorBitBtn", 3, 1);
    UpMirrorBitBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    DownMirrorBitBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    for (QPushButton* b : {UpMirrorBitBtn, DownMirrorBitBtn, PingBitBtn, FindMirrorBitBtn})
        b->setMaximumWidth(32);
    // These two signs stay in every language; ApplyLanguageTexts gives the two buttons only
    // tooltips.
    PingBitBtn->setText("~");
    FindMirrorBitBtn->setText("?");
    // The empty fifth row takes the spare height and keeps the buttons together at the top.
    buttons->setRowStretch(4, 1);
    row->addLayout(buttons);
    AdditionalPageControl->addTab(MirrorsTabSheet, QString());
    // Needs the list and all eight buttons, because it puts the shortcuts on the one and connects
    // the others.
    CreateMirrorActions();
}

// The actions carry the mirror commands, and the buttons, shortcuts and popup menu only trigger
// them. To switch a command off, disable its action and the rest follows.
void TFileInfoForm::CreateMirrorActions()
{
    AddMirrorAction = NamedAction(this, "AddMirrorAction");
    DeleteMirrorAction = NamedAction(this, "DeleteMirrorAction");
    EditMirrorAction = NamedAction(this, "EditMirrorAction");
    ExchangeMirrorAction = NamedAction(this, "ExchangeMirrorAction");
    UpMirrorAction = NamedAction(this, "UpMirrorAction");
    DownMirrorAction = NamedAction(this, "DownMirrorAction");
    CopyMirrorAction = NamedAction(this, "CopyMirrorAction");
    PingAction = NamedAction(this, "PingAction");
    FindMirrorsAction = NamedAction(this, "FindMirrorsAction");
    AddMirrorAction->setShortcut(Qt::Key_Insert);
    DeleteMirrorAction->setShortcut(Qt::Key_Delete);
    CopyMirrorAction->setShortcut(QKeySequence::Copy);
    UpMirrorAction->setShortcut(Qt::ALT | Qt::Key_Up);
    DownMirrorAction->setShortcut(Qt::ALT | Qt::Key_Down);
    // A shortcut works only if its action belongs to a widget, and with WidgetShortcut only while
    // that widget has the focus. So Delete and Copy act on mirrors in the list but keep their
    // usual meaning in the text fields.
    for (QAction* a :
         {AddMirrorAction, DeleteMirrorAction, CopyMirrorAction, UpMirrorAction, DownMirrorAction}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        MirrorsListView->addAction(a);
    }
    MirrorsPopupMenu = Named(new QMenu(this), "MirrorsPopupMenu");
    MirrorsPopupMenu->addActions({AddMirrorAction, DeleteMirrorAction, CopyMirrorAction, EditMirrorAction});
    // Ties a button to its action both ways: a click triggers the action, and each change of the
    // action copies its enabled state to the button. Both start out enabled, so no first copy is
    // needed.
    const auto bind = [](QPushButton* button, QAction* action) {
        QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
        QObject::connect(action, &QAction::changed, button,
                         [button, action] { button->setEnabled(action->isEnabled()); });
    };
    bind(AddMirrorBitBtn, AddMirrorAction);
    bind(DeleteMirrorBitBtn, DeleteMirrorAction);
    bind(EditMirrorBitBtn, EditMirrorAction);
    bind(ExchangeMirrorBitBtn, ExchangeMirrorAction);
    bind(UpMirrorBitBtn, UpMirrorAction);
    bind(DownMirrorBitBtn, DownMirrorAction);
    bind(PingBitBtn, PingAction);
    bind(FindMirrorBitBtn, FindMirrorsAction);
}

void TFileInfoForm::CreateMorePage()
{
    MoreTabSheet = Named(new QWidget, "MoreTabSheet");
    auto* column = new QVBoxLayout(MoreTabSheet);
    ProxyGroupBox = Named(new QGroupBox, "ProxyGroupBox");
    auto* proxyRow = new QHBoxLayout(ProxyGroupBox);
    // Left empty here; ApplyLanguageTexts allows for that.
    ProxyServerComboBox = Named(new QComboBox, "ProxyServerComboBox");
    ProxyServerComboBox->setMaxVisibleItems(10);
    ProxyManagerBitBtn = Named(new QPushButton, "ProxyManagerBitBtn");
    proxyRow->addWidget(ProxyServerComboBox, 1);
    proxyRow->addWidget(ProxyManagerBitBtn);
    column->addWidget(ProxyGroupBox);
    FTPGroupBox = Named(new QGroupBox, "FTPGroupBox");
    auto* ftpRow = new QHBoxLayout(FTPGroupBox);
    FTPoverSSLLabel = Named(new QLabel, "FTPoverSSLLabel");
    FTPoverSSLComboBox = Named(new QComboBox, "FTPoverSSLComboBox");
    // The first two entries get their texts from ApplyLanguageTexts, while the other three read
    // the same in every language. The apply passes on index plus 1, so "Implicit SSL" at index 4
    // becomes 5, and reordering the entries would change what is stored.
    FTPoverSSLComboBox->addItems({QString(), QString(), "Explicit SSL", "Explicit TLS", "Implicit SSL"});
    ftpRow->addWidget(FTPoverSSLLabel);
    ftpRow->addWidget(FTPoverSSLComboBox, 1);
    column->addWidget(FTPGroupBox);
    GroupBoxKVTop = Named(new QGroupBox, "GroupBoxKVTop");
    auto* topRow = new QHBoxLayout(GroupBoxKVTop);
    // Its enabled state counts as well as its check mark, as the apply passes a separate value
    // when the box is disabled.
    DontSendToKVTopCheckBox = Named(new QCheckBox, "DontSendToKVTopCheckBox");
    topRow->addWidget(DontSendToKVTopCheckBox);
    column->addWidget(GroupBoxKVTop);
    column->addStretch(1);
    AdditionalPageControl->addTab(MoreTabSheet, QString());
}

// Runs in the constructor and again on each change of language, possibly while the form is in use.
// It must therefore only replace texts and leave entered data and selections alone.
void TFileInfoForm::ApplyLanguageTexts()
{
    AddCaption = InterfaceText(8, 30300);
    PropertiesCaption = InterfaceText(8, 30301);
    GroupCaption = InterfaceText(8, 30302);
    DefaultFolderHint = InterfaceText(8, 30316);
    CategoryFolderHint = InterfaceText(8, 30334);
    URLLabel->setText(InterfaceText(8, 30310));
    CategoryLabel->setText(InterfaceText(8, 30317));
    SaveToLabel->setText(InterfaceText(8, 30311));
    CommentLabel->setText(InterfaceText(8, 30312));
    NameLabel->setText(InterfaceText(8, 30313));
    RefererLabel->setText(InterfaceText(8, 30327));
    PriorityLabel->setText(InterfaceText(8, 30329));
    FTPoverSSLLabel->setText(InterfaceText(8, 30371));
    CategorySpeedButton->setToolTip(InterfaceText(8, 30322));
    CommentEdit->setToolTip(InterfaceText(8, 30325));
    NameEdit->setToolTip(InterfaceText(8, 30323));
    AdditionalLabel->setToolTip(InterfaceText(8, 30333));
    RefererLabel->setToolTip(InterfaceText(8, 30328));
    MirrorsListView->setToolTip(InterfaceText(8, 30350));
    ExchangeMirrorBitBtn->setToolTip(InterfaceText(8, 30343));
    UpMirrorBitBtn->setToolTip(InterfaceText(8, 30344));
    DownMirrorBitBtn->setToolTip(InterfaceText(8, 30345));
    PingBitBtn->setToolTip(InterfaceText(8, 30352));
    FindMirrorBitBtn->setToolTip(InterfaceText(8, 30353));
    AddCategoryMenuItem->setText(InterfaceText(8, 30319));
    EditCategoryMenuItem->setText(InterfaceText(8, 30318));
    UseSetLastCategoryFolderAsDefaultAction->setText(InterfaceText(8, 30331));
    // The indexes follow the order in which CreateControls builds the pages: general, mirrors,
    // more.
    AdditionalPageControl->setTabText(0, InterfaceText(8, 30330));
    AdditionalPageControl->setTabText(1, InterfaceText(8, 30340));
    AdditionalPageControl->setTabText(2, InterfaceText(3, 13086));
    ChangeDirSpeedButton->setText(InterfaceText(3, 13081));
    ProxyManagerBitBtn->setText(InterfaceText(8, 30361));
    LoginCheckBox->setText(InterfaceText(8, 30314));
    UseMaxSectionsCheckBox->setText(InterfaceText(8, 30315));
    UseAutoGetSizeCheckBox->setText(InterfaceText(5, 15131));
    LocalUseZIPCheckBox->setText(InterfaceText(8, 30326));
    DontSendToKVTopCheckBox->setText(InterfaceText(8, 30381));
    UserLabel->setText(InterfaceText(3, 13017));
    PasswordLabel->setText(InterfaceText(3, 13018));
    AdditionalLabel->setText(InterfaceText(3, 13086));
    // Changes the texts in place. Clearing and refilling the box would lose the current selection.
    PriorityComboBox->setItemText(0, InterfaceText(1, 11229));
    PriorityComboBox->setItemText(1, InterfaceText(1, 11228));
    PriorityComboBox->setItemText(2, InterfaceText(1, 11248));
    MirrorsListView->setHeaderLabels(
        {InterfaceText(2, 12132), InterfaceText(8, 30341), InterfaceText(8, 30351)});
    AddMirrorAction->setText(InterfaceText(3, 13084));
    DeleteMirrorAction->setText(InterfaceText(3, 13085));
    EditMirrorAction->setText(InterfaceText(3, 13091));
    ExchangeMirrorAction->setText(InterfaceText(8, 30342));
    CopyMirrorAction->setText(InterfaceText(1, 11025));
    UpMirrorAction->setText(InterfaceText(8, 30344));
    DownMirrorAction->setText(InterfaceText(8, 30345));
    PingAction->setText(InterfaceText(8, 30352));
    FindMirrorsAction->setText(InterfaceText(8, 30353));
    // The buttons copy their texts from the actions, so the actions have to be translated first.
    AddMirrorBitBtn->setText(AddMirrorAction->text());
    DeleteMirrorBitBtn->setText(DeleteMirrorAction->text());
    EditMirrorBitBtn->setText(EditMirrorAction->text());
    ExchangeMirrorBitBtn->setText(ExchangeMirrorAction->text());
    ProxyGroupBox->setTitle(' ' + InterfaceText(8, 30619) + ' ');
    FTPGroupBox->setTitle(' ' + InterfaceText(5, 15469) + ' ');
    GroupBoxKVTop->setTitle(' ' + InterfaceText(8, 30380) + ' ');
    FTPoverSSLComboBox->setItemText(0, InterfaceText(8, 30373));
    FTPoverSSLComboBox->setItemText(1, InterfaceText(8, 30372));
    // The first two entries are fixed choices with translated names, and any after them are left
    // as they are. The test skips a list that has not been filled yet, as in the constructor.
    if (ProxyServerComboBox->count() >= 2) {
        ProxyServerComboBox->setItemText(0, InterfaceText(8, 30362));
        ProxyServerComboBox->setItemText(1, InterfaceText(8, 30363));
    }
    // A form that edits an existing download labels its two buttons differently from one that adds
    // a new download.
    const bool editing = Download != nullptr;
    StartSpeedButton->setText(editing ? InterfaceText(3, 13011) : InterfaceText(8, 30320));
    LaterSpeedButton->setText(editing ? InterfaceText(3, 13014) : InterfaceText(8, 30321));
    // Comes last, when the captions read at the top are already in the new language.
    UpdateTitle();
}
