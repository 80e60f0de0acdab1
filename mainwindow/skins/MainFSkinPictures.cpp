// The skin's pictures on the main window's commands (the toolbar and the menus show the same actions) and
// on the download list's rows; what the drop basket and the progress windows take from the skin.
#include "mainwindow/MainF.h"

#include <QAction>
#include <QPixmap>
#include <QToolBar>

#include "mainwindow/MainActionList.h"
#include "mainwindow/listview/DownloadListModel.h"
#include "mainwindow/listview/DownloadListView.h"
#include "mainwindow/listview/HistoryListModel.h"
#include "mainwindow/listview/LogPanel.h"
#include "mainwindow/listview/SortMarkHeader.h"
#include "mainwindow/skins/MySkin.h"
#include "mainwindow/skins/SkinMenuStyle.h"
#include "mainwindow/skins/SkinnedMenus.h"
#include "mainwindow/toolbar/ActionPictures.h"
#include "mainwindow/tray/MessageF.h"
#include "mainwindow/tray/ProgressF.h"

namespace {

// The picture an action had before any skin gave it one, for skins that have none for it.
const char* const BuiltInPicture = "builtInPicture";
// The skin pictures an action shows now (unchecked, checked).
const char* const ShownPicture = "shownSkinPicture";
const char* const SkinPictureShown = "skinPictureShown";
constexpr int HotPicturesNeeded = 11;
constexpr int HistoryRowPicture = 2;
constexpr int AscendingPicture = 7;
constexpr int DescendingPicture = 8;

void AddPicture(QIcon& icon, const TImageList& list, int index, QIcon::Mode mode, QIcon::State state)
{
    if (index >= 0 && index < list.Count())
        icon.addPixmap(QPixmap::fromImage(list.Images[index]), mode, state);
}

} // namespace

// The numbered pictures at the strip's end are the max-downloads button's alone: which command takes
// which picture goes by the skin's own pictures.
int TMainForm::SkinActionCount() const
{
    return SkinObject ? SkinObject->OwnActionPictures : 0;
}

QIcon TMainForm::SkinActionPicture(int index, int checkedIndex) const
{
    if (index < 0 || index >= SkinActionCount())
        return {};
    if (checkedIndex >= SkinActionCount())
        checkedIndex = -1;
    const TSkinImageLists& lists = SkinObject->Lists;
    const bool hot = lists.HotActionsImageList.Count() >= HotPicturesNeeded;
    // Menus ask for the small size and the toolbar for the strip's: the menu strips can only take part
    // when their pictures are of another size than the toolbar's.
    const bool menus = lists.ListViewPopupMenuImageList.Count() > 0 &&
                       lists.ListViewPopupMenuImageList.Width != lists.ActionsImageList.Width;
    QIcon icon;
    for (const auto& [picture, state] : {std::pair{index, QIcon::Off}, std::pair{checkedIndex, QIcon::On}}) {
        if (picture < 0)
            continue;
        AddPicture(icon, lists.ActionsImageList, picture, QIcon::Normal, state);
        AddPicture(icon, lists.DisabledActionsImageList, picture, QIcon::Disabled, state);
        if (hot)
            AddPicture(icon, lists.HotActionsImageList, picture, QIcon::Active, state);
        if (menus) {
            AddPicture(icon, lists.ListViewPopupMenuImageList, picture, QIcon::Normal, state);
            AddPicture(icon, lists.MenuDisabledImageList, picture, QIcon::Disabled, state);
            AddPicture(icon, lists.MenuHotImageList, picture, QIcon::Active, state);
        }
    }
    return icon;
}

void TMainForm::ApplySkinToActions()
{
    const int count = SkinActionCount();
    QList<QAction*> actions = ActionList->Actions();
    // The toolbar's stand-ins for commands not built yet are not in the list.
    if (ToolBar)
        for (QAction* action : ToolBar->actions())
            if (!action->isSeparator() && !actions.contains(action))
                actions << action;
    for (QAction* action : actions) {
        const QString name = action->objectName();
        ShowActionPicture(*action, ActionPictures::ForAction(name, count),
                          ActionPictures::ForCheckedAction(name, count), true);
    }
    ApplySkinToSpeedModes();
    ApplySkinToMenus();
    // The list's and the history's rows, the log's lines and the message window take the skin's state
    // and message pictures.
    const QList<QIcon> states = SkinObject ? SkinIcons(SkinObject->Lists.StatesImageList) : QList<QIcon>();
    if (ListModel)
        ListModel->SetStateIcons(states);
    if (HistoryModel)
        HistoryModel->SetRowIcon(states.value(HistoryRowPicture));
    for (QTableView* view : {static_cast<QTableView*>(ListView), HistoryView})
        if (auto* header = view ? dynamic_cast<TSortMarkHeader*>(view->horizontalHeader()) : nullptr)
            header->SetSortPictures(states.value(AscendingPicture), states.value(DescendingPicture));
    if (LogPanel && SkinObject) {
        QList<QIcon> kinds;
        for (int index : SkinObject->LogIcons)
            kinds << states.value(index);
        LogPanel->SetKindIcons(kinds);
    }
    QList<QPixmap> messages;
    if (SkinObject)
        for (const QImage& picture : SkinObject->Lists.MessagesImageList.Images)
            messages << QPixmap::fromImage(picture);
    TMessageForm::SetSkinPictures(messages);
    TProgressForm::SetSkinBarColor(SkinObject ? SkinObject->ProgressFormIndicatorInfoColor : QColor());
}

// The action shows the skin's pictures `index` and, while checked, `checkedIndex` (-1: as unchecked), or
// the one it had before any skin where the skin has none; its menu items show the same pictures of the
// skin's menu strips. Unless forced, an action that shows these pictures already is left alone, so that
// update rules may call this on every idle cycle.
void TMainForm::ShowActionPicture(QAction& action, int index, int checkedIndex, bool force)
{
    const QPoint shown(index, checkedIndex);
    if (!force && action.property(ShownPicture).toPoint() == shown)
        return;
    action.setProperty(ShownPicture, shown);
    // While no skin picture shows, the action's picture is its own, also one given after the skin came.
    if (!action.property(SkinPictureShown).toBool())
        action.setProperty(BuiltInPicture, action.icon());
    const QIcon picture = SkinActionPicture(index, checkedIndex);
    action.setIcon(picture.isNull() ? action.property(BuiltInPicture).value<QIcon>() : picture);
    action.setProperty(SkinPictureShown, !picture.isNull());
    action.setProperty(TSkinMenuStyle::PictureProperty, ActionPictures::MenuPicture(index));
    action.setProperty(TSkinMenuStyle::CheckedPictureProperty, ActionPictures::MenuPicture(checkedIndex));
}

QIcon TMainForm::SkinCommandPicture(const QString& action) const
{
    const int count = SkinActionCount();
    return SkinActionPicture(ActionPictures::ForAction(action, count),
                             ActionPictures::ForCheckedAction(action, count));
}

// The pop-up menus are drawn the skin's way while a skin is applied, with its menu strips.
void TMainForm::ApplySkinToMenus()
{
    if (!SkinnedMenus)
        SkinnedMenus = new TSkinnedMenus(*this);
    TMenuPictures pictures;
    if (SkinObject) {
        const TSkinImageLists& lists = SkinObject->Lists;
        for (const auto& [strip, list] : {std::pair{&pictures.Normal, &lists.ListViewPopupMenuImageList},
                                          std::pair{&pictures.Hot, &lists.MenuHotImageList},
                                          std::pair{&pictures.Disabled, &lists.MenuDisabledImageList}})
            for (const QImage& image : list->Images)
                *strip << QPixmap::fromImage(image);
    }
    SkinnedMenus->Apply(SkinObject && !SkinFileName.isEmpty(), std::move(pictures));
}

TProgressWindowLook TMainForm::ProgressWindowLook() const
{
    TProgressWindowLook look;
    if (const TMySkin* skin = SkinObject.get()) {
        look.SectionColor = skin->ProgressFormIndicatorInfoColor;
        look.ZipSectionColor = skin->ProgressFormZIPIndicatorInfoColor;
        look.ResumeIcons = SkinIcons(skin->Lists.ResumeSupportImageList);
        look.Buttons = SkinIcons(skin->Lists.ButtonsProgressFormImageList);
    }
    return look;
}
