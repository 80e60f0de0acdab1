#pragma once

// The real main window on a temporary home with the real link-list windows (the caught-links window, the
// batch's add-download window, the batch-URL window), the options the link-list tests rest on, and either
// fake engines or the built-in ones.
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "core/ConnectionTypes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/download/LinkListWindowsHost.h"
#include "engine/DownloadListFakes.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/MainF.h"
#include "mainwindow/intake/MainFLinkLists.h"
#include "support/ProgramForm.h"
#include "support/TestEnv.h"

class TLinkListWindowsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        TestEnv::UseHome(Home.path());
    }
    // Starts the main window with the command line `arguments`; the links it adds go to Home/down/, the
    // first one's window is shown and only ".zip" links are marked.
    void StartProgram(bool fakeEngines, const QStringList& arguments = {})
    {
        TServiceHost host;
        host.ConnectionTypeChooser = &KeepDefault;
        if (fakeEngines)
            host.EngineFactory = &Factory;
        Services = std::make_unique<TServiceScope>(host);
        TMainFormParameters parameters;
        parameters.ProgramFolder = qEnvironmentVariable("KV_BINARY_DIR");
        parameters.StartTimer = false;
        parameters.Arguments = arguments;
        Form.Start(parameters);
        Form->LinkLists()->Windows = &Windows;
        TProgrammOptions& options = *Form->Options();
        options.DefaultSaveFolder = Home.path() + "/down/";
        options.IShowAddDialog = true;
        options.IShowProgressWindowOnBegin = false;
        options.UseSubFolderType = 0;
        options.UseAutoGetSize = false;
        options.UseFilterMode = 1;
        options.DownloadExtensions = "ZIP";
    }
    void TearDown() override
    {
        Form.reset();
        Services.reset();
    }

    QStringList URLs() const
    {
        QStringList urls;
        for (const auto& record : Form->DownloadList()->Records())
            urls << record->URL;
        return urls;
    }

    QTemporaryDir Home;
    TFakeEngineFactory Factory;
    TNoWindowConnectionTypeChooser KeepDefault;
    TLinkListWindowsHost Windows;
    std::unique_ptr<TServiceScope> Services;
    TProgramForm Form;
};
