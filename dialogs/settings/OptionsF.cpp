/*
 * Runs the settings dialog: a tree of pages on the left, the chosen page on the right, and the
 * steps that fill and store them. Page builders hook functions into numbered fill and store steps.
 * Execute runs the fill steps before the dialog is shown, and OK or Apply runs the store steps
 * through StoreOptions. A page's number is at once its index in Nodes, its index in the stacked
 * widget and the data of its tree node, so the three must stay in the same order. Closing passes
 * through done, which remembers the page and the tree's expansion.
 */
#include "dialogs/settings/OptionsF.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/CaughtException.h"
#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsPages.h"

namespace {

// Holds one character for each page in page order, '1' for an expanded node and '0' for a closed
// one.
const QString ExpandedSetting = QStringLiteral("OptExpanded");

QPushButton* MakeButton(const char* name, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// The page each store step belongs to, so that a failure can name it.
constexpr int StepPages[size_t(TOptionsStore::Count)] = {7,  -1, 0, 1,  2,  3, 5,  13, 7,  8,  9, 8,
                                                         11, 12, 4, 14, 16, 6, 13, 17, 19, -1, 9, 12};

// The control a page opened on takes the focus, where the page has one that matters first.
struct TFocusRule {
    int Page;
    const char* Control;
};
// The page is compared with the one Execute was asked for, so a page reopened from memory takes no
// special focus.
const TFocusRule FocusRules[] = {{9, "AntiVirusCheckBox"},
                                 {10, "AddSPSpeedButton"},
                                 {11, "UseSheduleForAllDownloadsCheckBox"},
                                 {17, "MaxNumberRestartAttemptFTPExpComboBox"}};

} // namespace

TOptionsForm::TOptionsForm(IOptionsDialogHost& host, QWidget* owner) : QDialog(owner), Host(host)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(634, 467);
    // The order is fixed: BuildPages adds to the tree and the stacked widget made here, and
    // ApplyLanguageTexts needs a node for each page.
    BuildFrame();
    BuildPages();
    ApplyLanguageTexts();
}

TOptionsForm::~TOptionsForm() = default;

void TOptionsForm::BuildFrame()
{
    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(27);
    TreeView->setFixedWidth(170);
    CaptionPanel = new QLabel(this);
    CaptionPanel->setObjectName(QStringLiteral("CaptionPanel"));
    CaptionPanel->setFrameShape(QFrame::StyledPanel);
    QFont bold = CaptionPanel->font();
    bold.setBold(true);
    CaptionPanel->setFont(bold);
    OptionsPageControl = new QStackedWidget(this);
    OptionsPageControl->setObjectName(QStringLiteral("OptionsPageControl"));
    OkSpeedButton = MakeButton("OkSpeedButton", this);
    // MakeButton turns auto-default off, so Enter presses OK wherever the focus is among these
    // buttons.
    OkSpeedButton->setDefault(true);
    ApplySpeedButton = MakeButton("ApplySpeedButton", this);
    CancelSpeedButton = MakeButton("CancelSpeedButton", this);
    HelpSpeedButton = MakeButton("HelpSpeedButton", this);

    auto* right = new QVBoxLayout;
    right->addWidget(CaptionPanel);
    right->addWidget(OptionsPageControl, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(TreeView);
    middle->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpSpeedButton);
    buttons->addStretch();
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(ApplySpeedButton);
    buttons->addWidget(CancelSpeedButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TOptionsForm::TreeViewChange);
    connect(OkSpeedButton, &QPushButton::clicked, this, &TOptionsForm::OKActionExecute);
    connect(ApplySpeedButton, &QPushButton::clicked, this, &TOptionsForm::ApplySpeedButtonClick);
    // The result 2 stands for cancel. Closing the window gives Qt's 0 instead, which Execute turns
    // into 2.
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
    connect(HelpSpeedButton, &QPushButton::clicked, this, &TOptionsForm::HelpSpeedButtonClick);
}

void TOptionsForm::BuildPages()
{
    for (int page = 0; page < PageCount; ++page) {
        const TOptionsPageInfo& info = OptionsPageInfo(page);
        auto* sheet = new QWidget(OptionsPageControl);
        sheet->setObjectName(QString::fromLatin1(info.Sheet));
        OptionsPageControl->addWidget(sheet);
        // A child page looks its parent up in Nodes, so a parent must have a lower number than its
        // children.
        auto* node =
            info.Parent < 0 ? new QTreeWidgetItem(TreeView) : new QTreeWidgetItem(Nodes[size_t(info.Parent)]);
        node->setData(0, Qt::UserRole, page);
        Nodes.push_back(node);
        // A page without a builder gets a label instead, and ApplyLanguageTexts finds these labels
        // by their shared object name.
        if (info.Build) {
            info.Build(*this, sheet);
            continue;
        }
        auto* note = new QLabel(sheet);
        note->setObjectName(QStringLiteral("PlaceholderLabel"));
        note->setWordWrap(true);
        auto* layout = new QVBoxLayout(sheet);
        layout->addWidget(note);
        layout->addStretch();
    }
}

void TOptionsForm::ApplyLanguageTexts()
{
    setWindowTitle(InterfaceText(lsOptionsForm, 15000));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    ApplySpeedButton->setText(InterfaceText(lsGeneralMessages, 13015));
    HelpSpeedButton->setText(InterfaceText(lsGeneralMessages, 13016));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    const QString placeholder = InterfaceText(lsOptionsForm, 15998);
    for (QLabel* note : OptionsPageControl->findChildren<QLabel*>(QStringLiteral("PlaceholderLabel")))
        note->setText(placeholder);
    // The hooks let the pages put in their own texts. They have already run once when they were
    // registered, and run again on each call of this method.
    for (const auto& apply : LanguageHooks)
        apply();
    for (int page = 0; page < PageCount; ++page)
        Nodes[size_t(page)]->setText(0, PageCaption(page));
    // The index is -1 while the stacked widget is empty, and then there is no caption to show.
    if (const int page = ActivePage(); page >= 0)
        CaptionPanel->setText(' ' + PageCaption(page));
}

QString TOptionsForm::PageCaption(int page) const
{
    return InterfaceText(lsOptionsForm, OptionsPageInfo(page).CaptionId);
}

// Several pages may share a step (the scheduler's step also stores a site-manager switch): each hook
// runs after the ones hooked in before it.
void TOptionsForm::OnFill(TOptionsFill step, std::function<void()> fill)
{
    auto& slot = FillSteps[size_t(step)];
    if (!slot) {
        slot = std::move(fill);
        return;
    }
    // The old function moves into the new one, so a third hook wraps the pair made of the first
    // two and the order of registration is kept.
    slot = [first = std::move(slot), second = std::move(fill)] {
        first();
        second();
    };
}

// A shared store step answers the worst of its hooks' results; every hook runs all the same.
void TOptionsForm::OnStore(TOptionsStore step, std::function<TStoreResult()> store)
{
    auto& slot = StoreSteps[size_t(step)];
    if (!slot) {
        slot = std::move(store);
        return;
    }
    slot = [first = std::move(slot), second = std::move(store)] {
        const TStoreResult a = first();
        const TStoreResult b = second();
        // This relies on worse results having larger values in TStoreResult. The two calls are
        // separate statements so that both run, and in the order of registration.
        return std::max(a, b);
    };
}

void TOptionsForm::OnLanguageTexts(std::function<void()> apply)
{
    LanguageHooks.push_back(std::move(apply));
    // The hook runs at once so that a new page has its texts straight away; the stored copy serves
    // later calls of ApplyLanguageTexts.
    LanguageHooks.back()();
}

int TOptionsForm::PageOfStep(TOptionsStore step)
{
    return StepPages[size_t(step)];
}

int TOptionsForm::ActivePage() const
{
    return OptionsPageControl->currentIndex();
}

QWidget* TOptionsForm::Page(int page) const
{
    return page >= 0 && page < PageCount ? OptionsPageControl->widget(page) : nullptr;
}

void TOptionsForm::SelectPage(int page)
{
    // A number outside the pages, perhaps remembered from another set of them, opens the first
    // page.
    if (page < 0 || page >= PageCount)
        page = 0;
    TreeView->setCurrentItem(Nodes[size_t(page)]);
    // Qt does not signal a change when the item is already the current one, so the page and
    // caption are set directly. After a real change this only sets the same values again.
    TreeViewChange();
}

void TOptionsForm::TreeViewChange()
{
    const QTreeWidgetItem* node = TreeView->currentItem();
    if (!node)
        return;
    const int page = node->data(0, Qt::UserRole).toInt();
    OptionsPageControl->setCurrentIndex(page);
    CaptionPanel->setText(' ' + PageCaption(page));
}

// A stored expansion of another length belongs to another set of pages: the default applies then.
void TOptionsForm::RestoreExpansion()
{
    const QString stored =
        Host.SettingsStore() ? Host.SettingsStore()->ReadSetting(ExpandedSetting) : QString();
    for (int page = 0; page < PageCount; ++page) {
        // With a matching length, any digit but '0' expands the node. Otherwise, as with an empty
        // or absent setting, only pages 0 and 2 are expanded.
        const bool expanded = stored.size() == PageCount ? stored[page].isDigit() && stored[page] != '0'
                                                         : page == 0 || page == 2;
        Nodes[size_t(page)]->setExpanded(expanded);
    }
}

int TOptionsForm::Execute(TProgrammOptions& options, int page)
{
    HotKeysChanged = false;
    RestoreExpansion();
    // The pages read and write the settings through this pointer, so it has to be set before the
    // fill steps, and options must outlive the dialog's run.
    Options = &options;
    // Keeps the argument before a -1 is replaced by the remembered page, because FormShow and
    // FormClose need to know whether a fixed page was asked for.
    RequestedPage = page;
    if (page == -1)
        page = Host.LastOptionsPage() > 0 ? Host.LastOptionsPage() : 0;
    SelectPage(page);
    for (const auto& fill : FillSteps)
        if (fill)
            fill();
    // Filling moves controls whose signals enable this button, so it is disabled only after the
    // last fill step.
    ApplySpeedButton->setEnabled(false);
    RefreshSiteList();
    const int result = exec();
    // Anything but 1 counts as cancelled, so the caller sees only 1 or 2.
    return result == 1 ? 1 : 2;
}

void TOptionsForm::RefreshSiteList()
{
    if (RefreshSiteListHook)
        RefreshSiteListHook();
}

void TOptionsForm::ApplyBtnStateChange()
{
    ApplySpeedButton->setEnabled(true);
}

// The focus is set after the base class has handled the event, so that it overrides the dialog's
// own initial choice.
void TOptionsForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TOptionsForm::FormShow()
{
    for (const TFocusRule& rule : FocusRules)
        if (rule.Page == RequestedPage)
            if (auto* control = Page(rule.Page)->findChild<QWidget*>(QString::fromLatin1(rule.Control)))
                control->setFocus();
}

void TOptionsForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    if (event->key() == Qt::Key_F1) {
        HelpSpeedButtonClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// OK, Cancel, Escape and the window's close button all end here, so the page and tree are
// remembered however the dialog is left.
void TOptionsForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

// Opened on a fixed page and closed on it, the dialog leaves the remembered page and tree alone.
void TOptionsForm::FormClose()
{
    const int active = ActivePage();
    // Opened on page 9 and closed there, nothing is written; if the user moved on to page 11, that
    // page is remembered.
    if (RequestedPage != -1 && active == RequestedPage)
        return;
    Host.SetLastOptionsPage(active);
    QString expanded;
    for (const QTreeWidgetItem* node : Nodes)
        expanded += node->isExpanded() ? '1' : '0';
    if (Host.SettingsStore())
        Host.SettingsStore()->WriteSetting(ExpandedSetting, expanded);
}

void TOptionsForm::HelpSpeedButtonClick()
{
    const int page = ActivePage();
    Host.ShowHelpTopic(page >= 0 && page < PageCount ? QString::fromLatin1(OptionsPageInfo(page).HelpTopic)
                                                     : QStringLiteral("::/settings.htm"));
}

void TOptionsForm::OKActionExecute()
{
    // The dialog stays open unless every step answered Stored. Steps that succeeded have already
    // changed the settings by then.
    if (StoreOptions())
        done(1);
}

void TOptionsForm::ApplySpeedButtonClick()
{
    StoreOptions();
    ApplySpeedButton->setEnabled(false);
}

TStoreResult TOptionsForm::RunStoreStep(TOptionsStore step)
{
    // Saving has no hook: the form does it itself, and without options to save it counts as
    // failed.
    if (step == TOptionsStore::Save)
        return Options && Options->SaveOptions() ? TStoreResult::Stored : TStoreResult::Failed;
    const auto& store = StoreSteps[size_t(step)];
    // A step that no page hooked into has nothing to store and must not keep the dialog open.
    if (!store)
        return TStoreResult::Stored;
    try {
        return store();
    } catch (...) {
        // An exception is reported and turned into a failure here, so the steps that follow still
        // run.
        ReportCaughtException(nullptr, "storing the settings");
        return TStoreResult::Failed;
    }
}

// Every step runs whatever the ones before it did; the failures are named together at the end.
bool TOptionsForm::StoreOptions()
{
    bool result = true;
    QStringList failed;
    for (int i = 0; i < int(TOptionsStore::Count); ++i) {
        const auto step = TOptionsStore(i);
        const TStoreResult stored = RunStoreStep(step);
        // Any result but Stored makes the answer false, yet only Failed adds a name to the
        // message.
        result = result && stored == TStoreResult::Stored;
        if (stored != TStoreResult::Failed)
            continue;
        const int page = PageOfStep(step);
        const QString name = page >= 0 ? PageCaption(page) : windowTitle();
        // Several steps can belong to one page: steps 0 and 8 both map to page 7, so if both fail
        // its caption appears once. Steps mapped to -1 go by the window's title.
        if (!failed.contains(name))
            failed << name;
    }
    if (!failed.isEmpty())
        Host.ShowMessage(
            mkError, InterfaceText(lsGeneralMessages, 13052),
            FormatMessageText(InterfaceText(lsOptionsForm, 15997), failed.join(QStringLiteral(", "))), this);
    return result;
}
