/*
 * Lays out a column of check boxes, most of them bound to a setting by a table and handled by the
 * kit in the page's own step. Three more are filled and stored by callbacks registered for other
 * steps. Four boxes are enabled or disabled by the tick of another box, which is worked out again
 * after each fill and each toggle.
 */
#include "dialogs/settings/MiscDownloadsPage.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "core/ProgrammOptions.h"
#include "dialogs/settings/OptionsPage.h"
#include "dialogs/settings/OptionsPageLayout.h"

namespace {

using T = TProgrammOptions;

// In the page's order; the three stored with other pages' steps are made apart.
const std::vector<TBoundCheck> MiscChecks = {
    {"UseFileDateTimeFromServerCheckBox", 15463, &T::UseFileDateTimeFromServer},
    {"UseDescriptIonFileCheckBox", 15461, &T::UseUpdateDescriptIonFile},
    {"UseOEMForDescriptIonFileCheckBox", 15467, &T::UseOEMForDescriptIonFile},
    {"UseTXTDescriptionFileCheckBox", 15466, &T::UseTXTDescriptionFile},
    {"UseTXTDescriptionFileOnlyCheckBox", 15468, &T::UseTXTDescriptionFileOnly},
    {"ShowDownloadsFromSubNodesCheckBox", 15462, &T::ShowDownloadsFromSubNodes},
    {"UseAutoRenameFileCheckBox", 15464, &T::UseAutoRenameFile},
    {"UseAutoRenameFileOnDiskCheckBox", 15465, &T::UseAutoRenameFileOnDisk},
    {"UseZIPCheckBox", 15132, &T::UseZIP},
    {"UseZIPFireModeCheckBox", 15133, &T::UseZIPFireMode},
    {"UseSearchFileInHistoryCheckBox", 15134, &T::UseSearchFileInHistory},
    {"UseGetImgSrcForTextHtmlFilesCheckBox", 15136, &T::UseGetImgSrcForTextHtmlFiles},
    {"UseAskGetImgSrcForTextHtmlFilesCheckBox", 15137, &T::UseAskGetImgSrcForTextHtmlFiles},
};

// A box that means something only while another is ticked is enabled exactly then; its tick is kept.
struct TDependentBox {
    // Both are object names that FollowMasters looks up on the sheet and uses without a null test,
    // so they must match names in MiscChecks exactly.
    const char* Master;
    const char* Dependent;
};
const TDependentBox DependentBoxes[] = {
    {"UseDescriptIonFileCheckBox", "UseOEMForDescriptIonFileCheckBox"},
    {"UseTXTDescriptionFileCheckBox", "UseTXTDescriptionFileOnlyCheckBox"},
    {"UseZIPCheckBox", "UseZIPFireModeCheckBox"},
    {"UseGetImgSrcForTextHtmlFilesCheckBox", "UseAskGetImgSrcForTextHtmlFilesCheckBox"},
};

// A box stored by another page's step.
struct TOtherStepCheck {
    const char* Name;
    int TextId;
    bool T::*Setting;
    // The two steps are independent: UseAutoGetSize is filled with SpeedModes but stored with
    // Downloads.
    TOptionsFill Fill;
    TOptionsStore Store;
};
const TOtherStepCheck OtherStepChecks[] = {
    {"UseAutoGetSizeCheckBox", 15131, &T::UseAutoGetSize, TOptionsFill::SpeedModes, TOptionsStore::Downloads},
    {"UseCheckLastModifiedCheckBox", 15456, &T::UseCheckLastModified, TOptionsFill::MiscDownloads,
     TOptionsStore::HTTP},
    {"IAutomaticallyDeleteDownloadedCheckBox", 15408, &T::IAutomaticallyDeleteDownloaded,
     TOptionsFill::MiscDownloads, TOptionsStore::Interface},
};

void FollowMasters(QWidget* sheet)
{
    // All pairs are worked out again whichever box changed. Only the enabled state is set, so this
    // causes no further toggled signal.
    for (const TDependentBox& pair : DependentBoxes)
        sheet->findChild<QCheckBox*>(pair.Dependent)
            ->setEnabled(sheet->findChild<QCheckBox*>(pair.Master)->isChecked());
}

class TMiscDownloadsPage : public TOptionsPage {
public:
    TMiscDownloadsPage(TOptionsForm& form, QWidget* sheet);

private:
    void Fill() override
    {
        // The ticks must be in place before the masters are read. The toggled signal alone is not
        // enough: a box that already has the right state emits nothing.
        TOptionsPage::Fill();
        FollowMasters(Sheet);
    }
};

TMiscDownloadsPage::TMiscDownloadsPage(TOptionsForm& form, QWidget* sheet) : TOptionsPage(form, sheet)
{
    auto* layout = new QVBoxLayout(sheet);
    for (QCheckBox* box : Kit.Checks(MiscChecks)) {
        layout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [sheet] { FollowMasters(sheet); });
    }
    for (const TOtherStepCheck& row : OtherStepChecks) {
        QCheckBox* box = Kit.Check(row.Name, row.TextId);
        layout->addWidget(box);
        // The member pointer is copied into the callback, while the form is held by reference and
        // must outlive it. Form.Options has no null test here, so it has to be set before the step
        // runs.
        form.OnFill(row.Fill,
                    [&form, box, setting = row.Setting] { box->setChecked(form.Options->*setting); });
        form.OnStore(row.Store, [&form, box, setting = row.Setting] {
            form.Options->*setting = box->isChecked();
            return TStoreResult::Stored;
        });
    }
    layout->addStretch();
    Join(TOptionsFill::MiscDownloads, TOptionsStore::MiscDownloads);
}

} // namespace

void BuildMiscDownloadsPage(TOptionsForm& form, QWidget* sheet)
{
    new TMiscDownloadsPage(form, sheet);
}
