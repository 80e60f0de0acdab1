// The Netscape-API plug-in loaded and driven as a browser does, handing its stream's URL to a
// recording program file.
#include "AddinFixture.h"
#include "platform/HandOffSystem.h"
#include "platform/NetscapePluginApi.h"

#include <QImage>
#include <QWidget>

#include "mainwindow/ModalAnswers.h"

using namespace AddinTest;

namespace {

// The browser's side of the plug-in interface.
struct TFakeNetscape {
    static inline QStringList Pages;
    static inline QList<void*> Allocated;
    static inline bool OutOfMemory = false;

    static NPError GetURL(NPP, const char* url, const char* target)
    {
        Pages << QString::fromUtf8(url) + " " + target;
        return NPERR_NO_ERROR;
    }
    static void* MemAlloc(uint32_t size)
    {
        if (OutOfMemory)
            return nullptr;
        void* memory = malloc(size);
        Allocated << memory;
        return memory;
    }
    static void MemFree(void* memory)
    {
        Allocated.removeOne(memory);
        free(memory);
    }
};

class NPKVTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Library.setFileName(ModulePath("NPKV"));
        ASSERT_TRUE(Library.load()) << Library.errorString().toStdString();
        GetEntryPoints = reinterpret_cast<NP_GetEntryPointsFunc>(Library.resolve("NP_GetEntryPoints"));
        Initialize = reinterpret_cast<NP_InitializeFunc>(Library.resolve("NP_Initialize"));
        Shutdown = reinterpret_cast<NP_ShutdownFunc>(Library.resolve("NP_Shutdown"));
        ASSERT_TRUE(GetEntryPoints && Initialize && Shutdown);
        ASSERT_EQ(GetEntryPoints(&Plugin), NPERR_NO_ERROR);
        Browser.version = 0x0009;
        Browser.geturl = TFakeNetscape::GetURL;
        Browser.memalloc = TFakeNetscape::MemAlloc;
        Browser.memfree = TFakeNetscape::MemFree;
        ASSERT_EQ(Initialize(&Browser), NPERR_NO_ERROR);
        Program = RecordingProgram(QDir::tempPath());
        Store().WriteSettings({{"ExeFile", Program},
                               {"ApplicationHandle", "0"},
                               {"InstallPath", "/opt/kelvane"},
                               {"PrevOperaURL", ""}},
                              true);
        TFakeNetscape::Pages.clear();
    }
    void TearDown() override { Shutdown(); }

    // Opens a page full-page with a stream of `url`; answers the browser's pages asked for meanwhile.
    QStringList Offer(NPP_t& instance, const QString& url)
    {
        TFakeNetscape::Pages.clear();
        const QByteArray bytes = url.toUtf8();
        NPStream stream{};
        stream.url = bytes.constData();
        uint16_t type = 0;
        EXPECT_EQ(Plugin.newstream(&instance, nullptr, &stream, 0, &type), NPERR_NO_ERROR);
        EXPECT_EQ(Plugin.writeready(&instance, &stream), 0x0FFFFFFF);
        char data[4] = {};
        EXPECT_EQ(Plugin.write(&instance, &stream, 0, 4, data), -1) << "no data is ever taken";
        EXPECT_EQ(Plugin.destroystream(&instance, &stream, 0), NPERR_NO_ERROR);
        return TFakeNetscape::Pages;
    }

    QLibrary Library;
    NP_GetEntryPointsFunc GetEntryPoints = nullptr;
    NP_InitializeFunc Initialize = nullptr;
    NP_ShutdownFunc Shutdown = nullptr;
    NPPluginFuncs Plugin{};
    NPNetscapeFuncs Browser{};
    QString Program;
};

} // namespace

TEST_F(NPKVTest, EntryPointsAnswerAsTheInterfaceAsks)
{
    EXPECT_EQ(GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    EXPECT_EQ(Plugin.version, 9);
    EXPECT_TRUE(Plugin.urlnotify) << "a browser of minor version 9 gets the URL notice";
    EXPECT_EQ(Plugin.event, nullptr);
    EXPECT_EQ(Initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    NPNetscapeFuncs newer = Browser;
    newer.version = 0x0100;
    EXPECT_EQ(Initialize(&newer), NPERR_INCOMPATIBLE_VERSION_ERROR);
    EXPECT_EQ(Initialize(&Browser), NPERR_NO_ERROR);

    EXPECT_EQ(Plugin.newp(nullptr, nullptr, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    NPP_t instance{};
    TFakeNetscape::OutOfMemory = true;
    EXPECT_EQ(Plugin.newp(nullptr, &instance, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_OUT_OF_MEMORY_ERROR);
    TFakeNetscape::OutOfMemory = false;
    ASSERT_EQ(Plugin.newp(nullptr, &instance, NP_FULL, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(TFakeNetscape::Allocated.size(), 1);
    QWidget window;
    NPWindow npWindow{&window, 0, 0, 100, 100};
    EXPECT_EQ(Plugin.setwindow(&instance, &npWindow), NPERR_NO_ERROR);
    EXPECT_EQ(Plugin.setwindow(&instance, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(Plugin.setwindow(nullptr, &npWindow), NPERR_INVALID_INSTANCE_ERROR);
    NPPrint print{};
    print.mode = NP_FULL;
    print.fullPrint.pluginPrinted = 1;
    Plugin.print(&instance, &print);
    EXPECT_EQ(print.fullPrint.pluginPrinted, 0);
    EXPECT_EQ(Plugin.destroystream(nullptr, nullptr, 0), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(Plugin.destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(Plugin.destroy(&instance, nullptr), NPERR_NO_ERROR);
    EXPECT_TRUE(TFakeNetscape::Allocated.isEmpty()) << "the instance data goes back to the browser";
}

TEST_F(NPKVTest, TheStreamsURLIsHandedOverOnceAndThePageSentBack)
{
    SetForegroundLockTimeout(7000);
    NPP_t instance{};
    ASSERT_EQ(Plugin.newp(nullptr, &instance, NP_FULL, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    const QString url = "http://localhost:9/setup.exe";
    EXPECT_EQ(Offer(instance, url), QStringList{"file:///opt/kelvane/goback.htm _self"});
    EXPECT_EQ(RecordedArguments(Program), QStringList{url}) << "the bare URL is the whole command line";
    EXPECT_EQ(ForegroundLockTimeout(), 7000u);

    EXPECT_TRUE(Offer(instance, url).isEmpty()) << "a repeat: nothing sent, the page stays";
    TestEnv::Spin(300);
    EXPECT_FALSE(QFile::exists(Program + ".args"));
    EXPECT_EQ(Offer(instance, url), QStringList{"file:///opt/kelvane/goback.htm _self"})
        << "a third time counts";
    RecordedArguments(Program);

    Store().WriteSetting("ExeFile", "", true);
    EXPECT_EQ(Offer(instance, "http://localhost:9/other.zip"),
              QStringList{"http://www.kelvane.example/ _self"})
        << "no program: the home page in the frame";
    EXPECT_EQ(Plugin.destroy(&instance, nullptr), NPERR_NO_ERROR);
}

TEST_F(NPKVTest, ThePluginsPageSaysWhatBecameOfTheDownloadInTheBrowsersWindow)
{
    NPP_t instance{};
    ASSERT_EQ(Plugin.newp(nullptr, &instance, NP_FULL, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    QWidget page, other;
    page.resize(560, 60);
    other.resize(560, 60);
    NPWindow window{&page, 0, 0, 560, 60};
    ASSERT_EQ(Plugin.setwindow(&instance, &window), NPERR_NO_ERROR);
    EXPECT_EQ(page.property("instance->pdata").value<void*>(), instance.pdata);
    // Rows of the picture that hold text to the right of the icon.
    const auto textRows = [](QWidget& widget) {
        const QImage image = widget.grab().toImage();
        QList<int> rows;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 45; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Qt::white) {
                    rows << y;
                    break;
                }
        return rows;
    };
    QList<int> rows = textRows(page);
    EXPECT_EQ(page.grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    EXPECT_TRUE(rows.contains(10) && rows.contains(35)) << "two lines while the link is on its way";

    Offer(instance, "http://localhost:9/shown.exe");
    page.grab().save(ScreenshotPath("NPKVPage"));
    EXPECT_TRUE(textRows(page).contains(35)) << "handed over: the hint to go back";
    Offer(instance, "http://localhost:9/shown.exe");
    rows = textRows(page);
    EXPECT_TRUE(rows.contains(10)) << "a repeat keeps the first line";
    EXPECT_FALSE(rows.contains(35)) << "and only that";
    RecordedArguments(Program);

    // A new window takes the page over; the old one draws itself again.
    window.window = &other;
    ASSERT_EQ(Plugin.setwindow(&instance, &window), NPERR_NO_ERROR);
    EXPECT_FALSE(page.property("instance->pdata").isValid());
    EXPECT_NE(page.grab().toImage().pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(other.property("instance->pdata").value<void*>(), instance.pdata);
    ASSERT_EQ(Plugin.destroy(&instance, nullptr), NPERR_NO_ERROR);
    EXPECT_FALSE(other.property("instance->pdata").isValid()) << "destroy gives the window back";
}
