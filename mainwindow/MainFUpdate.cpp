// The main window's evaluation of the version file that the update check downloaded.
#include "mainwindow/MainF.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/intake/LinkIntake.h"

namespace {

// These markers are matched literally against the downloaded text: the first ends the description,
// the other two enclose the banner.
const QString DescriptionEnd = QStringLiteral("<F8EE7CA7-82DE-4D24-8FF7-8423B58E5433>");
const QString BannerOpen = QStringLiteral("<5C42F775-11D7-4C16-ABFE-70711922D519>");
const QString BannerClose = QStringLiteral("</5C42F775-11D7-4C16-ABFE-70711922D519>");

// A file in the older form starts with a 3-character line: its short lines are markers and a "110" joins
// the line before it with the next one.
QStringList RebuildOlderForm(const QStringList& lines)
{
    // Lines "abc", "Hello ", "110", "world" give the single line "Hello world": "abc" and "110"
    // are too short to be text, and the "110" keeps the line break out. Any content line of up to
    // three characters, blank ones included, is dropped as well.
    QString text;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].size() <= 3)
            continue;
        text += lines[i];
        if (i + 1 >= lines.size() || lines[i + 1] != QLatin1String("110"))
            text += QLatin1String("\r\n");
    }
    // The last text line normally leaves a line break behind, so the split ends in an empty item,
    // which is removed. Input of markers alone gives an empty list.
    QStringList rebuilt = text.split(QStringLiteral("\r\n"));
    if (!rebuilt.isEmpty() && rebuilt.last().isEmpty())
        rebuilt.removeLast();
    return rebuilt;
}

} // namespace

// By dot-separated numbers: the first, then the second, then the fourth; the third never counts.
bool TMainForm::IsNewerVersion(const QString& offered, const QString& own)
{
    const QStringList a = offered.trimmed().split('.');
    const QStringList b = own.trimmed().split('.');
    for (int part : {0, 1, 3}) {
        const int x = part < a.size() ? a[part].toInt() : 0;
        const int y = part < b.size() ? b[part].toInt() : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

void TMainForm::CountUpdateCheck()
{
    // The value "1" is written below after the first count, so later calls leave all these
    // settings as they are.
    if (SettingsStore->ReadSetting(QStringLiteral("atinmb")) == QLatin1String("1"))
        return;
    const QString counted = SettingsStore->ReadSetting(QStringLiteral("inmb"));
    SettingsStore->WriteSetting(QStringLiteral("inmb"),
                                QString::number((counted.isEmpty() ? 0 : counted.toInt()) + 1));
    SettingsStore->WriteSetting(QStringLiteral("atinmb"), QStringLiteral("1"));
    if (SettingsStore->ReadSetting(QStringLiteral("yb")).toInt() > 0)
        SettingsStore->WriteSetting(QStringLiteral("yb_send"), QStringLiteral("1"));
}

// Both flags govern only what the user is told: messages about a failed or fruitless check need
// interactive set and startupCheck clear. The question about a newer version is asked in either
// case.
void TMainForm::ProcessUpdateCheckResult(bool interactive, bool startupCheck)
{
    const QString path = FolderPaths.Temp + "version.txt";
    QFile file(path);
    QStringList lines;
    // A file that cannot be opened leaves the list empty, which ends in the unreadable branch
    // below.
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    file.close();
    // Removed at once, so that a later check cannot take this answer for its own.
    QFile::remove(path);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty() && lines.first().size() == 3)
        lines = RebuildOlderForm(lines);
    const QString offered = lines.value(0).trimmed();
    // "5.0" passes; a text without a dot or with a first number of 0 does not. An empty list gives
    // an empty text here, because value(0) does not fail.
    const bool readable =
        !offered.isEmpty() && offered.split('.').size() >= 2 && offered.split('.')[0].toInt() > 0;
    if (!readable) {
        if (interactive && !startupCheck)
            ShowMessageDialog({.Kind = mkWarning,
                               .Title = InterfaceText(lsUserMessages, 14069),
                               .Text = InterfaceText(lsUserMessages, 14070),
                               .Seconds = 30});
        return;
    }
    // Only an answer that names a version counts as the installation's first successful check.
    CountUpdateCheck();
    const bool newer = IsNewerVersion(offered, VersionText);
    // Stored as days since 30 December 1899, so 1 January 2000 is 36526. It is written whether or
    // not the version is newer.
    SettingsStore->WriteSetting(QStringLiteral("LastFUDate"),
                                QString::number(QDate(1899, 12, 30).daysTo(Now().date())));
    QString description;
    if (lines.size() > 1) {
        UpdateURL = lines[1];
        // Joined with the same line break that the search below puts before the end marker, so
        // only a marker at the start of a line is found.
        description = lines.mid(2).join(QStringLiteral("\r\n"));
        const int end = description.indexOf("\r\n" + DescriptionEnd);
        if (end >= 0)
            description.truncate(end);
        const int open = description.indexOf(BannerOpen);
        const int close = description.indexOf(BannerClose);
        // With the opening marker at 10 and the closing one at 60, the 38 characters of the
        // opening marker leave 12 to store, from position 48. The description then ends at 10, so
        // text after the banner goes too.
        if (open >= 0 && close > open) {
            SettingsStore->WriteSetting(
                QStringLiteral("DSB"),
                description.mid(open + BannerOpen.size(), close - open - BannerOpen.size()));
            description.truncate(open);
        }
    }
    // The second condition needs startupCheck, which also silences the message, so the message
    // appears only when the offered version is not newer.
    if (!newer || (!OptionsObject->UseAutoFU && startupCheck)) {
        if (interactive && !startupCheck)
            ShowMessageDialog({.Title = InterfaceText(lsGeneralMessages, 13051),
                               .Text = InterfaceText(lsUserMessages, 14068),
                               .Seconds = 30});
        return;
    }
    // With no description there is no question and no download; this also covers an answer of one
    // line, which leaves UpdateURL unchanged.
    if (description.isEmpty())
        return;
    const QString question =
        FormatMessageText(InterfaceText(lsUserMessages, 14067), "KV " + offered, description);
    if (ShowMessageDialog({.Kind = mkQuestion,
                           .Title = InterfaceText(lsGeneralMessages, 13051),
                           .Text = question,
                           .Seconds = 30,
                           .Buttons = "YES NO",
                           .DefaultButton = "YES"}) != mrYes)
        return;
    // The question may have outlasted the window's services.
    if (Destroyed || !Intake)
        return;
    TAddDownloadRequest request;
    request.FromLink = true;
    request.URL = UpdateURL;
    request.Description = QStringLiteral("%1 %2").arg(ApplicationTitle, offered);
    Intake->OpenAddDownloadWindow(request);
}

// ---- starting a check ----

void TMainForm::RegisterUpdateActions()
{
    ActionList->Add(QStringLiteral("FastUpdateAction"),
                    [this](TMainActionList::TSender) { FastUpdateActionExecute(); });
}

void TMainForm::FastUpdateActionExecute()
{
    // Set before the check starts, because EvaluateUpdateCheck reads it when the answer is there.
    SilentCheck = false;
    if (StartVersionCheck)
        StartVersionCheck(false);
}

// Armed at start-up when a check is due; it runs once downloading shows that the connection works.
void TMainForm::RunPendingUpdateCheck()
{
    if (!PendingStartupUpdateCheck)
        return;
    // Cleared before the start, so further calls do not begin a second check.
    PendingStartupUpdateCheck = false;
    SilentCheck = true;
    if (StartVersionCheck)
        StartVersionCheck(true);
}

void TMainForm::HideUpdateWindowIfVisible()
{
    if (UpdateJobStopped)
        UpdateJobStopped();
}

void TMainForm::EvaluateUpdateCheck(TDownloadFileData& /*record*/)
{
    // One flag feeds both arguments: a check by the user gives true and false, the automatic one
    // false and true.
    ProcessUpdateCheckResult(!SilentCheck, SilentCheck);
}
