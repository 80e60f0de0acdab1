#pragma once

#include "dialogs/download/FileInfoF.h"

class TMainForm;

// The add-download window's road to the main window's category tree: a category made on the spot or the
// chosen one edited, both through the category editor; the tree shows the change at once; and the portal's
// pages about the link. Without a main window (before it exists, after it went) nothing opens.
class TMainFormFileInfoHost : public IFileInfoFormHost {
public:
    TMainForm* Form = nullptr;

    int AddCategory(int parentID) override;
    int EditCategory(int id) override;
    int ShownCategoryID() const override;
    void ShowOptionsDialog(int page) override;
    void ShowPortalFileInfo(const QString& url) override;
    void FindMirrorsOnPortal(int downloadID) override;
};
