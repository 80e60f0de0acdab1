/*
 * Asks what to transfer and which folder to use, then hands both to the host, which does the
 * actual reading and writing. Execute sets the mode, resets the controls and runs the dialog; in
 * import mode the folder picker comes up before the window itself. Each change of the folder text
 * leads to a new look at the folder, which decides what boxes are enabled and ticked. The OK
 * handler reads the boxes as a mask, calls the host and closes the window only on success.
 */
#include "dialogs/settings/ImpExpF.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "mainwindow/Named.h"

namespace {

constexpr int HistoryEntries = 20;
// Loading and adding entries both use this name; they must agree for a folder used once to be
// proposed the next time.
const char* const HistoryName = "SaveToImpExtComboBox";
const char* const HelpTopic = "::/tutorial_setexp.htm";

QString Mark(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A tick on a disabled box does not count. The radio buttons depend on this, since they keep their
// mark while they are greyed out.
bool Chosen(const QAbstractButton* box)
{
    return box->isEnabled() && box->isChecked();
}

// The settings file names the download list only when it was written with the computer's own values.
// The exports write it as UTF-8; a file of the system's registry editor is UTF-16 with its byte-order mark.
bool HoldsComputerValues(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened counts as one without the computer's values, so the choice of
    // all settings is not offered for it.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // encodingForData goes by the byte-order mark and answers nothing when there is none; the
    // bytes are then read as UTF-8.
    QStringDecoder decoder(QStringDecoder::encodingForData(bytes).value_or(QStringConverter::Utf8));
    return QString(decoder.decode(bytes)).contains(QStringLiteral("DefaultDownloadList"));
}

} // namespace

// The window is left without captions, ticks and folder here; Execute supplies them, so it is the
// way to open the dialog rather than exec() alone.
TImpExpForm::TImpExpForm(ISettingsTransferHost& host, QWidget* owner) : QDialog(owner), Host(host)
{
    setObjectName("ImpExpForm");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    CreateControls();
    setFixedSize(394, 311);
}

void TImpExpForm::CreateControls()
{
    ImpExpFolderGroupBox = Named(new QGroupBox(this), "ImpExpFolderGroupBox");
    SaveToComboBox = Named(new QComboBox(ImpExpFolderGroupBox), "SaveToComboBox");
    SaveToComboBox->setEditable(true);
    // Pressing Enter in the edit field must not add the typed path to the list, which is filled
    // from the stored history alone.
    SaveToComboBox->setInsertPolicy(QComboBox::NoInsert);
    ChangeDirSpeedButton = Named(new QToolButton(ImpExpFolderGroupBox), "ChangeDirSpeedButton");
    // editTextChanged comes for typing, for a pick from the list and for setEditText alike, so
    // each of them repeats the folder check.
    connect(SaveToComboBox, &QComboBox::editTextChanged, this, &TImpExpForm::SaveToComboBoxChange);
    connect(ChangeDirSpeedButton, &QToolButton::clicked, this, &TImpExpForm::ChangeDirSpeedButtonClick);
    auto* folderRow = new QHBoxLayout(ImpExpFolderGroupBox);
    folderRow->addWidget(SaveToComboBox, 1);
    folderRow->addWidget(ChangeDirSpeedButton);

    ImpExpGroupBox = Named(new QGroupBox(this), "ImpExpGroupBox");
    OptionsCheckBox = Named(new QCheckBox(ImpExpGroupBox), "OptionsCheckBox");
    AllOptionsRadioButton = Named(new QRadioButton(ImpExpGroupBox), "AllOptionsRadioButton");
    NotAllOptionsRadioButton = Named(new QRadioButton(ImpExpGroupBox), "NotAllOptionsRadioButton");
    SiteManagerCheckBox = Named(new QCheckBox(ImpExpGroupBox), "SiteManagerCheckBox");
    ProxyManagerCheckBox = Named(new QCheckBox(ImpExpGroupBox), "ProxyManagerCheckBox");
    CategoriesCheckBox = Named(new QCheckBox(ImpExpGroupBox), "CategoriesCheckBox");
    HistoryCheckBox = Named(new QCheckBox(ImpExpGroupBox), "HistoryCheckBox");
    DownloadsListCheckBox = Named(new QCheckBox(ImpExpGroupBox), "DownloadsListCheckBox");
    // clicked is not emitted by setChecked, so code that ticks this box itself has to call
    // OptionsCheckBoxClick afterwards.
    connect(OptionsCheckBox, &QCheckBox::clicked, this, &TImpExpForm::OptionsCheckBoxClick);
    auto* choice = new QVBoxLayout(ImpExpGroupBox);
    choice->addWidget(OptionsCheckBox);
    // The extra layouts only indent. Both radio buttons keep the group box as their parent, and
    // that is what makes them exclude each other.
    for (QRadioButton* radio : {AllOptionsRadioButton, NotAllOptionsRadioButton}) {
        auto* indented = new QHBoxLayout;
        indented->addSpacing(20);
        indented->addWidget(radio);
        choice->addLayout(indented);
    }
    for (QCheckBox* box : {SiteManagerCheckBox, ProxyManagerCheckBox, CategoriesCheckBox, HistoryCheckBox,
                           DownloadsListCheckBox})
        choice->addWidget(box);

    HelpSpeedButton = Named(new QPushButton(this), "HelpSpeedButton");
    OkSpeedButton = Named(new QPushButton(this), "OkSpeedButton");
    OkSpeedButton->setDefault(true);
    CancelSpeedButton = Named(new QPushButton(this), "CancelSpeedButton");
    connect(HelpSpeedButton, &QPushButton::clicked, this, [this] { Host.ShowHelpTopic(HelpTopic); });
    connect(OkSpeedButton, &QPushButton::clicked, this, &TImpExpForm::OkSpeedButtonClick);
    // 2 tells Cancel apart from QDialog's own results, 0 for rejected and 1 for accepted.
    connect(CancelSpeedButton, &QPushButton::clicked, this, [this] { done(2); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(HelpSpeedButton);
    buttons->addStretch();
    buttons->addWidget(OkSpeedButton);
    buttons->addWidget(CancelSpeedButton);

    auto* layout = new QVBoxLayout(this);
    // Stays empty here; ApplyLanguageTexts puts the two group boxes in, in an order that depends
    // on the mode.
    Groups = new QVBoxLayout;
    Groups->setSpacing(8);
    layout->addLayout(Groups);
    layout->addStretch();
    layout->addLayout(buttons);
}

// Despite its name this also resets the window for a new run: order of the groups, ticks and
// folder list. It reads IsExport and FromOptionsDialog, so both must be set before the call.
void TImpExpForm::ApplyLanguageTexts()
{
    const auto group = [](int id) { return ' ' + InterfaceText(lsOtherForms, id) + ' '; };
    setWindowTitle(InterfaceText(lsOtherForms, IsExport ? 32201 : 32200));
    ImpExpFolderGroupBox->setTitle(group(IsExport ? 32211 : 32210));
    ImpExpGroupBox->setTitle(group(IsExport ? 32213 : 32212));
    ChangeDirSpeedButton->setText(InterfaceText(lsGeneralMessages, 13081));
    OptionsCheckBox->setText(InterfaceText(lsOptionsForm, 15000));
    SiteManagerCheckBox->setText(InterfaceText(lsOptionsForm, 15250));
    ProxyManagerCheckBox->setText(InterfaceText(lsOptionsForm, 15170));
    AllOptionsRadioButton->setText(InterfaceText(lsOtherForms, 32214));
    NotAllOptionsRadioButton->setText(InterfaceText(lsOtherForms, 32215));
    CategoriesCheckBox->setText(InterfaceText(lsMainMenu, 11055));
    DownloadsListCheckBox->setText(InterfaceText(lsMainMenu, 11012));
    HistoryCheckBox->setText(InterfaceText(lsMainForm, 12110));
    OkSpeedButton->setText(InterfaceText(lsGeneralMessages, 13011));
    CancelSpeedButton->setText(InterfaceText(lsGeneralMessages, 13014));
    HelpSpeedButton->setText(InterfaceText(lsGeneralMessages, 13016));

    // Export names what to take first; an import first asks where the files are.
    Groups->removeWidget(ImpExpGroupBox);
    // Both boxes are taken out before either is added, so a second run in the other mode swaps
    // them.
    Groups->removeWidget(ImpExpFolderGroupBox);
    Groups->addWidget(IsExport ? ImpExpGroupBox : ImpExpFolderGroupBox);
    Groups->addWidget(IsExport ? ImpExpFolderGroupBox : ImpExpGroupBox);
    QWidget::setTabOrder(IsExport ? ImpExpGroupBox : ImpExpFolderGroupBox,
                         IsExport ? ImpExpFolderGroupBox : ImpExpGroupBox);

    OptionsCheckBox->setChecked(true);
    AllOptionsRadioButton->setChecked(true);
    // Opened from the options dialog, the window proposes the settings alone; otherwise the four
    // lists are ticked too. In import mode the folder check that follows replaces these ticks.
    for (QCheckBox* box : {SiteManagerCheckBox, ProxyManagerCheckBox, CategoriesCheckBox, HistoryCheckBox})
        box->setChecked(!FromOptionsDialog);
    DownloadsListCheckBox->setChecked(false);

    // Holds to the end of the method. Clearing, filling and editing the box would otherwise start
    // a folder check for each intermediate text; Execute makes the one check that is needed.
    const QSignalBlocker quiet(SaveToComboBox);
    QStringList history;
    LoadRecentEntries(MainWindowServices()->TempFolder(), HistoryName, history, false);
    SaveToComboBox->clear();
    SaveToComboBox->addItems(history);
    // The program's backup folder always comes after the history, so index 0 is the latter's first
    // entry whenever there is one. With no history this is the only item, and it is left
    // unselected.
    SaveToComboBox->addItem(MainWindowServices()->ProgramFolder() + "KVBackUp/");
    // The folder used last is proposed; the first time, the backup folder beside the data.
    SaveToComboBox->setCurrentIndex(history.isEmpty() ? -1 : 0);
    if (history.isEmpty())
        SaveToComboBox->setEditText(MainWindowServices()->DataFolder() + "KVBackUp/");
}

int TImpExpForm::Execute(bool isExport, bool fromOptionsDialog)
{
    // The mode fields come first because every later step reads them. The explicit folder check is
    // needed since the combo box was silent while it was being filled.
    IsExport = isExport;
    FromOptionsDialog = fromOptionsDialog;
    ApplyLanguageTexts();
    SaveToComboBoxChange();
    if (!IsExport) {
        // Leaving the picker without a choice keeps the proposed folder, and the window opens all
        // the same.
        ChangeDirSpeedButtonClick();
        SaveToComboBoxChange();
    }
    // Gives 1 after a successful export or import, 2 for Cancel or Escape, and 0 when the window
    // is closed by its title bar.
    return exec();
}

QList<QPair<QString, QCheckBox*>> TImpExpForm::DataFiles() const
{
    // This pairs each box with the file that must exist for an import. The order differs from that
    // of the mask, where the proxy list comes last.
    return {{"sl.dat", SiteManagerCheckBox},
            {"plsh.dat", ProxyManagerCheckBox},
            {"nodelist.xml", CategoriesCheckBox},
            {"history.xml", HistoryCheckBox},
            {"default.xml", DownloadsListCheckBox}};
}

void TImpExpForm::SaveToComboBoxChange()
{
    // An export does not depend on what the folder holds, so the ticks are left alone and only the
    // radio buttons are brought up to date.
    if (IsExport) {
        AllOptionsOffered = true;
        OptionsCheckBoxClick();
        return;
    }
    // Everything is switched off first, so nothing found in the previous folder stays selectable.
    // If the new text names no folder, all boxes remain off and the mask is "0000000".
    AllOptionsOffered = false;
    OptionsCheckBox->setChecked(false);
    OptionsCheckBox->setEnabled(false);
    for (const auto& [file, box] : DataFiles()) {
        box->setChecked(false);
        box->setEnabled(false);
    }
    // The file names are appended directly, so the folder has to end with a separator.
    const QString folder = IncludeBackslash(SaveToComboBox->currentText());
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        if (QFileInfo::exists(folder + "options.kvr")) {
            OptionsCheckBox->setEnabled(true);
            OptionsCheckBox->setChecked(true);
            AllOptionsOffered = HoldsComputerValues(folder + "options.kvr");
        }
        // With options.kvr and sl.dat present and the window opened from the options dialog, the
        // settings are ticked, the site list is enabled but clear, and the other boxes stay
        // disabled.
        for (const auto& [file, box] : DataFiles())
            if (QFileInfo::exists(folder + file)) {
                box->setEnabled(true);
                box->setChecked(!FromOptionsDialog);
            }
    }
    OptionsCheckBoxClick();
}

void TImpExpForm::OptionsCheckBoxClick()
{
    // The two radio buttons mean something only when the settings are taken and the choice is
    // offered. An export keeps whichever was marked, so unticking and ticking the settings again
    // loses nothing.
    const bool offered = Chosen(OptionsCheckBox) && AllOptionsOffered;
    AllOptionsRadioButton->setEnabled(offered);
    NotAllOptionsRadioButton->setEnabled(offered);
    // A file without the computer's own values can only be read as such.
    if (!offered && Chosen(OptionsCheckBox) && !IsExport)
        NotAllOptionsRadioButton->setChecked(true);
}

void TImpExpForm::ChangeDirSpeedButtonClick()
{
    QString start = SaveToComboBox->currentText();
    // For a folder that does not exist yet the picker starts one level up: "D:/Data/KVBackUp/"
    // loses its last slash and is cut after the one before, giving "D:/Data/". A text without any
    // slash ends up empty.
    if (!QFileInfo(start).isDir()) {
        while (start.endsWith(u'/'))
            start.chop(1);
        start = start.left(start.lastIndexOf(u'/') + 1);
    }
    // In import mode the picker opens before this window is shown, so the owner's window is
    // preferred as its parent.
    QFileDialog dialog(parentWidget() ? parentWidget() : this, ImpExpFolderGroupBox->title().trimmed(),
                       start);
    dialog.setObjectName("ChangeDirDialog");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // setEditText changes the text only; without this the box would still count the earlier list
    // entry as current. Both calls change the text, and the check for the second one decides the
    // ticks.
    SaveToComboBox->setCurrentIndex(-1);
    SaveToComboBox->setEditText(IncludeBackslash(dialog.selectedFiles().first()));
}

// An export opened outside the options dialog starts as "1111101": all but the download list,
// sixth. Unticking the settings gives "0011101", as the second mark depends on the first.
QString TImpExpForm::SelectionMask() const
{
    const bool options = Chosen(OptionsCheckBox);
    return Mark(options) + Mark(options && Chosen(AllOptionsRadioButton)) +
           Mark(Chosen(SiteManagerCheckBox)) + Mark(Chosen(CategoriesCheckBox)) +
           Mark(Chosen(HistoryCheckBox)) + Mark(Chosen(DownloadsListCheckBox)) +
           Mark(Chosen(ProxyManagerCheckBox));
}

void TImpExpForm::Tell(int kind, int captionSection, int captionId, const QString& text, int seconds)
{
    MainWindowServices()->ShowMessageDialog({.Kind = kind,
                                             .Title = InterfaceText(captionSection, captionId),
                                             .Text = text,
                                             .Seconds = seconds,
                                             .Owner = isVisible() ? this : parentWidget()});
}

void TImpExpForm::OkSpeedButtonClick()
{
    const QString mask = SelectionMask();
    // With nothing chosen the window stays open after the warning and the host is not called.
    if (!mask.contains(u'1')) {
        Tell(mkWarning, lsGeneralMessages, 13053, InterfaceText(lsUserMessages, 14290), 60);
        return;
    }
    const QString folder = IncludeBackslash(SaveToComboBox->currentText());
    const QString failure = InterfaceText(lsUserMessages, 14291);
    if (IsExport) {
        // The folder is created before the host writes to it; mkpath also succeeds when it is
        // already there. On failure the window stays open, so another folder can be tried, and the
        // history is left unchanged.
        if (!QDir().mkpath(folder) || !Host.ExportSettings(mask, folder)) {
            Tell(mkWarning, lsMainForm, 12064, failure + ' ' + Host.TransferError(), 60);
            return;
        }
        AddRecentEntry(MainWindowServices()->TempFolder(), HistoryName, folder, HistoryEntries);
        // Hiding first matters to Tell, which takes the parent window as the message's owner once
        // this one is no longer visible.
        hide();
        setResult(1);
        Tell(mkInformation, lsGeneralMessages, 13051,
             InterfaceText(lsUserMessages, 14292).replace("%1", folder), 60);
        done(1);
        return;
    }
    if (!Host.ImportSettings(mask, folder)) {
        Tell(mkWarning, lsMainForm, 12065, failure + ' ' + Host.TransferError(), 60);
        return;
    }
    AddRecentEntry(MainWindowServices()->TempFolder(), HistoryName, folder, HistoryEntries);
    hide();
    Tell(mkInformation, lsGeneralMessages, 13051, InterfaceText(lsUserMessages, 14293), 20);
    done(1);
    // Comes last, after the result has been set; an export has no such step.
    Host.EndAfterImport();
}

void TImpExpForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        Host.ShowHelpTopic(HelpTopic);
        return;
    }
    // QDialog would answer Escape with 0; handled here, it gives the same 2 as the Cancel button.
    if (event->key() == Qt::Key_Escape) {
        done(2);
        return;
    }
    QDialog::keyPressEvent(event);
}
