// The HTTP settings page against a real nginx on 127.0.0.1: what it stores is what the next download
// sends, and the FTP options it holds reach the settings.
#include <gtest/gtest.h>

#include "OptionsPageDriver.h"
#include "engine/DownloadListFixture.h"
#include "engine/sections/DownloadEngine.h"
#include "peers/NginxPeer.h"

namespace {

// Changes the HTTP page through TOptionsPageDriver and checks the result in the settings store, in
// the options object and, for version and agent, in the access log of a running nginx. The dialog
// and the download engine share the fixture's Options object, so a value accepted with OK applies
// to the next download without a restart. That is why Fetch is called after Run has returned.
// Starting values are put into Options before Run, which fills the page from them.
const int HTTPPage = 4;

// The temporary home comes first among the bases, so the home folder is redirected before the
// other base builds the options.
class TOptionsHTTPPageTest : public TTemporaryHome, public TPublishedListFixture {
protected:
    void ConfigureOptions() override
    {
        Options.UseAutoRenameFile = false;
        // Publishes the same object the dialog edits. With a copy, the downloads would not see
        // what the page stored.
        SetProgrammOptions(&Options);
    }
    // Downloads the file from nginx and answers the access log's line of that request.
    QByteArray Fetch(const Peers::TNginx& nginx, const QString& name)
    {
        TAddDownloadParameters parameters;
        parameters.URL = nginx.Url("file.bin");
        // Each call has a folder of its own, so the second download does not meet the file left by
        // the first.
        parameters.SaveDir = Dir.path() + "/down/" + name + "/";
        QDir().mkpath(parameters.SaveDir);
        // One section keeps the file in a single stream, so the last log line can speak for the
        // whole download.
        parameters.MaxSections = 1;
        TDownloadFileData* record = AddPaused(parameters);
        EXPECT_NE(record, nullptr);
        if (!record)
            return {};
        // The wait looks the record up by this number on each try and does not rely on the pointer
        // staying valid.
        const int id = record->ID;
        record->StartEngine();
        EXPECT_TRUE(TestEnv::WaitUntil(
            [&] {
                TDownloadFileData* shown = List->FindByID(id);
                // The complete state alone is not enough: the engine may still have its completion
                // pending, and the test goes on only after that is over.
                return shown && shown->State == dsComplete &&
                       !(shown->Engine && shown->Engine->IsCompletionPending());
            },
            30000));
        // Trimming drops the final line break. Without it, "a\nb\n" would split into "a", "b" and
        // an empty last part, and the empty part would be returned.
        const QList<QByteArray> lines = nginx.AccessLog().trimmed().split('\n');
        return lines.isEmpty() ? QByteArray() : lines.last();
    }
};

TEST_F(TOptionsHTTPPageTest, TheVersionAndAgentChosenAreWhatTheServerSeesNext)
{
    Peers::TNginx nginx;
    ASSERT_TRUE(nginx.Start(Dir.path() + "/nginx"));
    ASSERT_TRUE(Peers::WritePayloadFile(nginx.Root + "/file.bin", 5000));
    // Starts on the older version, so ticking the box is a real change.
    Options.HTTPVer = "HTTP/1.0";
    TOptionsPageDriver dialog(Options);

    EXPECT_EQ(dialog.Run(
                  HTTPPage,
                  [&] {
                      EXPECT_FALSE(dialog.Box("UseHTTP1_1CheckBox")->isChecked());
                      dialog.SetBox("UseHTTP1_1CheckBox", true);
                      dialog.Choose("UserAgentComboBox", "Opera 9.50");
                  },
                  "OptionsHTTPPage"),
              1);
    EXPECT_EQ(dialog.Stored("HTTPVer"), "HTTP/1.1");
    // The choice is stored as the item's index, not as text: "Opera 9.50" is item 6, and the
    // server receives the string in UserAgents[6].
    EXPECT_EQ(dialog.Stored("UserAgentIndex"), "6");
    const QByteArray first = Fetch(nginx, "first");
    EXPECT_TRUE(first.contains("\"GET /file.bin HTTP/1.1\"")) << first.toStdString();
    EXPECT_TRUE(first.contains(Options.UserAgents[6].toUtf8())) << first.toStdString();

    dialog.Run(HTTPPage, [&] {
        EXPECT_TRUE(dialog.Box("UseHTTP1_1CheckBox")->isChecked()) << "shows what it stored";
        EXPECT_EQ(dialog.List("UserAgentComboBox")->currentIndex(), 6);
        dialog.SetBox("UseHTTP1_1CheckBox", false);
    });
    EXPECT_EQ(dialog.Stored("HTTPVer"), "HTTP/1.0");
    const QByteArray second = Fetch(nginx, "second");
    EXPECT_TRUE(second.contains("\"GET /file.bin HTTP/1.0\"")) << second.toStdString();
}

// The system browser's own agent is offered only where the system has one; an agent index beyond the
// items shows no choice and is kept.
TEST_F(TOptionsHTTPPageTest, TheBrowserOwnAgentIsOfferedOnlyWhenKnown)
{
    TOptionsPageDriver dialog(Options);
    // Without a ninth agent the list has the items 0 to 7, so the stored index 8 selects nothing
    // and the list reports -1. OK must leave the 8 alone and not write the -1 over it.
    Options.UserAgents[8].clear();
    Options.UserAgentIndex = 8;
    dialog.Run(HTTPPage, [&] {
        EXPECT_EQ(dialog.List("UserAgentComboBox")->count(), 8);
        EXPECT_EQ(dialog.List("UserAgentComboBox")->currentIndex(), -1);
    });
    EXPECT_EQ(Options.UserAgentIndex, 8);
    Options.UserAgents[8] = "Agent/1.0";
    dialog.Run(HTTPPage, [&] {
        EXPECT_EQ(dialog.List("UserAgentComboBox")->count(), 9);
        EXPECT_EQ(dialog.List("UserAgentComboBox")->currentIndex(), 8);
    });
    // OK also refreshes the agent text from the index, which now points at an existing item.
    EXPECT_EQ(Options.UserAgent, "Agent/1.0");
}

TEST_F(TOptionsHTTPPageTest, TheBoxesAndTheFTPOptionsAreStored)
{
    // SetBox clicks only when the state differs, so these values start opposite to the ones set
    // below.
    Options.UseCookies = true;
    Options.UseAutoRefferer = true;
    Options.NotUseHTTPCache = true;
    Options.UseFTPPASVMode = true;
    Options.HadAutoSetPasvMode = false;
    Options.FTPSSLType = 0;
    Options.UseAutoFullDownloadFTPFolder = false;
    TOptionsPageDriver dialog(Options);
    dialog.Run(HTTPPage, [&] {
        EXPECT_EQ(dialog.List("FTPoverSSLComboBox")->count(), 4);
        EXPECT_EQ(dialog.List("FTPoverSSLComboBox")->itemText(0), "No TLS");
        for (const char* name : {"UseCookiesCheckBox", "UseReffererCheckBox", "NotUseHttpCacheCheckBox",
                                 "UseFTPPasvModeCheckBox"})
            dialog.SetBox(name, false);
        dialog.SetBox("UseAutoFullDownloadFTPFolderCheckBox", true);
        // The list index is the stored value: item 2 of the four, counted from 0, becomes
        // FTPSSLType 2.
        dialog.List("FTPoverSSLComboBox")->setCurrentIndex(2);
    });
    EXPECT_EQ(dialog.Stored("UseCookies"), "0");
    EXPECT_EQ(dialog.Stored("UseAutoRefferer"), "0");
    EXPECT_EQ(dialog.Stored("NotUseHTTPCache"), "0");
    EXPECT_EQ(dialog.Stored("UseFTPPASVMode"), "0");
    EXPECT_EQ(dialog.Stored("FTPSSLType"), "2");
    EXPECT_EQ(dialog.Stored("UseAutoFullDownloadFTPFolder"), "1");
    EXPECT_TRUE(Options.HadAutoSetPasvMode) << "the user chose the mode";
}

} // namespace
