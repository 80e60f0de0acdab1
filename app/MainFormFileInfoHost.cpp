/*
 * Passes the requests of the add-download window on to the main window, its category tree or its
 * portal; Form is tested on every call, and without it the two category edits answer 0 and the
 * dialog and portal calls do nothing.
 */
#include "app/MainFormFileInfoHost.h"

#include "mainwindow/MainF.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/tree/CategoryTree.h"

int TMainFormFileInfoHost::AddCategory(int parentID)
{
    TCategoryTree* tree = Form ? Form->CategoryTree() : nullptr;
    if (!tree)
        return 0;
    const int id = tree->AddCategoryFromAddDialog(parentID, true);
    // The parent's own ID coming back counts as nothing added: with parentID 5, an answer of 5
    // becomes 0 and the tree is not rebuilt.
    if (id == parentID)
        return 0;
    // The editor was modal: the window is asked again before its tree is rebuilt.
    if (TCategoryTree* current = Form ? Form->CategoryTree() : nullptr)
        current->RebuildCategoryTree(Form->ShowingCategoryID);
    return id;
}

int TMainFormFileInfoHost::EditCategory(int id)
{
    TCategoryTree* tree = Form ? Form->CategoryTree() : nullptr;
    if (!tree || !tree->EditCategory(id))
        return 0;
    if (TCategoryTree* current = Form ? Form->CategoryTree() : nullptr)
        current->RebuildCategoryTree(Form->ShowingCategoryID);
    return id;
}

int TMainFormFileInfoHost::ShownCategoryID() const
{
    // Category 1 stands in while there is no main window.
    return Form ? Form->GetShownCategoryId() : 1;
}

void TMainFormFileInfoHost::ShowOptionsDialog(int page)
{
    if (Form)
        Form->ShowOptionsDialog(nullptr, page);
}

void TMainFormFileInfoHost::ShowPortalFileInfo(const QString& url)
{
    if (Form && Form->Portal())
        Form->Portal()->ShowPortalFileInfo(url);
}

void TMainFormFileInfoHost::FindMirrorsOnPortal(int downloadID)
{
    if (Form && Form->Portal())
        Form->Portal()->FindMirrorsOnPortal(downloadID);
}
