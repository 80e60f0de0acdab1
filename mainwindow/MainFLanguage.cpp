// The main window's Language and Skins menus in its View menu (with the skins page and the current
// skin's about picture), and the switch of the interface language that re-translates every open window.
#include "mainwindow/MainF.h"

#include "core/Language.h"
#include "core/LanguageChanges.h"
#include "core/MakerSite.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/HotKeyShortCut.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/skins/MySkin.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QUrl>

#include "platform/Shell.h"

namespace {

// Each name is both the menu caption and the value stored in the options and given to
// LoadLanguage, so changing one changes which language is loaded.
const char* const kLanguages[] = {"Russian", "Ukrainian", "Belarusian", "Translit"};
// The maker's site, which the setting "SkinsWebHost" replaces.
const char* const DefaultSkinsWebHost = Maker::Host;

} // namespace

// Builds both submenus with mostly empty captions, which ApplyViewMenuTexts fills in. The skins
// folder is read here and not when the menu opens, so a skin added later appears only after this
// runs again.
void TMainForm::BuildViewMenus()
{
    QMenu* view = ActionList->Menu(QStringLiteral("ViewMenuItem"));
    SkinsMenu = view->addMenu(QString());
    SkinsMenu->setObjectName(QStringLiteral("SkinsMenuItem"));
    // The group is exclusive, so Qt keeps at most one skin ticked.
    auto* skins = new QActionGroup(SkinsMenu);
    QStringList names;
    ListSkins(names);
    // Until skins are installed the built-in pictures are the one skin there is.
    if (names.isEmpty()) {
        QAction* builtIn = SkinsMenu->addAction(QString());
        builtIn->setObjectName(QStringLiteral("BuiltInSkinMenuItem"));
        builtIn->setCheckable(true);
        builtIn->setActionGroup(skins);
    }
    for (const QString& name : names) {
        QAction* item = SkinsMenu->addAction(name);
        item->setCheckable(true);
        item->setActionGroup(skins);
        connect(item, &QAction::triggered, this, [this, item] { SkinMenuItemClick(item); });
    }
    SkinsMenu->addSeparator();
    OtherSkinsMenuItem = SkinsMenu->addAction(QString());
    OtherSkinsMenuItem->setObjectName(QStringLiteral("OtherSkinsMenuItem"));
    connect(OtherSkinsMenuItem, &QAction::triggered, this, &TMainForm::OtherSkinsMenuItemClick);
    AboutSkinMenuItem = SkinsMenu->addAction(QString());
    AboutSkinMenuItem->setObjectName(QStringLiteral("AboutSkinMenuItem"));
    connect(AboutSkinMenuItem, &QAction::triggered, this, &TMainForm::AboutSkinMenuItemClick);
    LanguageMenu = view->addMenu(QStringLiteral("Language"));
    LanguageMenu->setObjectName(QStringLiteral("LanguageMenuItem"));
    // These items have no action group; UpdateLanguageMenu sets every tick itself.
    for (const char* language : kLanguages) {
        QAction* item = LanguageMenu->addAction(QString::fromLatin1(language));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { LanguageMenuItemClick(item); });
    }
    // Ticks are recomputed at each opening, so a skin or language changed elsewhere shows
    // correctly.
    connect(view, &QMenu::aboutToShow, this, [this] {
        UpdateSkinsMenu();
        UpdateLanguageMenu();
    });
}

void TMainForm::ApplyViewMenuTexts()
{
    // Before BuildViewMenus has run there is nothing to caption. The other items used here are
    // created in that same method, so this one test covers them too.
    if (!SkinsMenu)
        return;
    SkinsMenu->setTitle(InterfaceText(lsMainMenu, 11056));
    // Present only when no skins were found, hence the lookup by object name.
    if (auto* builtIn = SkinsMenu->findChild<QAction*>(QStringLiteral("BuiltInSkinMenuItem")))
        builtIn->setText(InterfaceText(lsMainMenu, 11298));
    OtherSkinsMenuItem->setText(InterfaceText(lsMainMenu, 11057));
    AboutSkinMenuItem->setText(InterfaceText(lsMainMenu, 11058));
}

// Chooses the caption by what closing does: the tray wording when the window minimizes on close,
// otherwise the other text with its shortcut. It has to run again after a change of that option or
// of the language.
void TMainForm::SetSystemMenuCloseCaption()
{
    if (OptionsObject && OptionsObject->UseMinimizeToTrayOnClose)
        SystemMenuCloseCaption = InterfaceText(lsMainMenu, 11039);
    else
        SystemMenuCloseCaption = InterfaceText(lsMainMenu, 11016) + QStringLiteral("    Alt+F4");
}

void TMainForm::ApplyHotKeys()
{
    if (!OptionsObject)
        return;
    // Pairs each action with the options field holding its key, as a pointer to member; a new hot
    // key needs just one more row here.
    const std::pair<const char*, QString TProgrammOptions::*> keys[] = {
        {"ShowMinimizeAction", &TProgrammOptions::OpenCloseHK},
        {"TemporaryStartStopAction", &TProgrammOptions::StartStopHK},
        {"UnlimitedSMAction", &TProgrammOptions::MaxSpHK},
        {"AverageSMAction", &TProgrammOptions::MedSpHK},
        {"SlowSMAction", &TProgrammOptions::LowSpHK},
        {"SmartSMAction", &TProgrammOptions::AutoSpHK},
        {"ManualSMAction", &TProgrammOptions::ManSpHK},
    };
    for (const auto& [name, field] : keys)
        if (QAction* action = ActionList->Action(QString::fromLatin1(name)))
            action->setShortcut(HotKeyShortCut((*OptionsObject).*field));
}

void TMainForm::ListFolderEntries(const QString& folder, int attributeMask, QStringList& names)
{
    constexpr int kHidden = 0x02, kFolder = 0x10;
    // Plain files are listed whatever the mask; its bits only add to them. Mask 0 gives visible
    // files, 0x10 adds folders, and 0x12 adds hidden entries as well.
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (attributeMask & kFolder)
        filters |= QDir::Dirs;
    if (attributeMask & kHidden)
        filters |= QDir::Hidden;
    names = QDir(folder).entryList(filters, QDir::Name | QDir::IgnoreCase);
}

void TMainForm::ListSkins(QStringList& names) const
{
    names.clear();
    const QDir folder(FolderPaths.Skins);
    for (const QString& file : folder.entryList(QDir::Files)) {
        // The search ignores case while the name keeps its own: "Blue.SKN" is listed as "Blue". A
        // position of 0 would leave an empty name and is skipped.
        const int at = file.toLower().indexOf(QLatin1String(".skn"));
        if (at > 0)
            names << file.left(at);
    }
    names.sort(Qt::CaseInsensitive);
}

void TMainForm::UpdateSkinsMenu()
{
    // The about entry shows only while the current skin has a picture to display.
    AboutSkinMenuItem->setVisible(SkinObject && QFileInfo::exists(SkinObject->WorkFile("about.bmp")));
    for (QAction* item : SkinsMenu->actions()) {
        // Passes over the separator and the two command entries, which carry no tick.
        if (!item->isCheckable())
            continue;
        // The path is put together just as SkinMenuItemClick does it, so the stored name matches
        // one item; an empty SkinFileName means the built-in pictures.
        if (item->objectName() != QLatin1String("BuiltInSkinMenuItem"))
            item->setChecked(
                (FolderPaths.Skins + item->text() + ".skn").compare(SkinFileName, Qt::CaseInsensitive) == 0);
        else
            item->setChecked(SkinFileName.isEmpty());
    }
}

void TMainForm::UpdateLanguageMenu()
{
    // The comparison is exact, case included, so a stored language that is not in the menu leaves
    // every item unticked.
    for (QAction* item : LanguageMenu->actions())
        item->setChecked(item->text() == OptionsObject->Language);
}

void TMainForm::SkinMenuItemClick(QAction* item)
{
    const QString file = FolderPaths.Skins + item->text() + ".skn";
    // A failed change keeps the current skin's name, so the menu marks the current skin again.
    if (QFileInfo(file).isFile() && file.compare(SkinFileName, Qt::CaseInsensitive) != 0 && SkinObject &&
        SkinObject->Apply(file, false)) {
        // Reached only once Apply has succeeded, so the remembered name and the stored setting
        // never point to a skin that failed to load.
        SkinFileName = file;
        SettingsStore->WriteSetting(QStringLiteral("SkinFileName1"), file, true);
        ReapplySkin();
    }
    // Needed even when nothing changed, because the click itself has already moved the tick.
    UpdateSkinsMenu();
}

QString TMainForm::OtherSkinsPage(const QString& host)
{
    QUrl page;
    page.setScheme(QStringLiteral("http"));
    // Strict mode refuses a host with characters that do not belong in one, such as the slash in
    // "a/b". The host then stays empty and the method returns an empty string, on which
    // OtherSkinsMenuItemClick opens nothing.
    page.setHost(host.trimmed(), QUrl::StrictMode);
    page.setPath(QStringLiteral("/kv/index.phtml"));
    page.setQuery(QStringLiteral("page=skins&source=kv1"));
    return page.isValid() && !page.host().isEmpty() ? page.toString() : QString();
}

void TMainForm::OtherSkinsMenuItemClick()
{
    QString host = SettingsStore->ReadSetting(QStringLiteral("SkinsWebHost"));
    if (host.isEmpty())
        host = QString::fromLatin1(DefaultSkinsWebHost);
    const QString page = OtherSkinsPage(host);
    if (!page.isEmpty())
        ShellOpenDocument(page);
}

void TMainForm::AboutSkinMenuItemClick()
{
    if (!AboutSkinRunner || !SkinObject)
        return;
    // Looked up again at the click, since the entry's visibility dates from when the menu was last
    // updated.
    const QString picture = SkinObject->WorkFile("about.bmp");
    if (QFileInfo::exists(picture))
        AboutSkinRunner(this, AboutSkinMenuItem->text(), picture);
}

void TMainForm::LanguageMenuItemClick(QAction* item)
{
    if (!item || item->text().isEmpty() || !OptionsObject || !LanguageTexts)
        return;
    // The order matters: the texts must be loaded before ApplyLanguageEverywhere hands them out,
    // and that method also reads the new Language value for the plug-ins.
    OptionsObject->Language = item->text();
    LanguageTexts->LoadLanguage(OptionsObject->Language);
    ApplyLanguageEverywhere();
    OptionsObject->SaveOptions();
    // Clicking a checkable item flips its tick, so choosing the current language again would clear
    // it; this puts it back and unticks the previous language.
    UpdateLanguageMenu();
}

// The main window takes the new texts first, then the announcement goes out to the listeners, and
// plug-ins are told last. They receive the name in lower case, "Russian" as "russian".
// OptionsObject must exist here.
void TMainForm::ApplyLanguageEverywhere()
{
    ApplyLanguageTexts();
    RestoreToolBarLayout();
    LanguageChanges()->Announce();
    BroadcastPluginEvent(QStringLiteral("kv_changelanguage"), OptionsObject->Language.toLower());
}
