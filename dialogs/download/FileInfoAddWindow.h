#pragma once

#include "dialogs/download/FileInfoF.h"
#include "mainwindow/AddDownloadWindow.h"

#include <QPointer>

// An add-download window as the main window's link intake opens it for one link from outside.
class TFileInfoAddWindow : public IAddDownloadWindow {
public:
    TFileInfoAddWindow(QWidget* parent, IFileInfoFormHost* host);
    // A window whose apply still runs (the download list may be asking a question) goes when the apply
    // returns, not under it.
    ~TFileInfoAddWindow() override;

    bool IsVisible() const override;
    QString ShownURL() const override;
    int ShowDownloadInfo(const TAddDownloadRequest& request) override;
    void Focus() override;
    void Close() override;

    TFileInfoForm* Form() const { return Window; }

private:
    QPointer<TFileInfoForm> Window;
};

// The factory the link intake takes: TFileInfoForm windows for the given host (null: no main window).
TAddDownloadWindowFactory FileInfoAddWindowFactory(IFileInfoFormHost* host);
