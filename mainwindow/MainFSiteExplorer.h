/*
 * Declares the adapter through which the site explorer uses the main window. It holds only a
 * reference to the form and asks it anew on every call.
 */
#pragma once

#include "mainwindow/SiteExplorerWindow.h"

class TMainForm;

// The main window as the site explorer reaches it.
class TMainFormSiteExplorerHost : public ISiteExplorerMainWindow {
public:
    explicit TMainFormSiteExplorerHost(TMainForm& form) : Form(form) {}

    void AddDownloadFromSiteExplorer(const QString& url, const QString& user,
                                     const QString& password) override;
    void AddURLsFromSiteExplorer() override;
    void SetLastClipboardURL(const QString& text) override;
    void ShowOptionsDialog(int page, QWidget* owner) override;
    void SaveLogToFile(const QStringList& lines, const QString& fileName, QWidget*) override;
    // Null while no skin file is in use.
    const IToolbarPictures* ToolbarPictures() const override;
    bool ToolCaptionsAllowed() const override;
    QIcon CommandPicture(const QString& action) const override;
    // Invalid when the skin has no action pictures of its own.
    QSize CommandPictureSize() const override;
    QList<QIcon> FolderPictures() const override;

private:
    // Not owned: the form has to outlive this object.
    TMainForm& Form;
};
