#include "dialogs/settings/SoundsPage.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsF.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

using namespace OptionsControls;

namespace {

// The four event rows, in row order: caption, setting and default file.
struct TSoundRow {
    int CaptionId;
    QString TProgrammOptions::*File;
    const char* DefaultFile;
};
const TSoundRow SoundRows[] = {{15425, &TProgrammOptions::SndAddDownload, "add.wav"},
                               {15426, &TProgrammOptions::SndFileCompleted, "done.wav"},
                               {15427, &TProgrammOptions::SndAllDone, "alldone.wav"},
                               {15428, &TProgrammOptions::SndError, "error.wav"}};
constexpr int FileColumn = 1;

class TSoundsPage : public TOptionsPage {
public:
    TSoundsPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
    {
        CreateControls(sheet);
        Join(TOptionsFill::SoundsHotKeys, TOptionsStore::SoundsHotKeys);
    }

private:
    void CreateControls(QWidget* sheet);
    void ApplyLanguageTexts() override;
    void Fill() override;
    TStoreResult Store() override;
    QTreeWidgetItem* Selected() const { return SoundsListView->currentItem(); }
    void UpdateActions();
    void PlaySoundActionExecute();
    void BrowseSoundActionExecute();
    void SetDefaultSoundsButtonClick();

    QCheckBox* SoundsCheckBox = nullptr;
    QTreeWidget* SoundsListView = nullptr;
    QPushButton* PlaySoundButton = nullptr;
    QPushButton* BrowseButton = nullptr;
    QPushButton* SetDefaultSoundsButton = nullptr;
};

void TSoundsPage::CreateControls(QWidget* sheet)
{
    SoundsCheckBox = Kit.Checks({{"SoundsCheckBox", 15421, &TProgrammOptions::UseSounds}}).front();
    SoundsListView = Named(new QTreeWidget(sheet), "SoundsListView");
    SoundsListView->setRootIsDecorated(false);
    SoundsListView->setColumnCount(2);
    for (size_t row = 0; row < std::size(SoundRows); ++row) {
        auto* item = new QTreeWidgetItem(SoundsListView);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    PlaySoundButton = Named(new QPushButton(sheet), "PlaySoundButton");
    BrowseButton = Named(new QPushButton(sheet), "BrowseButton");
    SetDefaultSoundsButton = Named(new QPushButton(sheet), "SetDefaultSoundsButton");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {PlaySoundButton, BrowseButton, SetDefaultSoundsButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(SoundsCheckBox);
    layout->addWidget(SoundsListView, 1);
    layout->addLayout(buttons);

    connect(SoundsListView, &QTreeWidget::itemChanged, &Form, &TOptionsForm::ApplyBtnStateChange);
    connect(SoundsListView, &QTreeWidget::currentItemChanged, this, &TSoundsPage::UpdateActions);
    connect(SoundsListView, &QTreeWidget::itemDoubleClicked, this, &TSoundsPage::PlaySoundActionExecute);
    connect(PlaySoundButton, &QPushButton::clicked, this, &TSoundsPage::PlaySoundActionExecute);
    connect(BrowseButton, &QPushButton::clicked, this, &TSoundsPage::BrowseSoundActionExecute);
    connect(SetDefaultSoundsButton, &QPushButton::clicked, this, &TSoundsPage::SetDefaultSoundsButtonClick);
    UpdateActions();
}

void TSoundsPage::ApplyLanguageTexts()
{
    const QSignalBlocker block(SoundsListView);
    SoundsListView->setHeaderLabels(
        {InterfaceText(lsOptionsForm, 15422), InterfaceText(lsOptionsForm, 15423)});
    for (int row = 0; row < int(std::size(SoundRows)); ++row)
        SoundsListView->topLevelItem(row)->setText(0, InterfaceText(lsOptionsForm, SoundRows[row].CaptionId));
    PlaySoundButton->setText(InterfaceText(lsOptionsForm, 15440));
    BrowseButton->setText(InterfaceText(lsOptionsForm, 15441));
    SetDefaultSoundsButton->setText(InterfaceText(lsOptionsForm, 15442));
}

void TSoundsPage::Fill()
{
    const QSignalBlocker block(SoundsListView);
    const TProgrammOptions& options = *Form.Options;
    TOptionsPage::Fill();
    for (int row = 0; row < int(std::size(SoundRows)); ++row) {
        QTreeWidgetItem* item = SoundsListView->topLevelItem(row);
        item->setText(FileColumn, options.*SoundRows[row].File);
        item->setCheckState(0, options.UsePartSounds[size_t(row)] ? Qt::Checked : Qt::Unchecked);
    }
    UpdateActions();
}

TStoreResult TSoundsPage::Store()
{
    TProgrammOptions& options = *Form.Options;
    TOptionsPage::Store();
    for (int row = 0; row < int(std::size(SoundRows)); ++row) {
        const QTreeWidgetItem* item = SoundsListView->topLevelItem(row);
        options.*SoundRows[row].File = item->text(FileColumn);
        options.UsePartSounds[size_t(row)] = item->checkState(0) == Qt::Checked;
    }
    return TStoreResult::Stored;
}

void TSoundsPage::UpdateActions()
{
    PlaySoundButton->setEnabled(Selected() && !Selected()->text(FileColumn).isEmpty());
    BrowseButton->setEnabled(Selected() != nullptr);
}

void TSoundsPage::PlaySoundActionExecute()
{
    if (Selected() && !Selected()->text(FileColumn).isEmpty())
        PlaySoundFile(Selected()->text(FileColumn), true);
}

void TSoundsPage::BrowseSoundActionExecute()
{
    QTreeWidgetItem* item = Selected();
    if (!item)
        return;
    const int row = SoundsListView->indexOfTopLevelItem(item);
    const QString file = QFileDialog::getOpenFileName(
        &Form, FormatMessageText(InterfaceText(lsOptionsForm, 15443), item->text(0)), item->text(FileColumn),
        QStringLiteral("Sound Files (*.wav)"));
    // The dialog let anything happen: the row is taken again by its place.
    item = SoundsListView->topLevelItem(row);
    if (file.isEmpty() || !item)
        return;
    item->setText(FileColumn, file);
    Form.ApplyBtnStateChange();
    UpdateActions();
}

void TSoundsPage::SetDefaultSoundsButtonClick()
{
    for (int row = 0; row < int(std::size(SoundRows)); ++row)
        SoundsListView->topLevelItem(row)->setText(FileColumn, MainWindowServices()->ProgramFolder() +
                                                                   "Sounds/" +
                                                                   QLatin1String(SoundRows[row].DefaultFile));
    Form.ApplyBtnStateChange();
    UpdateActions();
}

} // namespace

void BuildSoundsPage(TOptionsForm& form, QWidget* sheet)
{
    new TSoundsPage(form, sheet);
}
