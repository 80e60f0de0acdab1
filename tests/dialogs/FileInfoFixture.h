/*
 * Builds a complete environment for one add-download window before each test and takes it apart
 * afterwards. SetUp fills the options, publishes them with the language, category list and
 * download list through global setters, opens a service scope over the fake main window, and
 * creates the form last so that it finds everything in place; TearDown goes the other way. Tests
 * open the window with a link, drive its controls by name, and read the outcome from the form, the
 * recorded host calls and the fake's messages.
 */
#pragma once

// The add-download window on a real settings object, category tree, download list and language (the
// program's own text file), with a recording main window; the window's controls are found by objectName.

#include "core/FakeMainWindow.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/ServiceHost.h"
#include "dialogs/download/FileInfoF.h"
#include "dialogs/settings/ProxyList.h"
#include "engine/list/DownloadFileList.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A main window that records what the add-download window asks of it.
class TRecordingFileInfoHost : public IFileInfoFormHost {
public:
    int Shown = 1;
    // Each request is kept as a verb and its argument, so ShowOptionsDialog(3) leaves "options 3"
    // and the order of calls can be checked too.
    QStringList Calls;
    int ShownCategoryID() const override { return Shown; }
    void IgnoreClipboardText(const QString& text) override { Calls.append("ignore " + text); }
    void ShowOptionsDialog(int page) override { Calls.append(QString("options %1").arg(page)); }
    void ShowPortalFileInfo(const QString& url) override { Calls.append("portal " + url); }
    void FindMirrorsOnPortal(int id) override { Calls.append(QString("find %1").arg(id)); }
};

class FileInfoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Root = Dir.path() + "/";
        // The defaults come first, because the lines below and ConfigureOptions replace single
        // values among them.
        Options.SetDefaults(false);
        Options.DefaultSaveFolder = Root + "down/";
        Options.IShowAddDialog = true;
        Options.IShowProgressWindowOnBegin = false;
        Options.UseSubFolderType = 0;
        Options.IAskWhenForceFolder = true;
        Options.UseAutoGetSize = false;
        Options.UseIEProxySettings = false;
        Options.UseProxyLocalAddressBypass = false;
        // Runs after the fixture's own values and before the options are published, so an override
        // wins and the objects built below already see it.
        ConfigureOptions();
        SetProgrammOptions(&Options);
        Language.LoadText(
            QString::fromUtf8(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/kelvane.dat.txt")));
        SetLanguage(&Language);
        Nodes = std::make_unique<TMyNodeList>(Root + "nodelist.xml", Options.DefaultSaveFolder, Root);
        SetMyNodeList(Nodes.get());
        List = std::make_unique<TDownloadFileList>(&Options);
        SetDownloadFileList(List.get());
        Proxies = std::make_unique<TProxyList>(Root + "plsh.dat");
        Fake.Temp = Root + "temp/";
        Fake.Program = Root;
        QDir().mkpath(Fake.Temp);
        // The scope is given plain addresses, so Fake and Proxies have to outlive it.
        Services =
            std::make_unique<TServiceScope>(TServiceHost{.MainWindow = &Fake, .Proxies = Proxies.get()});
        // The clipboard belongs to the whole application, so text left by an earlier test could
        // otherwise reach the new form.
        QApplication::clipboard()->clear();
        Form = std::make_unique<TFileInfoForm>(nullptr, &Host);
    }
    void TearDown() override
    {
        // The form goes first, while the services and lists it was built on still exist. The
        // global pointers are cleared before their objects are destroyed.
        Form.reset();
        Services.reset();
        SetDownloadFileList(nullptr);
        List.reset();
        SetMyNodeList(nullptr);
        SetLanguage(nullptr);
        SetProgrammOptions(nullptr);
    }
    virtual void ConfigureOptions() {}

    // A name that fits no child of type W records a failure with that name and yields null, so
    // pass an existing name with its matching type.
    template <typename W> W* Find(const char* name) const
    {
        W* widget = Form->findChild<W*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void Click(const char* name) { Find<QAbstractButton>(name)->click(); }
    // A real press and release of the left button in the middle of the widget.
    static void ClickWidget(QWidget* widget)
    {
        const QPointF at = QRectF(widget->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Qt reports the buttons held after the event: the left one for the press, none for
            // the release.
            QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }
    QString Text(const char* comboName) const { return Find<QComboBox>(comboName)->currentText(); }
    void SetText(const char* comboName, const QString& text)
    {
        // setEditText works on the edit line, so the combo box has to be editable.
        Find<QComboBox>(comboName)->setEditText(text);
    }

    // Opens the window for a new link without blocking.
    void OpenNew(const QString& url, TDownloadInfoRequest request = {})
    {
        // The URL and the non-modal flag replace whatever the caller passed; the other request
        // fields are kept.
        request.URL = url;
        request.NonModal = true;
        Form->ShowDownloadInfo(request);
    }
    // The message texts shown so far, in order.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TFakeMessage& m : Fake.Messages)
            texts.append(m.Text);
        return texts;
    }
    QString T(int section, int id) const { return Language.GetText(section, id); }
    // Saves a picture of the window for review (not compared).
    void Screenshot(const QString& name, QWidget* window = nullptr)
    {
        const QString folder = QString::fromLocal8Bit(qgetenv("KV_BINARY_DIR")) + "/screenshots/";
        QDir().mkpath(folder);
        (window ? window : Form.get())->grab().save(folder + name + ".png");
    }

    // Members are destroyed from the last to the first, so the temporary folder goes after the
    // objects that were given paths inside it.
    QTemporaryDir Dir;
    QString Root;
    TProgrammOptions Options;
    TLanguage Language;
    std::unique_ptr<TMyNodeList> Nodes;
    std::unique_ptr<TDownloadFileList> List;
    std::unique_ptr<TProxyList> Proxies;
    TFakeMainWindow Fake;
    TRecordingFileInfoHost Host;
    std::unique_ptr<TServiceScope> Services;
    std::unique_ptr<TFileInfoForm> Form;
};
