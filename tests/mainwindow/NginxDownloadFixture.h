#pragma once

// The real main window with the built-in engines and an nginx on 127.0.0.1: a test adds a link, starts it
// with the Start action as a user does, and waits until the file has its final name.
#include "ActionsFixture.h"
#include "peers/NginxPeer.h"

class TNginxDownloadFixture : public TActionsFixture {
protected:
    void SetUp() override
    {
        FakeEngines = false;
        TActionsFixture::SetUp();
    }
    // nginx with `locations` in its server block and `httpExtra` (log formats) in its http block.
    void StartNginx(const QByteArray& locations = {}, const QByteArray& httpExtra = {})
    {
        ASSERT_TRUE(Nginx.Start(Home.path() + "/nginx", locations, nullptr, httpExtra));
    }
    // Downloads `name` (a file of `size` bytes served by nginx) and answers its ID, -1 on failure.
    int Download(const QString& name, qint64 size)
    {
        if (!Peers::WritePayloadFile(Nginx.Root + "/" + name, size))
            return -1;
        TAddDownloadParameters parameters;
        parameters.URL = Nginx.Url(name);
        parameters.SaveDir = FilesFolder();
        parameters.AddPaused = true;
        List().AddDownload(parameters);
        TDownloadFileData* record = List().FindByURL(parameters.URL, QString());
        if (!record)
            return -1;
        const int id = record->ID;
        Form->FillDownloadListView();
        Select({record});
        Action("StartAction")->trigger();
        const bool done =
            WaitFor([&] { return List().FindByID(id) && List().FindByID(id)->State == dsComplete; }) &&
            WaitFor([&] { return QFile::exists(FilesFolder() + name); }, 10000);
        return done ? id : -1;
    }

    Peers::TNginx Nginx;
};
