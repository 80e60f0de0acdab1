/*
 * Edits the download folder, the engine's limits and a few download switches. Filling is split
 * into three steps of the form, for limits, folder and miscellaneous values, while storing takes
 * two, with limits and folder together. The limits are driven by tables: the settings, their
 * labels and the created lists are matched by position alone. Storing also acts on the running
 * program, since a higher download limit starts waiting downloads and a changed folder is passed
 * on to the node list. Changes the page makes to the folder box while filling or storing are kept
 * from counting as the user's edits.
 */
#include "dialogs/settings/DownloadsPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/MainWindowServices.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"
#include "engine/list/DownloadFileList.h"

namespace {

// The sub-folder examples show where a file of this site would go.
const QString ExampleFileURL = QStringLiteral("http://www.example.com/download/file.zip");
const QString ExampleSiteURL = QStringLiteral("http://www.example.com/");

QStringList Numbers(std::initializer_list<int> values)
{
    QStringList items;
    for (int value : values)
        items << QString::number(value);
    return items;
}

// A limit list, its setting, the fallback without a selection and whether the last item bounds it.
struct TLimit {
    const char* Name;
    int TProgrammOptions::*Setting;
    int Fallback;
    bool Bounded;
    QStringList Items;
};

const std::vector<TLimit>& Limits()
{
    // Rows pair with LimitTexts by index, and LimitLists is filled in the same order, so a row
    // added, removed or moved here needs the same change there. In a bounded row the last item has
    // a second role: extending the download list past 10 would also move its bound.
    static const std::vector<TLimit> limits = {
        {"MaxDownloadsComboBox", &TProgrammOptions::MaxNumberSimultaneouslyDownloads, 3, true,
         Numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})},
        {"MaxSectionsComboBox", &TProgrammOptions::MaxNumberSections, 5, true,
         Numbers({1, 2, 3, 4, 5, 6, 7, 8})},
        {"MinSectionSizeComboBox", &TProgrammOptions::MinSectionSize, 20000, true,
         Numbers({10000, 20000, 30000, 50000, 70000, 100000, 200000})},
        {"MaxErrorsComboBox", &TProgrammOptions::MaxNumberRestartAttempt, 50, false,
         Numbers({10, 20, 30, 50, 70, 100, 150, 200, 300, 500, 1000, 5000, 10000, 100000, 500000, 1000000})},
        {"AntiFreezeTimerIntervalComboBox", &TProgrammOptions::AntiFreezeTimerInterval, 90, false,
         Numbers({20, 30, 40, 60, 90, 120, 180, 240, 300, 360, 480})},
        {"AttemptPauseComboBox", &TProgrammOptions::AttemptPause, 10, false,
         Numbers({1, 2, 3, 4, 5, 10, 15, 20, 30, 40, 60, 120})},
    };
    return limits;
}

// Each limit's label and, where it has one, the unit after the list (texts of section 3).
struct TLimitTexts {
    const char* Label;
    int LabelId;
    const char* Unit;
    int UnitId;
};
const TLimitTexts LimitTexts[] = {
    {"MaxDownloadsLabel", 15103, nullptr, 0},
    {"MaxSectionsLabel", 15104, nullptr, 0},
    {"MinSectionSizeLabel", 15108, "BytesLabel", 13072},
    {"MaxErrorsLabel", 15105, nullptr, 0},
    {"AntiFreezeTimerIntervalLabel", 15106, "AntiFreezeTimerIntervalSecLabel", 13071},
    {"AttemptPauseLabel", 15107, "AttemptPauseSecLabel", 13071},
};

// A position in this array is the value kept in UseSubFolderType, so reordering would change the
// meaning of stored options. SaveToComboBoxChange also addresses positions 2, 4 and 5 directly.
// 15112 is absent because it is the label beside the list.
const int SubFolderTypeIds[] = {15109, 15110, 15111, 15113, 15114, 15115};

class TDownloadsPage : public TOptionsPage {
public:
    TDownloadsPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet) { Build(); }

private:
    void Build();
    QGroupBox* BuildFolderGroup();
    QGroupBox* BuildLimitGroup();
    void FillLimits();
    void FillFolder();
    TStoreResult Store() override;
    void StoreFolder(TProgrammOptions& options);
    void ApplyLanguageTexts() override;
    void SaveToComboBoxChange(bool bySender);
    void ChangeDirSpeedButtonClick();

    QComboBox* SaveToComboBox = nullptr;
    QComboBox* UseSubFolderTypeComboBox = nullptr;
    QCheckBox* UseErrorIgnoringCheckBox = nullptr;
    QCheckBox* UseReserveDiskSpaceCheckBox = nullptr;
    QComboBox* VideoQualityComboBox = nullptr;
    std::vector<QComboBox*> LimitLists;
};

void TDownloadsPage::Build()
{
    auto* layout = new QVBoxLayout(Sheet);
    layout->addWidget(BuildFolderGroup());
    layout->addWidget(BuildLimitGroup());
    layout->addStretch();
    Form.OnFill(TOptionsFill::SpeedModes, [this] { FillLimits(); });
    Form.OnFill(TOptionsFill::Folders, [this] { FillFolder(); });
    Form.OnFill(TOptionsFill::MiscDownloads, [this] {
        UseReserveDiskSpaceCheckBox->setChecked(Form.Options->UseReserveDiskSpace);
        // The quality is stored as a row number, from 0 for 1080p to 3 for 360p, so the order of
        // the list's items must stay fixed.
        VideoQualityComboBox->setCurrentIndex(Form.Options->VideoQuality);
    });
    Form.OnStore(TOptionsStore::Downloads, [this] { return Store(); });
    Form.OnStore(TOptionsStore::MiscDownloads, [this] {
        Form.Options->UseReserveDiskSpace = UseReserveDiskSpaceCheckBox->isChecked();
        Form.Options->VideoQuality = VideoQualityComboBox->currentIndex();
        return TStoreResult::Stored;
    });
    JoinLanguage();
}

QGroupBox* TDownloadsPage::BuildFolderGroup()
{
    QGroupBox* group = Kit.Group("DFolderGroupBox", 15101);
    SaveToComboBox = Kit.EditableBox("SaveToComboBox");
    QPushButton* browse = Kit.Button("ChangeDirSpeedButton", 13081, lsGeneralMessages);
    UseSubFolderTypeComboBox = Kit.List("UseSubFolderTypeComboBox");
    // The rows start blank to give the language step something to write into and the fill step
    // something to select.
    for (int i = 0; i < int(std::size(SubFolderTypeIds)); ++i)
        UseSubFolderTypeComboBox->addItem(QString());
    QObject::connect(SaveToComboBox, &QComboBox::editTextChanged, Sheet,
                     [this] { SaveToComboBoxChange(true); });
    QObject::connect(browse, &QPushButton::clicked, Sheet, [this] { ChangeDirSpeedButtonClick(); });
    auto* grid = new QGridLayout(group);
    grid->addWidget(SaveToComboBox, 0, 0, 1, 2);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(Kit.Label("UseSubFolderTypeLabel", 15112), 1, 0);
    grid->addWidget(UseSubFolderTypeComboBox, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    return group;
}

QGroupBox* TDownloadsPage::BuildLimitGroup()
{
    QGroupBox* group = Kit.Group("OtherConnectionGroupBox", 15102);
    auto* grid = new QGridLayout(group);
    for (size_t i = 0; i < Limits().size(); ++i) {
        const int row = int(i);
        const TLimitTexts& texts = LimitTexts[i];
        LimitLists.push_back(Kit.List(Limits()[i].Name, Limits()[i].Items));
        grid->addWidget(Kit.Label(texts.Label, texts.LabelId), row, 0);
        grid->addWidget(LimitLists.back(), row, 1);
        if (texts.Unit)
            grid->addWidget(Kit.Label(texts.Unit, texts.UnitId, lsGeneralMessages), row, 2);
    }
    // The remaining controls go below the six limits: the two check boxes in rows 6 and 7, the
    // quality list in row 8.
    const int row = int(Limits().size());
    UseErrorIgnoringCheckBox = Kit.Check("UseErrorIgnoringCheckBox", 15130);
    UseReserveDiskSpaceCheckBox = Kit.Check("UseReserveDiskSpaceCheckBox", 15135);
    VideoQualityComboBox = Kit.List("VideoQualityComboBox", {"1080p (HD)", "720p (HD)", "480p", "360p"});
    grid->addWidget(UseErrorIgnoringCheckBox, row, 0, 1, 3);
    grid->addWidget(UseReserveDiskSpaceCheckBox, row + 1, 0, 1, 3);
    grid->addWidget(Kit.Label("VideoQualityLabel", 15138), row + 2, 0);
    grid->addWidget(VideoQualityComboBox, row + 2, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

void TDownloadsPage::FillLimits()
{
    const TProgrammOptions& options = Options();
    for (size_t i = 0; i < Limits().size(); ++i)
        SelectNumberItem(LimitLists[i], options.*Limits()[i].Setting);
    UseErrorIgnoringCheckBox->setChecked(options.UseErrorIgnoring);
}

void TDownloadsPage::FillFolder()
{
    const TProgrammOptions& options = Options();
    QStringList history;
    LoadRecentEntries(MainWindowServices()->TempFolder(), QStringLiteral("SaveToComboBox"), history, false);
    // Clearing the box and setting its text would otherwise send editTextChanged and mark the form
    // as changed by merely filling it. Since the signal is held back, the examples are refreshed
    // by the direct call below.
    const QSignalBlocker quiet(SaveToComboBox);
    SaveToComboBox->clear();
    SaveToComboBox->addItems(history);
    // Adding items to an empty box selects the first one; dropping that selection keeps the
    // current folder from looking like a pick from the history.
    SaveToComboBox->setCurrentIndex(-1);
    SaveToComboBox->setEditText(options.DefaultSaveFolder);
    SaveToComboBoxChange(false);
    UseSubFolderTypeComboBox->setCurrentIndex(options.UseSubFolderType);
}

// Raising the number of downloads at once starts waiting ones now; lowering it leaves the running ones to
// finish.
TStoreResult TDownloadsPage::Store()
{
    TProgrammOptions& options = Options();
    // The old limit has to be read before the loop overwrites it. Going from 3 to 5 then calls
    // StartNext with the new limit already in the options, while 5 to 3 or an unchanged 5 does
    // not.
    const int before = options.MaxNumberSimultaneouslyDownloads;
    for (size_t i = 0; i < Limits().size(); ++i) {
        const TLimit& limit = Limits()[i];
        options.*limit.Setting = limit.Bounded ? BoundedNumberItem(LimitLists[i], limit.Fallback)
                                               : NumberItem(LimitLists[i], limit.Fallback);
    }
    options.UseErrorIgnoring = UseErrorIgnoringCheckBox->isChecked();
    if (options.MaxNumberSimultaneouslyDownloads > before && DownloadFileList())
        DownloadFileList()->StartNext(false);
    StoreFolder(options);
    options.UseSubFolderType = UseSubFolderTypeComboBox->currentIndex();
    return TStoreResult::Stored;
}

void TDownloadsPage::StoreFolder(TProgrammOptions& options)
{
    const QString folder = IncludeBackslash(SaveToComboBox->currentText());
    {
        // The box shows the folder in the form in which it is stored; blocking the signal keeps
        // this correction from marking the form as changed during a store.
        const QSignalBlocker quiet(SaveToComboBox);
        SaveToComboBox->setEditText(folder);
    }
    const QString old = options.DefaultSaveFolder;
    options.DefaultSaveFolder = folder;
    if (folder != old && MyNodeList())
        MyNodeList()->ChangeBaseFolder(old, folder);
}

void TDownloadsPage::ApplyLanguageTexts()
{
    const int chosen = UseSubFolderTypeComboBox->currentIndex();
    for (int i = 0; i < int(std::size(SubFolderTypeIds)); ++i)
        UseSubFolderTypeComboBox->setItemText(i, InterfaceText(lsOptionsForm, SubFolderTypeIds[i]));
    UseSubFolderTypeComboBox->setCurrentIndex(chosen);
    // The loop has just replaced the texts of all rows, so the examples in brackets must be added
    // again afterwards.
    SaveToComboBoxChange(false);
}

// Three of the sub-folder kinds show, as an example, where they would put a file for the folder typed.
void TDownloadsPage::SaveToComboBoxChange(bool bySender)
{
    const QString folder = SaveToComboBox->currentText();
    const auto example = [&](int item, const QString& path) {
        if (UseSubFolderTypeComboBox->count() > item)
            UseSubFolderTypeComboBox->setItemText(item, InterfaceText(lsOptionsForm, SubFolderTypeIds[item]) +
                                                            " (" + folder + path + ")");
    };
    example(2, IncludeBackslash(DatedPath(QString(), QStringLiteral("yyyy_mm_dd"))));
    example(4, URLToFolderPath(ExampleFileURL, true));
    example(5, URLToFolderPath(ExampleSiteURL, true));
    // True comes only from the edit signal. Filling and language changes pass false, so they
    // refresh the examples without touching the Apply button.
    if (bySender)
        Form.ApplyBtnStateChange();
}

void TDownloadsPage::ChangeDirSpeedButtonClick()
{
    // The folder dialog runs its own event loop, during which the page's widgets can be destroyed.
    // The guarded local pointer then turns null, and the method returns without touching the page
    // or the form; reading the member again instead would go through a page that may be gone.
    const QPointer<QComboBox> box = SaveToComboBox;
    const QString chosen =
        QFileDialog::getExistingDirectory(Sheet, InterfaceText(lsUserMessages, 14078), box->currentText());
    if (chosen.isEmpty() || !box)
        return;
    box->setCurrentIndex(-1);
    box->setEditText(IncludeBackslash(chosen));
    Form.ApplyBtnStateChange();
}

} // namespace

void BuildDownloadsPage(TOptionsForm& form, QWidget* sheet)
{
    new TDownloadsPage(form, sheet);
}
