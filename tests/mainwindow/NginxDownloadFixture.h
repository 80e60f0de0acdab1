#pragma once

// The real main window with the built-in engines and an nginx on 127.0.0.1: a test adds a link to the list,
// starts it with the Start action as a user does, and waits until the file has its final name.
#include "ActionsFixture.h"
#include "peers/NginxPeer.h"

#include <functional>

class TNginxDownloadFixture : public TActionsFixture {
protected:
    void SetUp() override
    {
        FakeEngines = false;
        TActionsFixture::SetUp();
    }
    // nginx with `locations` in its server block and `httpExtra` (log formats) in its http block; false
    // (and the test failed) when it does not start.
    bool StartNginx(const QByteArray& locations = {}, const QByteArray& httpExtra = {})
    {
        const bool started = Nginx.Start(Home.path() + "/nginx", locations, nullptr, httpExtra);
        EXPECT_TRUE(started) << "nginx did not start";
        return started;
    }
    // A paused download of `name` from nginx into the files folder, with the parameters `adjust` sets,
    // shown and selected in the list view; null when the list did not take it.
    TDownloadFileData* AddLink(const QString& name,
                               const std::function<void(TAddDownloadParameters&)>& adjust = {})
    {
        TAddDownloadParameters parameters;
        parameters.URL = Nginx.Url(name);
        parameters.SaveDir = FilesFolder();
        parameters.AddPaused = true;
        if (adjust)
            adjust(parameters);
        List().AddDownload(parameters);
        TDownloadFileData* record = List().FindByURL(parameters.URL, QString());
        if (record) {
            Form->FillDownloadListView();
            Select({record});
        }
        return record;
    }
    // For AddLink: one section that fetches only the entries of a ZIP archive the user keeps.
    static void ZipContentsOnly(TAddDownloadParameters& parameters)
    {
        parameters.MaxSections = 1;
        parameters.ZipContents = true;
    }
    // Downloads `name` (a file of `size` bytes served by nginx) and answers its ID, -1 on failure.
    int Download(const QString& name, qint64 size)
    {
        if (!Peers::WritePayloadFile(Nginx.Root + "/" + name, size))
            return -1;
        TDownloadFileData* record = AddLink(name);
        if (!record)
            return -1;
        const int id = record->ID;
        Action("StartAction")->trigger();
        const bool done =
            WaitFor([&] { return List().FindByID(id) && List().FindByID(id)->State == dsComplete; }) &&
            WaitFor([&] { return QFile::exists(FilesFolder() + name); }, 10000);
        return done ? id : -1;
    }

    Peers::TNginx Nginx;
};
