#pragma once

// What the add-in tests share: the browser played by the test (a window with its connection point, and
// a recording of what the add-ins ask of it), the modules loaded and registered as the set-up does, a
// recording stand-in for the program file, and the real program downloading from a real nginx.
#include <QDir>
#include <QDirIterator>
#include <QLibrary>
#include <QProcess>
#include <future>
#include <gtest/gtest.h>

#include "core/Reg3rk.h"
#include "peers/NginxPeer.h"
#include "platform/BrowserHost.h"
#include "platform/WindowMessages.h"
#include "support/TestEnv.h"

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace AddinTest {

inline T3RKRegistry& Store()
{
    static T3RKRegistry store("Kelvane");
    return store;
}

inline QString ModulePath(const QString& name)
{
    return qEnvironmentVariable("KV_BINARY_DIR") + "/" + name + ".so";
}

// Calls one of the module's registration entry points.
inline HRESULT CallModule(const QString& name, const char* entry)
{
    QLibrary library(ModulePath(name));
    const auto function = reinterpret_cast<TDllRegisterServer>(library.resolve(entry));
    return function ? function() : E_FAIL;
}

// A browser window: the add-ins advise its events, stop it, navigate it, read its address and quit it.
class TFakeBrowser : public TComObject<IWebBrowser2, IConnectionPointContainer, IConnectionPoint> {
public:
    QString Location;
    QStringList Calls;
    ComPtr<IDispatch> Sink;

    // Fires BeforeNavigate2; answers the Cancel flag the sink left.
    bool Navigate2Event(const QString& url, const QByteArray& post = {})
    {
        TDispParams params{{QVariant(), url, 0, QString(), post, QString(), false}};
        if (Sink)
            Sink->Invoke(DWebBrowserEvents2::DISPID_BEFORENAVIGATE2, params, nullptr);
        return params.Args[DWebBrowserEvents2::BeforeNavigateCancel].toBool();
    }
    void Fire(qint32 dispId, std::vector<QVariant> args = {})
    {
        TDispParams params{std::move(args)};
        if (Sink)
            Sink->Invoke(dispId, params, nullptr);
    }

    HRESULT Advise(IUnknown* sink, quint32* cookie) override
    {
        if (FAILED(sink->QueryInterface(IDispatch::IID, Sink.PutVoid())))
            return E_NOINTERFACE;
        *cookie = 7;
        return S_OK;
    }
    HRESULT Unadvise(quint32 cookie) override
    {
        Calls << "Unadvise " + QString::number(cookie);
        Sink.Reset();
        return S_OK;
    }
    HRESULT FindConnectionPoint(const TIID& iid, IConnectionPoint** point) override
    {
        if (iid != DWebBrowserEvents2::IID)
            return E_NOINTERFACE;
        AddRef();
        *point = this;
        return S_OK;
    }
    HRESULT Stop() override { return Record("Stop"); }
    HRESULT Navigate(const QString& url) override { return Record("Navigate " + url); }
    HRESULT Navigate2(const QString& url) override { return Record("Navigate2 " + url); }
    HRESULT get_LocationURL(QString* url) override
    {
        *url = Location;
        return S_OK;
    }
    HRESULT Quit() override { return Record("Quit"); }
    HRESULT get_Document(IDispatch** document) override
    {
        *document = nullptr;
        return E_NOTIMPL;
    }
    HRESULT put_StatusText(const QString& text) override { return Record("StatusText " + text); }
    HRESULT put_Visible(bool visible) override { return Record(visible ? "Visible" : "Hidden"); }
    HRESULT ShowBrowserBar(const TIID& clsid, bool show) override
    {
        return Record("ShowBrowserBar " + GuidText(clsid) + (show ? " on" : " off"));
    }
    HRESULT GetTypeInfoCount(quint32* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(quint32, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const QString&, qint32*) override { return E_NOTIMPL; }
    HRESULT Invoke(qint32, TDispParams&, QVariant*) override { return E_NOTIMPL; }

private:
    HRESULT Record(const QString& call)
    {
        Calls << call;
        return S_OK;
    }
};

// A program file that only writes its arguments, one a line, into a file beside it.
inline QString RecordingProgram(const QString& folder)
{
    const QString path = folder + "/recording-program";
    TestEnv::WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

inline QStringList RecordedArguments(const QString& program)
{
    QStringList lines;
    TestEnv::WaitUntil([&] { return QFile::exists(program + ".args"); }, 10000);
    TestEnv::Spin(100);
    lines = QString::fromUtf8(TestEnv::ReadFile(program + ".args")).split('\n', Qt::SkipEmptyParts);
    QFile::remove(program + ".args");
    return lines;
}

// The running program and the web server it downloads from. Links are added without the add-download
// window, so that they start at once.
class TProgramFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Web = new Peers::TNginx;
        const QString dir = QDir::tempPath() + "/nginx";
        ASSERT_TRUE(Web->Start(dir, "access_log " + dir.toUtf8() + "/links.log kvlinks;", nullptr,
                               "log_format kvlinks '$uri|$http_referer|$http_cookie';"
                               // Served as the web serves them, so that a browser downloads archives.
                               " types { text/html html; text/plain txt; application/zip zip; }"));
        Program = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_LOGGING_RULES", "kelvane.intake.debug=true;kelvane.caughtlinks.debug=true");
        Program->setProcessEnvironment(environment);
        Program->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(Program, &QProcess::readyRead, [] { Log += Program->readAll(); });
        Program->start(qEnvironmentVariable("KV_BINARY_DIR") + "/kelvane", {});
        ASSERT_TRUE(TestEnv::WaitUntil(
            [] {
                const QString handle = Store().ReadSetting("ApplicationHandle", true);
                return !handle.isEmpty() && handle != "0" && !Store().ReadSetting("ExeFile", true).isEmpty();
            },
            30000));
        // The first run writes its defaults: these go in afterwards.
        Store().WriteSettings({{"IShowAddDialog", "0"}, {"OpenCanceledURLsInBrowser", "0"}});
        ReloadSettings();
    }
    static void TearDownTestSuite()
    {
        if (Program->state() != QProcess::NotRunning) {
            Program->kill();
            Program->waitForFinished(10000);
        }
        delete Program;
        delete Web;
    }
    void SetUp() override { ASSERT_EQ(Program->state(), QProcess::Running) << Log.toStdString(); }

    // Tells the running program that its settings changed.
    static void ReloadSettings()
    {
        const TWindowHandle main = Store().ReadSetting("ApplicationHandle", true).toULongLong();
        SendMessage(main, RegisterWindowMessage("IE3RKNotify"), 100, 0, 10000);
    }

    // A file of the web server, and where the program saved it once done (empty until then).
    static QString Serve(const QString& name, const QByteArray& data)
    {
        TestEnv::WriteFile(Web->Root + "/" + name, data);
        return Web->Url(name);
    }
    // `elsewhere`: a folder whose copies are not the program's (a browser's downloads).
    static QString Downloaded(const QString& name, const QByteArray& data, const QString& elsewhere = {})
    {
        QString found;
        TestEnv::WaitUntil(
            [&] {
                QDirIterator files(QDir::homePath(), {name}, QDir::Files, QDirIterator::Subdirectories);
                while (files.hasNext()) {
                    const QString path = files.next();
                    if (!path.startsWith(Web->Root) && (elsewhere.isEmpty() || !path.startsWith(elsewhere)) &&
                        TestEnv::ReadFile(path) == data)
                        found = path;
                }
                return !found.isEmpty();
            },
            30000);
        return found;
    }
    // The requests the server saw: path, referer and cookies.
    static QStringList Requests()
    {
        return QString::fromUtf8(TestEnv::ReadFile(Web->Dir + "/links.log")).split('\n', Qt::SkipEmptyParts);
    }

    static inline Peers::TNginx* Web = nullptr;
    static inline QProcess* Program = nullptr;
    static inline QByteArray Log;
};

} // namespace AddinTest
