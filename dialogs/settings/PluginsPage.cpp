/*
 * Builds a settings sheet with a tree of plug-ins, one checkable row each, and a panel that
 * describes the selected one. Ticking a row switches nothing yet: it leaves the mark at odds with
 * the Yes or No in the state column, and that difference is the pending change. Storing walks the
 * rows, switches the plug-ins where the two differ and brings them into line again. The plug-in
 * interface may be null, so the methods that use it check first. The panel and its buttons share
 * one field, the index of the plug-in now shown.
 */
#include "dialogs/settings/PluginsPage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MakerSite.h"
#include "dialogs/settings/OptionsControls.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"

using namespace OptionsControls;

namespace {

const QString ProductName = QStringLiteral("Kelvane");
const QString ProductSite = QString::fromLatin1(Maker::Site);
// The last of the four columns. Its text is the state last known from the plug-in, against which
// the check marks are compared.
constexpr int StateColumn = 3;
// Kept apart from -1, which in Shown means that the panel must be written anew. If both were -1,
// ShowInformation would take the general text as already present and return without writing it.
constexpr int NoneShown = -2;

// These words are compared as well as displayed: a row counts as enabled when its state text
// equals Yes(true). They do not change with the interface language, so rows filled before a
// language change still compare correctly.
QString Yes(bool enabled)
{
    return enabled ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Plug-in home pages below the product site's plug-ins folder are shown at its own address.
QString HomePageAddress(QString address)
{
    const QString plugins = ProductSite + QStringLiteral("/plugins");
    // The prefix is matched without regard to case and the rest is kept, so the site plus
    // /Plugins/abc becomes the site plus /kv/abc. Other addresses, an empty one included, come
    // back unchanged.
    if (address.startsWith(plugins, Qt::CaseInsensitive))
        address = ProductSite + QStringLiteral("/kv") + address.mid(plugins.size());
    return address;
}

class TPluginsPage : public TOptionsPage {
public:
    TPluginsPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        // The controls must exist first, because filling, storing and the language texts all
        // dereference them. The callbacks capture this, so the page has to live as long as the
        // form may call them.
        CreateControls(sheet);
        form.OnFill(TOptionsFill::Plugins, [this] { FillPluginList(); });
        form.OnStore(TOptionsStore::Plugins, [this] { return Store(); });
        JoinLanguage();
    }

private:
    void CreateControls(QWidget* sheet);
    void ApplyLanguageTexts() override;
    // Asked of the host at each call and not cached here. Callers must be ready for null.
    IOptionsPlugins* Plugins() const { return Form.MainHost().Plugins(); }
    int SelectedRow() const;
    void FillPluginList();
    TStoreResult Store() override;
    void PluginsListViewChange(QTreeWidgetItem* item);
    void ShowInformation();
    void PluginHomePageActionExecute();
    void PluginOptionsActionExecute();

    int Shown = -1; // the plug-in the information shows; NoneShown for the general text
    QTreeWidget* PluginsListView = nullptr;
    QGroupBox* PluginInfoGroupBox = nullptr;
    QPlainTextEdit* PlugInInfoMemo = nullptr;
    QPushButton* PluginOptionsBitBtn = nullptr;
    QPushButton* PluginHomePageBitBtn = nullptr;
};

void TPluginsPage::CreateControls(QWidget* sheet)
{
    PluginsListView = Named(new QTreeWidget(sheet), "PluginsListView");
    PluginsListView->setRootIsDecorated(false);
    PluginsListView->setColumnCount(4);
    PluginInfoGroupBox = Named(new QGroupBox(sheet), "PluginInfoGroupBox");
    PlugInInfoMemo = Named(new QPlainTextEdit(PluginInfoGroupBox), "PlugInInfoMemo");
    PlugInInfoMemo->setReadOnly(true);
    PluginOptionsBitBtn = Named(new QPushButton(PluginInfoGroupBox), "PluginOptionsBitBtn");
    PluginHomePageBitBtn = Named(new QPushButton(PluginInfoGroupBox), "PluginHomePageBitBtn");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(PluginOptionsBitBtn);
    buttons->addWidget(PluginHomePageBitBtn);
    buttons->addStretch();
    auto* info = new QHBoxLayout(PluginInfoGroupBox);
    info->addWidget(PlugInInfoMemo, 1);
    info->addLayout(buttons);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(PluginsListView, 1);
    layout->addWidget(PluginInfoGroupBox, 1);

    // itemChanged is sent for changes made by code as well as by the user, so the methods that
    // rewrite rows block the tree's signals first. It also reports the column, which the slot
    // drops, as it looks only at the mark in column 0.
    connect(PluginsListView, &QTreeWidget::itemChanged, this, &TPluginsPage::PluginsListViewChange);
    connect(PluginsListView, &QTreeWidget::itemSelectionChanged, this, &TPluginsPage::ShowInformation);
    connect(PluginHomePageBitBtn, &QPushButton::clicked, this, &TPluginsPage::PluginHomePageActionExecute);
    connect(PluginOptionsBitBtn, &QPushButton::clicked, this, &TPluginsPage::PluginOptionsActionExecute);
}

void TPluginsPage::ApplyLanguageTexts()
{
    PluginsListView->setHeaderLabels({InterfaceText(lsOptionsForm, 15554), InterfaceText(lsMainForm, 12011),
                                      InterfaceText(lsOptionsForm, 15555),
                                      InterfaceText(lsOptionsForm, 15556)});
    PluginOptionsBitBtn->setText(' ' + InterfaceText(lsMainMenu, 11046));
    PluginHomePageBitBtn->setText(InterfaceText(lsOptionsForm, 15553));
    // No row and no missing selection yields -1 in ShowInformation, so the panel is written again
    // in the new language although the selection is unchanged.
    Shown = -1;
    ShowInformation();
}

int TPluginsPage::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = PluginsListView->selectedItems();
    // Gives -1 when nothing is selected. The result is a position in the tree; the plug-in's own
    // index has to be read from the item's data.
    return selected.isEmpty() ? -1 : PluginsListView->indexOfTopLevelItem(selected.front());
}

void TPluginsPage::FillPluginList()
{
    // Clearing and filling would otherwise send change and selection signals for half-built rows.
    // As the selection signal is muted too, the panel is refreshed by hand after the loop.
    const QSignalBlocker block(PluginsListView);
    PluginsListView->clear();
    IOptionsPlugins* plugins = Plugins();
    for (int index = 0; plugins && index < plugins->Count(); ++index) {
        const bool enabled = plugins->IsEnabled(index);
        auto* item = new QTreeWidgetItem(
            PluginsListView, {plugins->Info(index, IOptionsPlugins::Title), plugins->FileName(index),
                              plugins->Info(index, IOptionsPlugins::VersionText), Yes(enabled)});
        // The plug-in's index travels with the row, and later calls to the interface take it from
        // here and not from the row's position.
        item->setData(0, Qt::UserRole, index);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
    }
    Shown = -1;
    ShowInformation();
}

// A plug-in that needs a newer program cannot be switched on.
void TPluginsPage::PluginsListViewChange(QTreeWidgetItem* item)
{
    IOptionsPlugins* plugins = Plugins();
    // Changes that arrive while the form is not visible do not count as edits by the user.
    if (!item || !plugins || !Form.isVisible())
        return;
    const bool ticked = item->checkState(0) == Qt::Checked;
    // A mark that agrees with the state text leaves nothing to store, for instance when the user
    // has put the old mark back. Past this line a ticked row is always one whose state is not Yes,
    // so the version test never meets an enabled plug-in.
    if (ticked == (item->text(StateColumn) == Yes(true)))
        return;
    if (ticked && !plugins->IsVersionCompatible(item->data(0, Qt::UserRole).toInt())) {
        MainWindowServices()->ShowMessageDialog(
            {.Kind = mkError,
             .Title = InterfaceText(lsGeneralMessages, 13052),
             .Text = FormatMessageText(InterfaceText(lsOptionsForm, 15559), ProductName),
             .Seconds = 60});
        // Taking the tick off makes the mark agree with the state column again, so Store will skip
        // this row. The blocker keeps the correction from coming back here as another change.
        const QSignalBlocker block(PluginsListView);
        item->setCheckState(0, Qt::Unchecked);
        return;
    }
    Form.ApplyBtnStateChange();
}

void TPluginsPage::ShowInformation()
{
    IOptionsPlugins* plugins = Plugins();
    const int row = SelectedRow();
    // The result is a plug-in index from 0 up, or -2 with no selection. Both differ from the -1
    // that forces a rewrite.
    const int index = row < 0 ? NoneShown : PluginsListView->topLevelItem(row)->data(0, Qt::UserRole).toInt();
    if (index == Shown)
        return;
    Shown = index;
    PlugInInfoMemo->clear();
    // In the general text the home page button leads to the product's own page and stays usable,
    // while the options button has no plug-in to act on.
    if (index == NoneShown || !plugins) {
        PluginInfoGroupBox->setTitle(
            ' ' + FormatMessageText(InterfaceText(lsOptionsForm, 15551), ProductName) + ' ');
        PlugInInfoMemo->setPlainText(
            FormatMessageText(InterfaceText(lsOptionsForm, 15552), ProductSite + "/kv",
                              MainWindowServices()->ProgramFolder() + "Plugins/", ProductName));
        PluginOptionsBitBtn->setEnabled(false);
        PluginHomePageBitBtn->setEnabled(true);
        PluginHomePageBitBtn->setToolTip(
            FormatMessageText(InterfaceText(lsOptionsForm, 15557), ProductSite + "/kv"));
        return;
    }
    const auto info = [&](IOptionsPlugins::TInfo what) { return plugins->Info(index, what); };
    const QString title = info(IOptionsPlugins::Title);
    const QString home = info(IOptionsPlugins::HomePageUrl);
    PluginInfoGroupBox->setTitle(' ' + title + " v." + info(IOptionsPlugins::VersionText) + ' ');
    PlugInInfoMemo->setPlainText(QStringList{info(IOptionsPlugins::Description), QString(),
                                             "WWW: " + HomePageAddress(home),
                                             "E-mail: " + info(IOptionsPlugins::ContactEmail), QString(),
                                             "Copyright: " + info(IOptionsPlugins::CopyrightText)}
                                     .join('\n'));
    // A plug-in may name no home page, and then there is nothing for the button to open.
    PluginHomePageBitBtn->setEnabled(!home.isEmpty());
    PluginHomePageBitBtn->setToolTip(FormatMessageText(InterfaceText(lsOptionsForm, 15557), home));
    PluginOptionsBitBtn->setEnabled(true);
    PluginOptionsBitBtn->setToolTip(FormatMessageText(InterfaceText(lsOptionsForm, 15558), title));
}

void TPluginsPage::PluginHomePageActionExecute()
{
    IOptionsPlugins* plugins = Plugins();
    // This address serves while the general text is shown. Shown is then -2, and a negative value
    // must not reach Info as an index.
    QString address = ProductSite + QStringLiteral("/kv/?source=kv1");
    if (plugins && Shown >= 0) {
        address = HomePageAddress(plugins->Info(Shown, IOptionsPlugins::HomePageUrl));
        // An address without a scheme, such as host/page, gets http in front, so that it is opened
        // as a web address.
        if (!address.contains(QStringLiteral("://")))
            address.prepend(QStringLiteral("http://"));
    }
    ShellOpenFile(&Form, address);
}

void TPluginsPage::PluginOptionsActionExecute()
{
    // With the general text shown no plug-in is chosen, and the call does nothing.
    if (IOptionsPlugins* plugins = Plugins(); plugins && Shown >= 0)
        plugins->ShowSettings(Shown);
}

// Each plug-in is switched on its own: one that refuses keeps its old mark, the others still change.
TStoreResult TPluginsPage::Store()
{
    IOptionsPlugins* plugins = Plugins();
    if (!plugins)
        return TStoreResult::Stored;
    // Writing the text and mark back would otherwise run PluginsListViewChange from inside the
    // loop.
    const QSignalBlocker block(PluginsListView);
    for (int row = 0; row < PluginsListView->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = PluginsListView->topLevelItem(row);
        const bool ticked = item->checkState(0) == Qt::Checked;
        if (ticked == (item->text(StateColumn) == Yes(true)))
            continue;
        const bool switched = plugins->SetEnabled(item->data(0, Qt::UserRole).toInt(), ticked);
        // After a refusal the state is the opposite of the mark. If a disabled plug-in is ticked
        // and refuses, switched is false and ticked is true, so enabled is false: the text stays
        // No and the tick is removed. Mark and text agree in both cases, and a second store finds
        // nothing to do in this row.
        const bool enabled = switched ? ticked : !ticked;
        item->setText(StateColumn, Yes(enabled));
        item->setCheckState(0, enabled ? Qt::Checked : Qt::Unchecked);
    }
    // Runs once after all rows, not per plug-in, and also when no row has changed.
    plugins->RebuildMenu();
    return TStoreResult::Stored;
}

} // namespace

void BuildPluginsPage(TOptionsForm& form, QWidget* sheet)
{
    // The pointer is not kept here; the constructor registers the page with the form.
    new TPluginsPage(form, sheet);
}
