// A download from nginx finishes and the scanner chosen on the antivirus page runs on it: a stand-in
// named as the system's scanner, which writes down the arguments it was started with.
#include <QFile>

#include "core/ProgrammOptions.h"
#include "dialogs/settings/AntivirusPage.h"
#include "mainwindow/NginxDownloadFixture.h"

namespace {

class AntivirusDownloadTest : public TNginxDownloadFixture {
protected:
    void SetUp() override
    {
        RecordShell = false;
        TNginxDownloadFixture::SetUp();
        StartNginx();
    }
    // A scanner stand-in of that name: one argument a line into `arguments`.
    QString StandIn(const QString& name)
    {
        QDir().mkpath(Home.path() + "/bin");
        const QString path = Home.path() + "/bin/" + name;
        EXPECT_TRUE(TestEnv::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args\"\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

TEST_F(AntivirusDownloadTest, TheSystemsScannersGetTheFinishedFileWithTheirParameters)
{
    Start();
    TProgrammOptions& options = *Form->Options();
    options.UseAntivirusCheckingWhenDownload = true;
    const struct {
        const char* Scanner;
        const char* File;
        QByteArray Arguments;
    } cases[] = {{"clamscan", "first.bin", "--no-summary\n--infected\n"},
                 {"clamdscan", "second.bin", "--fdpass\n--no-summary\n--infected\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scanner);
        options.AntivirusFileName = StandIn(c.Scanner);
        options.AntivirusFileNameParameters = KnownScannerParameters(options.AntivirusFileName);
        ASSERT_GE(Download(c.File, 200000), 0);
        const QString record = options.AntivirusFileName + ".args";
        ASSERT_TRUE(WaitFor([&] { return TestEnv::ReadFile(record).endsWith(".bin\n"); }, 10000));
        EXPECT_EQ(TestEnv::ReadFile(record), c.Arguments + (FilesFolder() + c.File).toUtf8() + "\n");
    }
}

} // namespace
