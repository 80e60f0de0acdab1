#include "engine/list/StartDownload.h"
#include "DownloadListFixture.h"

#include "core/LogList.h"
#include "core/ProgrammOptions.h"
#include "core/URL.h"
#include "core/XMLFunc.h"
#include "engine/ftp/DownloadFTPFile.h"
#include "engine/http/DownloadHTTPFile.h"
#include "engine/list/DownloadFileData.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/DownloadEngine.h"
#include "support/DownloadFileTestAccess.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(TestProxyBypass, MasksAnchoredAtTheStart)
{
    const QString defaults = "<local> 10.0.0.* 192.168.*.*";
    struct TCase {
        const char* Host;
        bool UseProxy;
    };
    const TCase cases[] = {
        {"10.1.2.3:80", true},     // "10.0.0.*" needs "10.0.0."
        {"10.0.0.7:80", false},    //
        {"192.168.7.1:80", false}, //
        {"intranet:80", false},    // no dot: <local>
        {"www.example.org:80", true}, {"WWW.EXAMPLE.ORG:80", true},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TestProxyBypass(c.Host, defaults), c.UseProxy) << c.Host;
    EXPECT_FALSE(TestProxyBypass("Proxy.Local:3128", "proxy.local:3128"));
    EXPECT_TRUE(TestProxyBypass("a.b:1", "(unclosed"));
}

class StartDownloadTest : public TDownloadListFixture {
protected:
    void SetUp() override
    {
        TDownloadListFixture::SetUp();
        TProxySettings http;
        http.SetValues("127.0.0.1", 3128, "", "", 0, ptHTTP, 1, 0);
        Proxies.Entries[1] = http;
        TProxySettings socks;
        socks.SetValues("127.0.0.1", 1080, "", "", 0, ptSocks5, 0, 0);
        Proxies.Entries[2] = socks;
    }
    void ConfigureOptions() override { Options.UseIEProxySettings = false; }
    TDownloadFileData* Add(const QString& url)
    {
        TAddDownloadParameters parameters;
        parameters.URL = url;
        parameters.SaveDir = Dir.path() + '/';
        return AddPaused(parameters);
    }
    // Starts the record and stops its engine again at once; answers the proxy host chosen ("" direct).
    QString ChosenProxy(TDownloadFileData* record)
    {
        record->StartEngine();
        const QString host =
            record->Attached().RunProxy
                ? record->Attached().RunProxy->Host + ':' + QString::number(record->Attached().RunProxy->Port)
                : "";
        if (record->Engine)
            record->Engine->Pause(false);
        return host;
    }
};

TEST_F(StartDownloadTest, ProxyChoiceAndBypass)
{
    Options.UseHTTPProxy = true;
    Options.HTTPProxyServerID = 1;
    Options.UseProxyLocalAddressBypass = true;
    Options.ProxyBypassAddresses = "<local> 10.0.0.* 192.168.*.*";
    struct TCase {
        const char* URL;
        int ProxyID;
        const char* Expected;
    };
    const TCase cases[] = {
        {"http://10.1.2.3/a.zip", 0, "127.0.0.1:3128"},
        {"http://192.168.7.1/a.zip", 0, ""},
        {"http://intranet/a.zip", 0, ""},
        {"http://127.0.0.1:3128/a.zip", 0, ""},             // addressed to the proxy itself
        {"https://192.168.0.5/a.zip", 0, "127.0.0.1:3128"}, // the bypass covers only http
        {"http://10.1.2.3/b.zip", -1, ""},                  // the download's own "direct"
        {"http://10.1.2.3/c.zip", 2, "127.0.0.1:1080"},     // the download's own proxy
        {"http://192.168.7.1/e.zip", 2, ""},                // ... bypassed for a local address too
        {"http://10.1.2.3/d.zip", 9, "127.0.0.1:3128"},     // an unknown ID falls back to the settings
    };
    for (const TCase& c : cases) {
        TDownloadFileData* record = Add(c.URL);
        record->ProxyID = c.ProxyID;
        EXPECT_EQ(ChosenProxy(record), c.Expected) << c.URL;
        EXPECT_NE(dynamic_cast<TDownloadHTTPFile*>(record->Engine.get()), nullptr);
    }
}

TEST_F(StartDownloadTest, FtpEngineUnlessAPlainHttpProxyFetchesIt)
{
    TDownloadFileData* viaHttp = Add("ftp://127.0.0.1/pub/a.zip");
    viaHttp->ProxyID = 1;
    viaHttp->StartEngine();
    EXPECT_NE(dynamic_cast<TDownloadHTTPFile*>(viaHttp->Engine.get()), nullptr);
    ASSERT_TRUE(viaHttp->Attached().RunProxy);
    EXPECT_EQ(viaHttp->Attached().RunProxy->Port, 3128);
    viaHttp->Engine->Pause(false);

    TDownloadFileData* viaSocks = Add("ftp://127.0.0.1/pub/b.zip");
    viaSocks->ProxyID = 2;
    viaSocks->StartEngine();
    EXPECT_NE(dynamic_cast<TDownloadFTPFile*>(viaSocks->Engine.get()), nullptr);
    viaSocks->Engine->Pause(false);

    // The same record through a SOCKS proxy now: its HTTP engine is given up for the FTP engine.
    viaHttp->ProxyID = 2;
    viaHttp->StartEngine();
    EXPECT_NE(dynamic_cast<TDownloadFTPFile*>(viaHttp->Engine.get()), nullptr);
    viaHttp->Engine->Pause(false);
}

// A link no engine can take never starts: it ends in the error state at once, saying why.
TEST_F(StartDownloadTest, UnusableLinkEndsInErrorAtOnce)
{
    struct TNoEngines : IDownloadEngineFactory {
        std::unique_ptr<IDownloadEngine> CreateEngine(TDownloadFileData&) override { return nullptr; }
    } noEngines;
    struct TCase {
        const char* URL;
        bool WithEngines;
        const char* Reason;
    };
    const TCase cases[] = {
        {"notaurl", true, "Not a valid link: notaurl"},
        {"http://", true, "Not a valid link"},
        {"http://u:secret@127.0.0.1:9/a.zip", false,
         "No download engine for this link: http://127.0.0.1:9/a.zip"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.URL);
        std::optional<TServiceScope> scope;
        if (!c.WithEngines)
            scope.emplace(TServiceHost{.EngineFactory = &noEngines});
        TDownloadFileData* record = Add(c.URL);
        record->SetURL(c.URL);
        record->StartEngine();
        EXPECT_EQ(record->State, dsError);
        EXPECT_EQ(record->Engine, nullptr);
        ASSERT_GT(record->Log->Count(), 0);
        const TLogItem& last = record->Log->Item(record->Log->Count() - 1);
        EXPECT_EQ(last.Kind, lkError);
        EXPECT_TRUE(last.Text.startsWith(c.Reason)) << last.Text.toStdString();
        EXPECT_FALSE(last.Text.contains("secret"));
    }
}

// The record keeps no parsed link: each start parses its link again, and the engine must still get the
// login (from inside the link or the record's own), the folder link's "noname.htm" and the link as the
// list file keeps it, also after the list was saved and loaded.
TEST_F(StartDownloadTest, EngineGetsTheLinkWithTheRecordsLogin)
{
    struct TCase {
        const char* Given;
        const char* User; // the record's own login, set after it was added
        const char* URL;
        const char* FileName;
        const char* ExpectedUser;
        const char* ExpectedPassword;
    };
    const TCase cases[] = {
        {"http://joe:pw@127.0.0.1:9/dir/", "", "http://127.0.0.1:9/dir/", "noname.htm", "joe", "pw"},
        {"ftp://127.0.0.1:9/pub/f.bin", "ann", "ftp://127.0.0.1:9/pub/f.bin", "f.bin", "ann", "ann-secret"},
        {"https://127.0.0.1:9/x.zip?v=1", "", "https://127.0.0.1:9/x.zip?v=1", "x.zip", "", ""},
    };
    for (const TCase& c : cases) {
        TDownloadFileData* record = Add(c.Given);
        if (*c.User)
            record->SetLogin(c.User, QString(c.User) + "-secret", false);
        record->Pause();
    }
    const QString file = Dir.path() + "/list.xml";
    ASSERT_TRUE(List->Save(file));
    TDownloadFileList loaded(&Options);
    loaded.Load(file);
    ASSERT_EQ(loaded.Count(), int(std::size(cases)));
    for (TDownloadFileList* list : {List.get(), &loaded}) {
        for (int n = 0; n < int(std::size(cases)); ++n) {
            const TCase& c = cases[n];
            SCOPED_TRACE(QString("%1 %2").arg(list == &loaded ? "loaded" : "added", c.Given).toStdString());
            TDownloadFileData* record = list->At(n);
            record->StartEngine();
            auto* engine = dynamic_cast<TDownloadFile*>(record->Engine.get());
            ASSERT_NE(engine, nullptr);
            const TURL* url = TDownloadFileTestAccess::URL(*engine);
            ASSERT_NE(url, nullptr);
            EXPECT_TRUE(url->Valid);
            EXPECT_EQ(url->URL, c.URL);
            EXPECT_EQ(url->FileName, c.FileName);
            EXPECT_EQ(url->User, c.ExpectedUser);
            EXPECT_EQ(url->Password, c.ExpectedPassword);
            EXPECT_EQ(url->UseLogin, *c.ExpectedUser != 0);
            EXPECT_EQ(record->GetDisplayName(), c.FileName);
            engine->Pause(false);
        }
    }
}

TEST_F(StartDownloadTest, LostPartFileStartsWithAFreshTarget)
{
    TDownloadFileData* record = Add("http://127.0.0.1:9/file.bin");
    record->TargetPath = Dir.path() + "/old-name.bin";
    record->StartEngine();
    EXPECT_TRUE(record->TargetPath.isEmpty());
    auto* engine = dynamic_cast<TDownloadHTTPFile*>(record->Engine.get());
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->PartFilePath(), Dir.path() + "/file.bin.KVF");
    engine->Pause(false);
}

} // namespace
