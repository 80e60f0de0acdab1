/*
 * Builds three settings sheets and hooks them into the dialog's fixed steps, which carry values
 * from the settings object to the controls and back. Each builder creates its controls first,
 * because texts, signal connections and the fill and store hooks find them by object name. Plain
 * on/off values travel through tables; values that also act on the host, or need their old value
 * for a comparison, are stored by hand. The sheets depend on each other: storing the completion
 * window can tick a balloon box on the events sheet, so CompleteDialog has to run before
 * EventBalloons, and ListViewMarks reads a box from the interface sheet.
 */
#include "dialogs/settings/OptionsGeneralPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "dialogs/settings/OptionsPageLayout.h"

using namespace OptionsPageLayout;

namespace {

// Page numbers handed to form.Page to reach a box on another sheet. They have to agree with the
// dialog's own numbering, or the box is looked for on the wrong sheet.
constexpr int InterfacePage = 12;
constexpr int EventsPage = 13;
const QString SplashSetting = QStringLiteral("IShowSplash");

// Each entry pairs a box's object name with the member it shows. One table serves both fill and
// store, so every entry needs a box of exactly that name on the sheet.
const std::initializer_list<TBoolSetting> GeneralBools = {
    {"UseMinimizeToTrayOnCloseCheckBox", &TProgrammOptions::UseMinimizeToTrayOnClose},
    {"ShowTrayIconCheckBox", &TProgrammOptions::ShowTrayIcon},
    {"ShowTrayIconAnimationCheckBox", &TProgrammOptions::ShowTrayIconAnimation},
    {"StartMinimizedToTrayCheckBox", &TProgrammOptions::StartMinimizedToTray}};
// ShowDownloadCompleteCheckBox and IUseByteSizesCheckBox are absent here: the first is stored in
// the earlier CompleteDialog step, the second by StoreListViewMarks, which still needs the old
// value.
const std::initializer_list<TBoolSetting> DialogBools = {
    {"IShowAddDialogCheckBox", &TProgrammOptions::IShowAddDialog},
    {"IShowProgressWindowOnBeginCheckBox", &TProgrammOptions::IShowProgressWindowOnBegin},
    {"IAskWhenDeleteCheckBox", &TProgrammOptions::IAskWhenDelete},
    {"IAskWhenForceFolderCheckBox", &TProgrammOptions::IAskWhenForceFolder},
    {"IShowInfoWhenErrorCheckBox", &TProgrammOptions::IShowInfoWhenError}};
// The unread mark is not listed: stored along with these, it would already equal its box when
// StoreListViewMarks compares them, and the download list would not be filled again.
const std::initializer_list<TBoolSetting> EventBools = {
    {"IAddItemToBeginCheckBox", &TProgrammOptions::IAddItemToBegin},
    {"ISortByDateWhenAppStartCheckBox", &TProgrammOptions::ISortByDateWhenAppStart}};
// This table also creates the boxes in BuildEventsPage, so its order is their order on the page. A
// new entry needs a caption and a place in the BindApply list there as well.
const std::initializer_list<TBoolSetting> BalloonBools = {
    {"BaloonTrayDownloadCompleteCheckBox", &TProgrammOptions::BaloonTrayDownloadComplete},
    {"BaloonTrayDownloadErrorCheckBox", &TProgrammOptions::BaloonTrayDownloadError},
    {"BaloonTrayAllDownloadCompleteCheckBox", &TProgrammOptions::BaloonTrayAllDownloadComplete},
    {"BaloonTrayLastNewsCheckBox", &TProgrammOptions::BaloonTrayLastNews}};

QCheckBox* Box(QWidget* page, const char* name)
{
    return Find<QCheckBox>(page, name);
}

// Switching the tray icon off while the close box only hides the window would leave no way back to it:
// the user confirms that first.
void ShowTrayIconCheckBoxClick(TOptionsForm& form, QWidget* sheet)
{
    // The question can outlast the sheet. The QPointer turns null when the box is destroyed, and
    // the handler then leaves without touching the sheet or the form.
    QPointer<QCheckBox> tray = Box(sheet, "ShowTrayIconCheckBox");
    // The clicked signal comes after the box has changed, so an unchecked box here means that the
    // user has just switched the icon off.
    if (Box(sheet, "UseMinimizeToTrayOnCloseCheckBox")->isChecked() && !tray->isChecked()) {
        // The '&' marks a caption's shortcut letter; it is taken out so that the two quoted
        // captions read as plain text.
        const QString text = FormatMessageText(InterfaceText(5, 15032), InterfaceText(5, 15031).remove('&'),
                                               InterfaceText(5, 15030).remove('&'));
        const int answer = form.DialogHost().Ask(3, InterfaceText(3, 13054), text, 60, "YES NO", "NO", &form);
        if (!tray)
            return;
        // Only 6, the Yes answer, lets the icon go; anything else restores the tick. setChecked
        // emits no clicked signal, so this does not ask again.
        if (answer != 6)
            tray->setChecked(true);
    }
    Box(sheet, "ShowTrayIconAnimationCheckBox")->setEnabled(tray->isChecked());
    // Compared with the stored value: if the icon is stored as on, unticking it and answering No
    // leaves both sides true and Apply is not touched, while a confirmed untick gives false
    // against true. Options is null until the dialog has been given a settings object.
    if (form.Options && tray->isChecked() != form.Options->ShowTrayIcon)
        form.ApplyBtnStateChange();
}

void FillGeneralPage(TOptionsForm& form, QWidget* sheet)
{
    const TProgrammOptions& options = *form.Options;
    QCheckBox* startUp = Box(sheet, "StartUpCheckBox");
    // In portable mode the box shows off whatever the options say, and the user cannot change it.
    startUp->setChecked(!PortableMode && options.LaunchOnStartup);
    startUp->setEnabled(!PortableMode);
    FillBools(sheet, options, GeneralBools);
    // Reads the tray box rather than the option, so it has to come after FillBools has set that
    // box.
    Box(sheet, "ShowTrayIconAnimationCheckBox")->setEnabled(Box(sheet, "ShowTrayIconCheckBox")->isChecked());
    // The tick shows whether the basket is on screen at this moment, as the host reports it; no
    // member of the options is involved.
    Box(sheet, "ShowAVCCheckBox")->setChecked(form.DialogHost().DropBasketShown());
}

TStoreResult StoreGeneralPage(TOptionsForm& form, QWidget* sheet)
{
    TProgrammOptions& options = *form.Options;
    IOptionsDialogHost& host = form.DialogHost();
    const bool startUp = Box(sheet, "StartUpCheckBox")->isChecked();
    // The logon entry is touched only when the box differs from the option, and in portable mode
    // not even then.
    if (startUp != options.LaunchOnStartup) {
        options.LaunchOnStartup = startUp;
        if (!PortableMode)
            host.SetRunAtLogon(startUp);
    }
    // The host offers only a toggle, so it is called just when box and basket disagree. With the
    // box ticked and the basket already shown, a call would hide it.
    if (Box(sheet, "ShowAVCCheckBox")->isChecked() != host.DropBasketShown())
        host.ToggleDropBasket();
    StoreBools(sheet, options, GeneralBools);
    // Comes after StoreBools, so that the options already hold the new ShowTrayIcon when the host
    // brings the icon in line.
    host.ApplyShowTrayIcon();
    return TStoreResult::Stored;
}

void BuildGeneralLayout(QWidget* sheet)
{
    auto* layout = new QVBoxLayout(sheet);
    AddCheckBox(layout, "StartUpCheckBox");
    AddCheckBox(layout, "ShowAVCCheckBox");
    AddCheckBox(layout, "UseMinimizeToTrayOnCloseCheckBox");
    AddCheckBox(layout, "ShowTrayIconCheckBox");
    auto* indented = new QHBoxLayout;
    indented->addSpacing(20);
    AddCheckBox(indented, "ShowTrayIconAnimationCheckBox");
    layout->addLayout(indented);
    QCheckBox* minimized = AddCheckBox(layout, "StartMinimizedToTrayCheckBox");
    // The box is never shown, but it has to exist: GeneralBools, the captions and the BindApply
    // list all name it.
    minimized->setVisible(false);
    minimized->setEnabled(false);
    layout->addStretch();
}

// The splash window's switch lives in the store itself, read before the settings object exists.
bool SplashShown(T3RKRegistry* store)
{
    // The splash window counts as shown unless the store holds a number equal to zero. "0" gives
    // ok and value 0, so false; "1" gives true; a missing or unreadable text leaves ok false, so
    // true. Without a store ok also stays false, and the answer is true.
    bool ok = false;
    const int value = store ? store->ReadSetting(SplashSetting).toInt(&ok) : 1;
    return !ok || value != 0;
}

void FillInterfacePage(TOptionsForm& form, QWidget* sheet)
{
    const TProgrammOptions& options = *form.Options;
    FillBools(sheet, options, DialogBools);
    Box(sheet, "ShowDownloadCompleteCheckBox")->setChecked(options.ShowDownloadCompleteDialog);
    Box(sheet, "IUseByteSizesCheckBox")->setChecked(options.IUseByteSizes);
    Box(sheet, "IShowSplashCheckBox")->setChecked(SplashShown(form.DialogHost().SettingsStore()));
}

// Without the completion window the tray balloon is the only word of a finished download: it is switched
// on once for the user. The events page shows that, so that storing its balloons keeps it.
TStoreResult StoreCompleteDialog(TOptionsForm& form, QWidget* sheet)
{
    TProgrammOptions& options = *form.Options;
    options.ShowDownloadCompleteDialog = Box(sheet, "ShowDownloadCompleteCheckBox")->isChecked();
    if (options.ShowDownloadCompleteDialog)
        return TStoreResult::Stored;
    // The old value tells a balloon switched on by this call from one that was on already. From
    // false to true, the box on the events sheet is ticked too, or the later EventBalloons step
    // would write its unticked state back. If it was true before, the box is left alone, so a
    // balloon the user has just unticked stays off.
    const bool before = options.BaloonTrayDownloadComplete;
    form.DialogHost().EnableTrayCompleteHintOnce();
    if (!before && options.BaloonTrayDownloadComplete)
        Box(form.Page(EventsPage), "BaloonTrayDownloadCompleteCheckBox")->setChecked(true);
    return TStoreResult::Stored;
}

TStoreResult StoreInterfacePage(TOptionsForm& form, QWidget* sheet)
{
    StoreBools(sheet, *form.Options, DialogBools);
    T3RKRegistry* store = form.DialogHost().SettingsStore();
    const bool splash = Box(sheet, "IShowSplashCheckBox")->isChecked();
    // The dialog switches are already in the options by now, so a failed write loses only the
    // splash choice. Without a store there is nothing to write and the step counts as stored.
    if (store && !store->WriteSetting(SplashSetting, splash ? QStringLiteral("1") : QStringLiteral("0")))
        return TStoreResult::Failed;
    return TStoreResult::Stored;
}

// Both marks change how every row is drawn: the list is filled again only when one of them changed.
TStoreResult StoreListViewMarks(TOptionsForm& form, QWidget* sheet)
{
    TProgrammOptions& options = *form.Options;
    const bool unread = Box(sheet, "IUseUnreadReadMarkCheckBox")->isChecked();
    const bool bytes = Box(form.Page(InterfacePage), "IUseByteSizesCheckBox")->isChecked();
    // Both options must still hold their old values here, which is why no earlier step stores
    // them. With unread going from false to true and bytes unchanged, the first comparison fails
    // and the list is filled again.
    if (unread == options.IUseUnreadReadMark && bytes == options.IUseByteSizes)
        return TStoreResult::Stored;
    // Both marks are set before the refill, so that the rows are drawn with the new values.
    options.IUseUnreadReadMark = unread;
    options.IUseByteSizes = bytes;
    form.DialogHost().FillDownloadListView();
    return TStoreResult::Stored;
}

void IUseUnreadReadMarkCheckBoxClick(QWidget* sheet)
{
    // The read type means something only while the mark is in use, so its label and list follow
    // the box. Called from the box's signal and directly from the fill.
    const bool on = Box(sheet, "IUseUnreadReadMarkCheckBox")->isChecked();
    Find<QLabel>(sheet, "IReadTypeLabel")->setEnabled(on);
    Find<QComboBox>(sheet, "IReadTypeComboBox")->setEnabled(on);
}

// The read-type items: opening the file marks a download read, or selecting its row does.
void FillReadTypeItems(QWidget* sheet)
{
    QComboBox* combo = Find<QComboBox>(sheet, "IReadTypeComboBox");
    // Clearing the list loses the selection, so the index is kept across the change of language.
    // On the first run it is -1, which leaves nothing selected until the fill chooses an item.
    const int index = combo->currentIndex();
    combo->clear();
    combo->addItems({InterfaceText(5, 15413), InterfaceText(5, 15414)});
    combo->setCurrentIndex(index);
}

void FillEventsPage(TOptionsForm& form, QWidget* sheet)
{
    const TProgrammOptions& options = *form.Options;
    FillBools(sheet, options, EventBools);
    FillBools(sheet, options, BalloonBools);
    Box(sheet, "IUseUnreadReadMarkCheckBox")->setChecked(options.IUseUnreadReadMark);
    // Called directly because setChecked sends no signal when the box already has that state; the
    // label and list could otherwise keep a stale state.
    IUseUnreadReadMarkCheckBoxClick(sheet);
    // The list must have its two items by now, so the language texts have to be applied before the
    // first fill; in an empty list no index can be selected.
    Find<QComboBox>(sheet, "IReadTypeComboBox")->setCurrentIndex(options.IReadType ? 1 : 0);
}

TStoreResult StoreEventsPage(TOptionsForm& form, QWidget* sheet)
{
    StoreBools(sheet, *form.Options, EventBools);
    // Index 1 stores true; index 0, or no selection at all (-1), stores false.
    form.Options->IReadType = Find<QComboBox>(sheet, "IReadTypeComboBox")->currentIndex() == 1;
    return TStoreResult::Stored;
}

} // namespace

void BuildGeneralPage(TOptionsForm& form, QWidget* sheet)
{
    BuildGeneralLayout(sheet);
    form.OnLanguageTexts([sheet] {
        SetTexts(sheet, {{"StartUpCheckBox", 15011},
                         {"UseMinimizeToTrayOnCloseCheckBox", 15031},
                         {"ShowTrayIconCheckBox", 15030},
                         {"ShowTrayIconAnimationCheckBox", 15033},
                         {"ShowAVCCheckBox", 15029},
                         {"StartMinimizedToTrayCheckBox", 15023}});
    });
    // ShowTrayIconCheckBox is left out, since its own click handler decides whether Apply becomes
    // possible.
    BindApply(form, sheet,
              {"StartUpCheckBox", "UseMinimizeToTrayOnCloseCheckBox", "ShowTrayIconAnimationCheckBox",
               "ShowAVCCheckBox", "StartMinimizedToTrayCheckBox"});
    // Connected to clicked, not toggled: filling the page changes the box by program and must not
    // bring up the question.
    QObject::connect(Box(sheet, "ShowTrayIconCheckBox"), &QCheckBox::clicked, &form,
                     [&form, sheet] { ShowTrayIconCheckBoxClick(form, sheet); });
    form.OnFill(TOptionsFill::General, [&form, sheet] { FillGeneralPage(form, sheet); });
    form.OnStore(TOptionsStore::General, [&form, sheet] { return StoreGeneralPage(form, sheet); });
}

void BuildInterfacePage(TOptionsForm& form, QWidget* sheet)
{
    auto* layout = new QVBoxLayout(sheet);
    QBoxLayout* dialogs = nullptr;
    AddGroup(layout, "IDialogsGroupBox", &dialogs);
    for (const char* name :
         {"IShowAddDialogCheckBox", "ShowDownloadCompleteCheckBox", "IShowProgressWindowOnBeginCheckBox",
          "IShowInfoWhenErrorCheckBox", "IShowSplashCheckBox", "IUseByteSizesCheckBox"})
        AddCheckBox(dialogs, name);
    QBoxLayout* confirmations = nullptr;
    AddGroup(layout, "PodtverGroupBox", &confirmations);
    AddCheckBox(confirmations, "IAskWhenDeleteCheckBox");
    AddCheckBox(confirmations, "IAskWhenForceFolderCheckBox");
    layout->addStretch();
    form.OnLanguageTexts([sheet] {
        SetTexts(sheet, {{"IDialogsGroupBox", 15401},
                         {"IShowAddDialogCheckBox", 15402},
                         {"ShowDownloadCompleteCheckBox", 15403},
                         {"IShowProgressWindowOnBeginCheckBox", 15404},
                         {"IShowInfoWhenErrorCheckBox", 15415},
                         {"IShowSplashCheckBox", 15417},
                         {"IUseByteSizesCheckBox", 15416},
                         {"PodtverGroupBox", 15351},
                         {"IAskWhenDeleteCheckBox", 15409},
                         {"IAskWhenForceFolderCheckBox", 15410}});
    });
    BindApply(form, sheet,
              {"IShowAddDialogCheckBox", "ShowDownloadCompleteCheckBox", "IShowProgressWindowOnBeginCheckBox",
               "IShowInfoWhenErrorCheckBox", "IShowSplashCheckBox", "IUseByteSizesCheckBox",
               "IAskWhenDeleteCheckBox", "IAskWhenForceFolderCheckBox"});
    form.OnFill(TOptionsFill::InterfaceEvents, [&form, sheet] { FillInterfacePage(form, sheet); });
    // The completion window has a step of its own ahead of Interface, so that its effect on the
    // balloon box is in place before the balloons are stored.
    form.OnStore(TOptionsStore::CompleteDialog, [&form, sheet] { return StoreCompleteDialog(form, sheet); });
    form.OnStore(TOptionsStore::Interface, [&form, sheet] { return StoreInterfacePage(form, sheet); });
}

void BuildEventsPage(TOptionsForm& form, QWidget* sheet)
{
    auto* layout = new QVBoxLayout(sheet);
    QBoxLayout* events = nullptr;
    AddGroup(layout, "IEventsGroupBox", &events);
    AddCheckBox(events, "IAddItemToBeginCheckBox");
    AddCheckBox(events, "ISortByDateWhenAppStartCheckBox");
    QBoxLayout* unread = nullptr;
    AddGroup(layout, "GroupBox1", &unread);
    AddCheckBox(unread, "IUseUnreadReadMarkCheckBox");
    auto* readType = new QHBoxLayout;
    AddLabel(readType, "IReadTypeLabel");
    AddComboBox(readType, "IReadTypeComboBox");
    readType->addStretch();
    unread->addLayout(readType);
    QBoxLayout* balloons = nullptr;
    AddGroup(layout, "BaloonTrayGroupBox", &balloons);
    for (const TBoolSetting& entry : BalloonBools)
        AddCheckBox(balloons, entry.Control);
    layout->addStretch();
    form.OnLanguageTexts([sheet] {
        SetTexts(sheet, {{"IEventsGroupBox", 15405},
                         {"IAddItemToBeginCheckBox", 15406},
                         {"ISortByDateWhenAppStartCheckBox", 15407},
                         {"IUseUnreadReadMarkCheckBox", 15411},
                         {"IReadTypeLabel", 15412},
                         {"BaloonTrayGroupBox", 15493},
                         {"BaloonTrayDownloadCompleteCheckBox", 15494},
                         {"BaloonTrayDownloadErrorCheckBox", 15495},
                         {"BaloonTrayAllDownloadCompleteCheckBox", 15496},
                         {"BaloonTrayLastNewsCheckBox", 15497}});
        // Item texts are not captions that SetTexts can replace, so the list is rebuilt after each
        // change of language.
        FillReadTypeItems(sheet);
    });
    BindApply(form, sheet,
              {"IAddItemToBeginCheckBox", "ISortByDateWhenAppStartCheckBox",
               "BaloonTrayDownloadCompleteCheckBox", "BaloonTrayDownloadErrorCheckBox",
               "BaloonTrayAllDownloadCompleteCheckBox", "BaloonTrayLastNewsCheckBox"});
    // Toggled also fires when a program call changes the box, so the read-type controls keep up
    // with either source of change.
    QObject::connect(Box(sheet, "IUseUnreadReadMarkCheckBox"), &QCheckBox::toggled, &form, [&form, sheet] {
        IUseUnreadReadMarkCheckBoxClick(sheet);
        form.ApplyBtnStateChange();
    });
    // The activated signal comes only from the user's choice, so neither the fill nor the
    // rebuilding of the items makes Apply possible.
    QObject::connect(Find<QComboBox>(sheet, "IReadTypeComboBox"), &QComboBox::activated, &form,
                     &TOptionsForm::ApplyBtnStateChange);
    form.OnFill(TOptionsFill::InterfaceEvents, [&form, sheet] { FillEventsPage(form, sheet); });
    form.OnStore(TOptionsStore::Interface, [&form, sheet] { return StoreEventsPage(form, sheet); });
    // Stored apart from the other event switches, because StoreCompleteDialog may still tick one
    // of these boxes before this step.
    form.OnStore(TOptionsStore::EventBalloons, [&form, sheet] {
        StoreBools(sheet, *form.Options, BalloonBools);
        return TStoreResult::Stored;
    });
    form.OnStore(TOptionsStore::ListViewMarks, [&form, sheet] { return StoreListViewMarks(form, sheet); });
}
