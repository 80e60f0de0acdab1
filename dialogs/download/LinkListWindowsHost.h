#pragma once

#include "mainwindow/intake/LinkListWindows.h"

// The windows of link lists as the main window opens them: the caught-links window with the extension
// filter of its kind of list, the add-download window of a batch and the batch-URL generator. The
// program installs one for its run.
class TLinkListWindowsHost : public ILinkListWindows {
public:
    std::unique_ptr<ICatchURLsWindow>
    CreateCatchURLsWindow(QWidget* parent, std::function<void(const QString&)> ignoreClipboardText) override;
    std::unique_ptr<IBatchAddWindow> CreateBatchAddWindow(QWidget* parent, bool unattended) override;
    int RunAddGroupWindow(QWidget* parent, const QString& path) override;
    std::unique_ptr<IDropBasket> CreateDropBasket(IDropBasketHost& host) override;

    // F1 in the caught-links and the batch-URL windows: the help file's contents.
    std::function<void()> ShowHelpContents;
};
