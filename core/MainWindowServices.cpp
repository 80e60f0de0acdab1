#include "core/MainWindowServices.h"

#include "core/Language.h"
#include "core/ServiceHost.h"
#include "platform/PrivateFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString WithSlash(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

} // namespace

int MessageButtonResult(const QString& buttonWord)
{
    const QString word = buttonWord.trimmed().toUpper();
    if (word == "OK")
        return mrOk;
    if (word == "YES" || word == "REPLACE")
        return mrYes;
    if (word == "NO" || word == "RENAME")
        return mrNo;
    if (word == "CANCEL")
        return mrCancel;
    return mrNone;
}

QString TNoMainWindowServices::ProgramFolder() const
{
    return WithSlash(QCoreApplication::applicationDirPath());
}

QString TNoMainWindowServices::DataFolder() const
{
    // Never the shared temp folder itself: lists and logins must not land where others can read them.
    return PrivateTempFolder();
}

QString TNoMainWindowServices::TempFolder() const
{
    const QString data = DataFolder();
    // An empty data folder must stay empty here: adding "temp" to it would give a path relative to
    // the current folder.
    return data.isEmpty() ? QString() : OwnPrivateFolder(data + "temp");
}

IMainWindowServices* MainWindowServices()
{
    static TNoMainWindowServices standIn;
    IMainWindowServices* services = ServiceHost().MainWindow;
    return services ? services : &standIn;
}

TMessageDialog DontAskAgainQuestion(const QString& text, bool* ask)
{
    // The count-down answers YES, so the question must suit a user who is away.
    return {.Kind = mkQuestion,
            .Title = InterfaceText(lsGeneralMessages, 13054),
            .Text = text,
            .Seconds = 30,
            .Buttons = "YES NO",
            .DefaultButton = "YES",
            .CheckBoxCaption = InterfaceText(lsUserMessages, 14082),
            .DontAsk = ask};
}
