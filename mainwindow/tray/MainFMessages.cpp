// The message routines of the main window and the handling of failures that reach it.
#include "mainwindow/MainF.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "core/ExtFunc.h"
#include "core/Language.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "engine/list/DownloadFileList.h"
#include "mainwindow/intake/NotAFileDialogs.h"
#include "mainwindow/tray/MessageF.h"
#include "platform/Shell.h"

namespace {

// The default title of each message kind.
constexpr int DefaultTitleIDs[] = {13052, 13053, 13051, 13054};

// Socket failures the engines handle themselves (refused, reset, aborted, unresolved, timed out, and
// the codes of a socket used after it closed).
const char* const DroppedSocketErrors[] = {"'closesocket'", "10061", "10054", "10053", "11001",
                                           "11002",         "11004", "10060", "10038", "10022",
                                           "10050",         "10065", "10049", "10057"};

// Counts an open message box while it exists, also when the window goes away meanwhile.
class TOpenDialogCount {
public:
    // Tied to the scope, so every way out of the function lowers the count again. Nested boxes add
    // up: a second one opened over the first makes it 2.
    explicit TOpenDialogCount(int& count) : Count(count) { ++Count; }
    ~TOpenDialogCount() { --Count; }

private:
    int& Count;
};

} // namespace

// A non-modal message frees itself and is not counted. A modal one runs inside this call, is
// counted while open and is deleted here, and its answer is the return value.
int TMainForm::ShowMessageDialog(const TMessageDialog& message)
{
    QString title = message.Title;
    // The range test guards the table: kind 3 takes title 13054, while -1 or 4 leaves the title
    // empty.
    if (title.isEmpty() && message.Kind >= 0 && message.Kind <= 3)
        title = InterfaceText(lsGeneralMessages, DefaultTitleIDs[message.Kind]);
    QWidget* owner = qobject_cast<QWidget*>(message.Owner);
    // The form is a child of its owner, which may be destroyed while the box is open. The guarded
    // pointer then turns null, and the delete at the end does nothing.
    QPointer<TMessageForm> form = new TMessageForm(owner ? owner : this, message.OnTop);
    // The caller goes on while this box is open, so DontAsk and CheckBox, which point at the
    // caller's variables, are not used on this path. The form is freed both when it is closed and
    // when it finishes with an answer.
    if (message.NonModal) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        connect(form, &QDialog::finished, form, &QObject::deleteLater);
        return form->ShowMessage(message.Kind, title, message.Text, message.Seconds, message.Buttons,
                                 message.DefaultButton, true, message.YesCaption, message.RenameCaption);
    }
    TOpenDialogCount open(OpenMessageDialogs);
    // Shown all the same, so that the answer comes the way a count-down gives it.
    if (StartingUp && AnswerQuestionsByDefault)
        QTimer::singleShot(0, form, &TMessageForm::AnswerByDefault);
    int result = mrNone;
    // DontAsk comes before CheckBox: if both are set, the box works on DontAsk alone.
    if (message.DontAsk)
        result = form->ShowWithOptionCheck(
            message.Kind, title, message.Text, message.Seconds, message.Buttons, message.DefaultButton,
            message.CheckBoxCaption, *message.DontAsk, false, message.YesCaption, message.RenameCaption);
    else if (message.CheckBox)
        result = form->ShowWithCheckBox(message.Kind, title, message.Text, message.Seconds, message.Buttons,
                                        message.DefaultButton, message.CheckBoxCaption, *message.CheckBox,
                                        false, message.YesCaption, message.RenameCaption);
    else
        result = form->ShowMessage(message.Kind, title, message.Text, message.Seconds, message.Buttons,
                                   message.DefaultButton, false, message.YesCaption, message.RenameCaption);
    delete form.data();
    return result;
}

void TMainForm::ShowMessageDialogWithDontAsk(int kind, const QString& caption, const QString& text,
                                             const QString& checkText, int seconds)
{
    bool ask = true;
    ShowMessageDialog({.Kind = kind,
                       .Title = caption,
                       .Text = text,
                       .Seconds = seconds,
                       .CheckBoxCaption = checkText,
                       .DontAsk = &ask});
}

// The dialog is registered before it opens, since the asking call returns only after the answer.
// While it is open, a URL dropped on the basket can be passed to it instead of starting an import.
int TMainForm::ShowNotAFileDialogBox(const QString& text, QString& link, int seconds, const QString& title)
{
    QPointer<TMessageForm> form = new TMessageForm(this, false);
    TOpenDialogCount open(OpenMessageDialogs);
    NotAFileDialogs->Register(form);
    const int result = form->AskIgnoredURL(3, title, text, seconds, link);
    // The form can have been destroyed along with the window, in which case there is nothing left
    // to take out of the register.
    if (form)
        NotAFileDialogs->Unregister(form);
    delete form.data();
    return result;
}

// Errors other than socket errors are recorded and shown. Socket errors are either dropped without
// a word or treated as a lost connection.
void TMainForm::AppException(const QString& message, bool isSocketError)
{
    if (!isSocketError) {
        // Written before the box opens, so the mark is there even if the program ends while the
        // message is still showing.
        SettingsStore->WriteSetting(QStringLiteral("HadError"), QStringLiteral("yes"));
        ShowMessageDialog({.Kind = mkError, .Text = message, .Seconds = 30});
        return;
    }
    // The codes are looked for anywhere in the message text: one containing 10061 ends here, while
    // 10055 is not in the table and goes on to the connection handling.
    for (const char* code : DroppedSocketErrors)
        if (message.contains(QLatin1String(code)))
            return;
    HandleConnectionLoss(message);
}

// Pauses what is active, tells the user, and puts the same downloads back in the queue if the
// answer is yes. Downloads that were paused before the failure are not noted, so they stay paused.
void TMainForm::HandleConnectionLoss(const QString& errorText)
{
    // The message boxes below run an event loop in which further failures can arrive. They are
    // ignored until this one is finished, so one outage does not stack up boxes.
    if (InConnectionLoss || !List)
        return;
    InConnectionLoss = true;
    // IDs are kept and not pointers, because a record can be deleted while the box is open.
    QList<int> paused;
    for (int index = 0; index < List->Count(); ++index) {
        TDownloadFileData* record = List->At(index);
        if (record && (record->State == dsDownloading || record->State == dsWaiting)) {
            paused << record->ID;
            record->Pause();
        }
    }
    QueueSound(3);
    const QString title = InterfaceText(lsUserMessages, 14051);
    bool restart = false;
    // Error 10055 gets its own text and never leads to a restart, even with automatic reconnection
    // on.
    if (errorText.contains(QLatin1String("10055"))) {
        ShowMessageDialog(
            {.Kind = mkWarning, .Title = title, .Text = InterfaceText(lsUserMessages, 14090), .Seconds = 30});
    } else if (OptionsObject->AutoReconnect) {
        // Only yes restarts; cancelling leaves everything paused.
        restart =
            ShowMessageDialog({.Kind = mkError,
                               .Title = title,
                               .Text = FormatMessageText(InterfaceText(lsUserMessages, 14101), errorText),
                               .Seconds = 15,
                               .Buttons = "YES CANCEL",
                               .DefaultButton = "YES"}) == mrYes;
    } else {
        ShowMessageDialog({.Kind = mkWarning,
                           .Title = title,
                           .Text = FormatMessageText(InterfaceText(lsUserMessages, 14053), errorText),
                           .Seconds = 30});
    }
    // The question let anything happen: the downloads are looked up again by ID.
    for (int id : paused)
        if (TDownloadFileData* record = restart && List ? List->FindByID(id) : nullptr;
            record && record->State == dsPaused)
            record->Enqueue();
    // Called once, after all the noted downloads are back in the queue, so the list chooses among
    // all of them.
    if (restart && List)
        List->StartNext(false);
    InConnectionLoss = false;
}

// The scanner gets the file as one argument of its own, whatever the file is called; no shell sees it.
void TMainForm::CheckFileWithAntivirus(const QString& path)
{
    if (!OptionsObject)
        return;
    // Spaces around both sides make only whole extensions match: with the list "zip exe", a.exe is
    // found as " EXE " and a.ex is not. Only the last suffix counts, so a.tar.gz is looked up as
    // GZ.
    if (OptionsObject->UseAntiVirusForFollowingExtentions) {
        const QString extension = ' ' + QFileInfo(path).suffix().toUpper() + ' ';
        if (!(' ' + OptionsObject->AntiVirusForFollowingExtentions.toUpper() + ' ').contains(extension))
            return;
    }
    const QString scanner = OptionsObject->AntivirusFileName;
    // A scanner or file that does not exist ends the check quietly, with no message.
    if (scanner.isEmpty() || !QFileInfo::exists(scanner) || !QFileInfo::exists(path))
        return;
    // The parameters are split before the path goes in, so spaces in the path cannot break it
    // apart: "/s [filename]" gives two arguments even for a path such as C:\My Files\a.exe.
    QStringList arguments = QProcess::splitCommand(OptionsObject->AntivirusFileNameParameters);
    bool placed = false;
    for (QString& word : arguments) {
        const int at = word.indexOf(QLatin1String("[filename]"), 0, Qt::CaseInsensitive);
        if (at >= 0) {
            // The 10 is the length of "[filename]". The rest of the word stays, so
            // "/file:[filename]" becomes "/file:" followed by the path. Only the first placeholder
            // is filled.
            word.replace(at, 10, path);
            placed = true;
            break;
        }
    }
    // Parameters without a placeholder are replaced by the path alone, so the scanner is always
    // told which file to check.
    if (!placed)
        arguments = {path};
    ShellStartProgram(scanner, arguments);
}
