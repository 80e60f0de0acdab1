#pragma once

// The base of the engine tests that add downloads to a real download list: the program's default
// settings (tuned by the test before the list exists), the test's proxy list as the program-wide one and
// a temporary folder for what the downloads save.

#include "TestProxyList.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TDownloadListFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Options.SetDefaults(false);
        Options.IShowProgressWindowOnBegin = false;
        ConfigureOptions();
        List = std::make_unique<TDownloadFileList>(&Options);
    }
    void TearDown() override { List.reset(); }
    // The test's own settings, set before the list is made.
    virtual void ConfigureOptions() {}

    // Adds the download paused and answers its record.
    TDownloadFileData* AddPaused(TAddDownloadParameters& parameters)
    {
        parameters.AddPaused = true;
        List->AddDownload(parameters);
        return List->At(List->Count() - 1);
    }
    // The same for a link into `folder` (made when missing) with that many sections.
    TDownloadFileData* AddPaused(const QString& url, const QString& folder, int sections = 1)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = folder.endsWith('/') ? folder : folder + '/';
        QDir().mkpath(parameters.SaveDir);
        parameters.MaxSections = sections;
        return AddPaused(parameters);
    }
    // What a download from a test server needs: the file keeps its name, HTTP/1.1 as nginx speaks it, no
    // error window to answer and no pause before the next attempt.
    void UseServerDownloadOptions()
    {
        Options.UseAutoRenameFile = false;
        Options.HTTPVer = "HTTP/1.1";
        Options.IShowInfoWhenError = false;
        Options.AttemptPause = 0;
    }

    QTemporaryDir Dir;
    TProgrammOptions Options;
    std::unique_ptr<TDownloadFileList> List;
    TTestProxyList Proxies;
    TServiceScope Services{{.Proxies = &Proxies}};
};

// The same with the list installed as the program-wide one, for tests whose engines reach the list
// through it; the test's ConfigureOptions installs its settings object as the program-wide one too.
class TPublishedListFixture : public TDownloadListFixture {
protected:
    void SetUp() override
    {
        TDownloadListFixture::SetUp();
        SetDownloadFileList(List.get());
    }
    void TearDown() override
    {
        TDownloadListFixture::TearDown();
        SetDownloadFileList(nullptr);
        SetProgrammOptions(nullptr);
    }
};
