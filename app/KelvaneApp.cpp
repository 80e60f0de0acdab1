#include "app/KelvaneApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/ConnectionTypes.h"
#include "core/ExtFunc.h"
#include "core/HistoryFileList.h"
#include "core/Language.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/RefererList.h"
#include "core/Reg3rk.h"
#include "core/Scrambler.h"
#include "core/SitePasswordList.h"
#include "core/URLsList.h"
#include "dialogs/settings/ProxyList.h"
#include "engine/list/DownloadFileList.h"
#include "engine/sections/PartFile.h"
#include "mainwindow/intake/RunningInstance.h"
#include "platform/NamedMutex.h"

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Creates the folder with its parents; the program's own folders are the user's alone.
void MakeOwnerFolder(const QString& folder)
{
    QDir().mkpath(folder);
    QFile::setPermissions(folder, OwnerOnly);
}

void DeleteFilesIn(const QString& folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        QFile::remove(file.absoluteFilePath());
}

// Moves the file when it lies in `from` and not yet in `to`; answers false only when a move failed.
bool MoveIfAbsent(const QString& from, const QString& to)
{
    if (!QFile::exists(from) || QFile::exists(to))
        return true;
    return QFile::rename(from, to) || (QFile::copy(from, to) && QFile::remove(from));
}

} // namespace

TKelvaneApp::TKelvaneApp(const TMainFormParameters& parameters) : Parameters(parameters)
{
    Shared.Folders.Program =
        IncludeBackslash(Parameters.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : Parameters.ProgramFolder);
}

TKelvaneApp::~TKelvaneApp()
{
    ShutDown();
}

void TKelvaneApp::CreateServices()
{
    if (SettingsStore)
        return;
    CreateSettings();
    ComputeFolders();
    GlobalLock = std::make_unique<QRecursiveMutex>();
    MoveOlderFiles();
    OptionsObject = std::make_unique<TProgrammOptions>();
    Publish();
    OptionsObject->LoadOptions();
    CreateHistoryAndTree();
    CreateDownloadList();
    MakeOwnerFolder(Shared.Folders.Data + "lists/");
    MakeOwnerFolder(Shared.Folders.Data + "logs/");
    CreateSiteManager();
    Referers = std::make_unique<TRefererList>(Shared.Folders.Program + "referers.txt");
    CreateLanguage();
    // The user's proxies, for the downloads, the site manager and the settings dialog that edits them;
    // there from before the list's start-up pass resumes any download.
    ProxyList = std::make_unique<TProxyList>(Shared.Folders.Data + QStringLiteral("plsh.dat"));
    Host.Proxies = ProxyList.get();
    Publish();
}

TMainForm& TKelvaneApp::CreateMainForm()
{
    if (Form)
        return *Form;
    // The window is there before the settings load: the settings ask it for the program folder and may
    // ask the user for the connection type.
    Form = std::make_unique<TMainForm>(*this, Parameters);
    Host.MainWindow = Form.get();
    Host.EngineMainWindow = Form.get();
    Host.Completion = Form.get();
    Host.HTTPEngine = Form.get();
    Host.FTPFolder = Form.get();
    if (Parameters.Unattended)
        Host.ConnectionTypeChooser = &KeepDefaultType;
    Publish();
    CreateServices();
    Form->FormCreate();
    return *Form;
}

void TKelvaneApp::Terminate()
{
    if (Form && !Form->InStartUp()) {
        Form->EndSession();
        Form->ExitActionExecute();
        return;
    }
    Terminating = true;
    Host.ConnectionTypeChooser = &KeepDefaultType;
    Publish();
    if (Form)
        Form->AnswerStartUpQuestionsByDefault();
}

void TKelvaneApp::Publish()
{
    Shared.SettingsStore = SettingsStore.get();
    Shared.GlobalLock = GlobalLock.get();
    Shared.Options = OptionsObject.get();
    Shared.History = History.get();
    Shared.Categories = Categories.get();
    Shared.DownloadList = List.get();
    Shared.Sites = Sites.get();
    Shared.Referers = Referers.get();
    Shared.Language = Language.get();
    Host.Options = OptionsObject.get();
    Host.Language = Language.get();
    Host.History = History.get();
    Host.Categories = Categories.get();
    Host.Sites = Sites.get();
    Host.DownloadList = List.get();
    Host.FileLock = GlobalLock.get();
    // The one scope of the program.
    if (Scope)
        Scope->Update(Host);
    else
        Scope = std::make_unique<TServiceScope>(Host);
    if (Form)
        Form->ServicesChanged();
}

void TKelvaneApp::CreateSettings()
{
    SettingsStore = std::make_unique<T3RKRegistry>(TMainForm::ApplicationTitle, IniFileName, PortableMode);
    Shared.PublishHandleInRegistry =
        !PortableMode || QFileInfo::exists(SettingsStore->ReadSetting(QStringLiteral("ExeFile"), true));
}

void TKelvaneApp::ComputeFolders()
{
    TMainFolders& f = Shared.Folders;
    if (PortableMode) {
        f.Data = f.Program + "Application Data/";
    } else {
        // The user's data folder ($XDG_DATA_HOME), where a desktop keeps a program's own files.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        f.Data =
            appData.isEmpty() ? f.Program : IncludeBackslash(appData) + TMainForm::ApplicationTitle + '/';
    }
    f.Temp = f.Data + "temp/";
    f.Skins = f.Program + "Skins/";
    f.Preview = f.Temp + "Preview/";
    // No browser cache folder exists here: the link-list file goes to the user's own link-exchange folder.
    f.Urls = LinkExchangeFolder();
    MakeOwnerFolder(f.Data);
    MakeOwnerFolder(f.Temp);
    SettingsStore->WriteSetting(QStringLiteral("TempDir"), f.Temp);
    MakeOwnerFolder(f.Preview);
    if (f.Preview.contains(QLatin1String("Preview")))
        DeleteFilesIn(f.Preview);
}

// Files that older versions kept in the program folder move into the data folder once.
void TKelvaneApp::MoveOlderFiles()
{
    const TMainFolders& f = Shared.Folders;
    MoveIfAbsent(f.Program + "history.xml", f.Data + "history.xml");
    MoveIfAbsent(f.Program + "favorites.xml", f.Data + "favorites.xml");
    if (QFile::exists(f.Data + "nodelist.xml"))
        return;
    if (QFile::exists(f.Program + "nodelist.xml") &&
        !QFile::copy(f.Program + "nodelist.xml", f.Data + "nodelist.xml"))
        return;
    for (const char* name : {"plsf.dat", "plsh.dat"})
        if (!MoveIfAbsent(f.Program + name, f.Data + name))
            return;
    static const char* const histories[] = {
        "FTPExpURLComboBox.hnt",       "FTPProxyServerComboBox.hnt", "GroupURLComboBox.hnt",
        "HTTPProxyServerComboBox.hnt", "SaveToComboBox.hnt",         "SearchComboBox.hnt",
        "SearchStringComboBox.hnt",    "SFFilesComboBox.hnt",        "URLComboBox.hnt"};
    for (const char* name : histories)
        if (!MoveIfAbsent(f.Program + "temp/" + name, f.Temp + name))
            return;
}

void TKelvaneApp::CreateHistoryAndTree()
{
    History = std::make_unique<THistoryInterface>(Shared.Folders.Data + "history.xml",
                                                  OptionsObject->MaxNumberRecordsInHistory);
    Publish();
    Categories = std::make_unique<TMyNodeList>(Shared.Folders.Data + "nodelist.xml",
                                               OptionsObject->DefaultSaveFolder, Shared.Folders.Program);
    Publish();
}

TDownloadFileList* TKelvaneApp::CreateDownloadList()
{
    FreeDownloadList();
    List = std::make_unique<TDownloadFileList>(OptionsObject.get());
    Publish();
    return List.get();
}

void TKelvaneApp::FreeDownloadList()
{
    if (!List)
        return;
    // Written as it goes; the window let go of its records before.
    List.reset();
    Publish();
}

void TKelvaneApp::CreateSiteManager()
{
    QString name = SettingsStore->ReadSetting(QStringLiteral("SLFileName"));
    const QString& data = Shared.Folders.Data;
    QString path = name.isEmpty() ? QString() : (name.contains('/') ? name : data + name);
    if (path.isEmpty() || !QFile::exists(path)) {
        Randomize();
        name = QString::number(Random(10000000) + 10000) + ".SPL";
        SettingsStore->WriteSetting(QStringLiteral("SLFileName"), name);
        Sites = std::make_unique<TSitePasswordList>(data + name);
    } else {
        Sites = std::make_unique<TSitePasswordList>(path);
        Sites->LoadFromFile();
    }
    Publish();
}

void TKelvaneApp::CreateLanguage()
{
    Language = std::make_unique<TLanguage>(Shared.Folders.Program);
    if (OptionsObject->Language.isEmpty())
        OptionsObject->Language = QStringLiteral("Russian");
    Language->LoadLanguage(OptionsObject->Language);
    Publish();
}

// The fixed shutdown order; the window lets go of each service before it goes, and writes its placement
// while the settings store still exists.
void TKelvaneApp::ShutDown()
{
    if (ShutDownDone)
        return;
    ShutDownDone = true;
    if (Form)
        Form->FormDestroy();
    const bool settingsImported = Form && Form->SettingsWereImported();
    const bool categoriesImported = Form && Form->CategoriesWereImported();
    FreeDownloadList();
    Withdraw(Sites);
    Withdraw(Referers);
    if (OptionsObject && !settingsImported)
        OptionsObject->SaveOptions(true);
    Withdraw(OptionsObject);
    if (Form)
        Form->StoreWindowPlacement();
    Withdraw(Language);
    Host.Proxies = nullptr;
    Withdraw(ProxyList);
    Withdraw(History);
    if (Categories && !categoriesImported)
        Categories->SaveToFile();
    Withdraw(Categories);
    Withdraw(GlobalLock);
    const QString preview = Shared.Folders.Preview;
    if (preview.contains(QLatin1String("Preview")))
        DeleteFilesIn(preview);
    if (!Shared.Folders.Temp.isEmpty())
        QFile::remove(Shared.Folders.Temp + "indicator.bmp");
    // The plug-ins unload last, with the settings store still there.
    if (Form)
        Form->FinishShutdown();
    Scope.reset();
    SettingsStore.reset();
    Shared = TProgramServices{Shared.Folders, Shared.PublishHandleInRegistry};
    if (Form)
        Form->ServicesChanged();
    InstanceMutex().Close();
    Form.reset();
}
