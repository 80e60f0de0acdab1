// The plug-ins as the real main window loads them from its program folder, and the host's requests as
// a loaded plug-in sends them through the host interface it was attached to.
#include <QFile>
#include <QMenu>

#include "ActionsFixture.h"
#include "PluginFolder.h"
#include "core/LogList.h"
#include "core/MyNodes.h"
#include "core/ProgrammOptions.h"
#include "core/Reg3rk.h"
#include "mainwindow/intake/LinkIntake.h"
#include "mainwindow/plugins/KVInterface.h"
#include "mainwindow/plugins/PluginManager.h"
#include "support/RecordingPowerControl.h"

namespace {

// An add-download window that only notes what it was shown, and the tagged options waiting for it.
class TNotingAddWindow : public IAddDownloadWindow {
public:
    // The list is held by reference and must outlive the window, which lets a test read it after
    // the window is gone.
    explicit TNotingAddWindow(QStringList& shown) : Shown(shown) {}
    bool IsVisible() const override { return false; }
    QString ShownURL() const override { return {}; }
    int ShowDownloadInfo(const TAddDownloadRequest& request) override
    {
        // The setting is read at the moment of showing, so the entry holds the options only if
        // they were stored before the window was asked to show the link.
        Shown << request.URL + " " + T3RKRegistry("Kelvane").ReadSetting("AddingURLOptions");
        return 0;
    }
    void Focus() override {}
    void Close() override {}
    QStringList& Shown;
};

// The fixture fills a program folder, starts the window on it and then opens the recorder plug-in,
// whose log shows what the host sent and whose requests go back through the host.
class TKVInterfaceTest : public TActionsFixture {
protected:
    void SetUp() override
    {
        TActionsFixture::SetUp();
        Program = Home.path() + "/program/";
        // The plug-ins have to be in place before Start, which is when the window loads them.
        // PluginNames can be overridden by a derived fixture because SetUp runs after construction
        // is complete.
        PluginFolder::Make(Program, PluginNames());
        const QString built = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        // The data files are linked from the build folder named by KV_BINARY_DIR, so the window
        // reads the built ones.
        for (const char* file : {"kelvane.dat", "nodelist.xml", "typeconn.cfg"})
            QFile::link(built + file, Program + file);
        Start(Program);
        // This is opened after Start, when the window has already loaded the plug-in, and its log
        // already holds the attach and start lines.
        A = std::make_unique<PluginFolder::TLoaded>(Program + "Plugins/recorder_a.so");
    }
    virtual QStringList PluginNames() const { return {"a_faulty", "recorder_a", "recorder_new"}; }
    void TearDown() override
    {
        // The recorder is released first, then the base fixture is taken down, the reverse of
        // SetUp.
        A.reset();
        TActionsFixture::TearDown();
    }
    // Sends a request as the plug-in would and returns the host's answer. An empty string is a
    // real answer here, distinct from "0".
    QString Ask(const QString& action, const QString& parameters = {})
    {
        return A->Request(action, parameters);
    }
    QStringList Notified(const QString& event)
    {
        QStringList data;
        // Log lines read Notify|event|data. The bar after the event name stops one name from
        // matching a longer one, and section from field 2 keeps everything after the second bar:
        // "Notify|kv_download_state|7 3" gives "7 3".
        for (const QString& line : A->Lines())
            if (line.startsWith("Notify|" + event + "|"))
                data << line.section('|', 2);
        return data;
    }
    // The speed-mode actions with a caption each, noting the mode a request chose.
    void NoteSpeedModes(QStringList& chosen)
    {
        for (const QString name :
             {"UnlimitedSMAction", "AverageSMAction", "SlowSMAction", "SmartSMAction", "ManualSMAction"}) {
            TMainActionList& actions = *Form->MainActionList();
            // An action the window already has is kept and only given new rules; adding is for
            // those it lacks.
            if (!actions.Action(name))
                actions.Add(name, {});
            // name is captured by value because the loop variable is gone when the action runs.
            // chosen is captured by reference, so the caller's list has to live as long as the
            // actions can be triggered.
            actions.SetRules(name, [&chosen, name](TMainActionList::TSender) { chosen << name; }, {});
            // The 8 letters cut off are "SMAction", which leaves captions such as "Unlimited" for
            // the speeds list.
            actions.Action(name)->setText(name.left(name.size() - 8));
        }
    }

    // Ends with a slash, so file names are appended directly.
    QString Program;
    std::unique_ptr<PluginFolder::TLoaded> A;
};

// Every plug-in is attached, then each enabled one started; the faulty one that throws from every event
// costs the others nothing, and the one that needs a newer program hears nothing.
TEST_F(TKVInterfaceTest, PluginsStartWithTheWindowAndHearItsEvents)
{
    TPluginManager& plugins = *Form->Plugins();
    ASSERT_EQ(plugins.Count(), 3);
    EXPECT_EQ(A->Lines().mid(0, 2), (QStringList{"Attach", "Notify|plugin_start|"}));
    // recorder_new was attached like the others but got no plugin_start, and its ID was saved as
    // disabled.
    PluginFolder::TLoaded newer(Program + "Plugins/recorder_new.so");
    EXPECT_EQ(newer.Lines(), QStringList{"Attach"});
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("DisabledPluginIDs"), "{TEST-NEW}");
    QStringList menu;
    // A negative number in an item's data marks entries that are not plug-ins, such as the options
    // entry. An item without data would read as 0 and be counted.
    for (const QAction* item : Form->PluginsMenu()->actions())
        if (item->data().toInt() >= 0)
            menu << item->text();
    EXPECT_EQ(menu, (QStringList{"a_faulty", "recorder_a"})) << "the enabled plug-ins";

    A->ClearLog();
    // From here on the recorder answers the timer event by asking for the program name, so a
    // request arrives while the host is still sending an event.
    A->React("kv_timer_5", "getprogramname", "");
    QStringList fives;
    for (int tick = 1; tick <= 13; ++tick) {
        const int before = Notified("kv_timer_5").size();
        // Ticks are driven by hand, with no waiting. Comparing the count before and after tells
        // which tick raised the event: those where TimerTag leaves 3 when divided by 5.
        Form->TimerTimer();
        if (Notified("kv_timer_5").size() > before)
            fives << QString::number(Form->TimerTag);
    }
    EXPECT_EQ(fives, (QStringList{"3", "8", "13"}));
    // The log was cleared after the window started, so this one entry shows that kv_start comes
    // from the timer ticks and does not repeat in the 13 of them.
    EXPECT_EQ(Notified("kv_start"), QStringList{""});
    EXPECT_TRUE(A->Lines().contains("Reply|Kelvane")) << "a request from inside an event";

    TDownloadFileData* record = Add("one.bin", dsPaused);
    const QString id = QString::number(record->ID);
    EXPECT_EQ(Notified("kv_download_added"), QStringList{id});
    record->SetState(dsDownloading);
    // The data is the ID, a blank and the number of the new state, 3 for dsDownloading.
    EXPECT_EQ(Notified("kv_download_state"), QStringList{id + " 3"});
    EXPECT_EQ(Ask("deleteid", "<id>" + id + "</id>"), "1");
    EXPECT_EQ(Notified("kv_download_deleted"), QStringList{id});
    EXPECT_EQ(newer.Lines(), QStringList{"Attach"});

    // Destroying the window detaches the plug-in. The recorder held by A stays open, so its log
    // can still be read.
    Form.reset();
    EXPECT_EQ(A->Lines().last(), "Detach");
}

TEST_F(TKVInterfaceTest, ActionNamesIgnoreCaseAndUnknownOnesAnswerNothing)
{
    // The count is pinned, so adding or removing a request name means changing this number too.
    EXPECT_EQ(TKVInterface::ActionNames().size(), 36);
    EXPECT_EQ(Ask("GetProgramName"), "Kelvane");
    EXPECT_EQ(Ask("GETPROGRAMNAME"), "Kelvane");
    // Case is ignored but blanks are not: the name has to match letter for letter otherwise.
    EXPECT_EQ(Ask("get program name"), "");
    EXPECT_EQ(Ask("nosuchaction", "<id>1</id>"), "");
}

TEST_F(TKVInterfaceTest, FoldersNamesAndLists)
{
    const TMainFolders& folders = Form->Folders();
    Form->Options()->Language = "English";
    QStringList chosen;
    // getspeedslist answers with the captions set here, in menu order from Unlimited to Manual.
    NoteSpeedModes(chosen);
    const struct {
        const char* Action;
        QString Answer;
    } cases[] = {
        {"gettempdir", folders.Temp},
        {"getlistdir", folders.Data + "lists/"},
        {"getlogdir", folders.Data + "logs/"},
        {"getplugindir", Program + "Plugins/"},
        {"getprogramdir", Program},
        {"getlanguage", "english"},
        {"getcategorieslist", Form->Nodes()->GetTreeText(2, 0)},
        {"getspeedslist", "Unlimited\r\nAverage\r\nSlow\r\nSmart\r\nManual"},
        {"getconnectionslist", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.Action), c.Answer) << c.Action;
    // The comparison above would also hold if both sides were empty, so this makes sure there are
    // categories to list.
    EXPECT_FALSE(Ask("getcategorieslist").isEmpty());
}

// The answers for the download requests, for a download that exists and for IDs that name none.
TEST_F(TKVInterfaceTest, DownloadRequestsAndTheirErrorAnswers)
{
    TDownloadFileData* record = Add("info.bin", dsPaused);
    record->SaveAs = "info.bin";
    const QString id = QString::number(record->ID);
    const QString tagged = "<id>" + id + "</id>";
    // The two reading requests take the bare ID as their whole parameter, while those that change
    // something expect it in an id element.
    EXPECT_EQ(Ask("getdownloadinfobyid", id), record->GetPluginInfo());
    EXPECT_EQ(Ask("getmaxsectionsbyid", id), QString::number(record->GetMaxSections(false)));
    // The values cover an unused ID, zero, a negative number, a word and nothing. Readers answer
    // with an empty string, changers with "0".
    for (const QString unknown : {"999", "0", "-1", "x", ""}) {
        EXPECT_EQ(Ask("getdownloadinfobyid", unknown), "");
        EXPECT_EQ(Ask("getmaxsectionsbyid", unknown), "");
        EXPECT_EQ(Ask("setdownloadinfobyid", "<id>" + unknown + "</id>"), "0");
        EXPECT_EQ(Ask("deleteid", "<id>" + unknown + "</id>"), "0");
    }
    EXPECT_EQ(Ask("setdownloadinfobyid", ""), "0");
    // The empty answer and "0" differ. Without an id element, or with ID 0 for the window, the
    // answer is empty; an ID that names no download gives "0". For the log, a type of 7 or a
    // missing logstring is also "0" even though the download exists.
    const struct {
        const char* Action;
        QString Parameters;
        QString Answer;
    } logAndWindows[] = {
        {"addstringtolog", "<logstring>x</logstring>", ""},
        {"addstringtolog", "<id>999</id><logstring>x</logstring>", "0"},
        {"addstringtolog", tagged + "<logstring>x</logstring><type>7</type>", "0"},
        {"addstringtolog", tagged, "0"},
        {"addstringtolog", tagged + "<logstring>from a plug-in</logstring><type>3</type>", "1"},
        {"showdownloadproperties", "", ""},
        {"showdownloadproperties", "<id>999</id>", "0"},
        {"showdownloadwindow", "<id>0</id>", ""},
        {"showdownloadwindow", "<id>999</id>", "0"},
        {"showdownloadwindow", tagged, "1"},
    };
    for (const auto& c : logAndWindows)
        EXPECT_EQ(Ask(c.Action, c.Parameters), c.Answer) << c.Action << " " << c.Parameters.toStdString();
    ASSERT_GT(record->Log->Count(), 0);
    // The refused requests before it must have added nothing after this line. Type 3 became
    // lkError.
    const TLogItem& line = record->Log->Item(record->Log->Count() - 1);
    EXPECT_EQ(line.Text, "from a plug-in");
    EXPECT_EQ(line.Kind, lkError);
    EXPECT_EQ(line.Owner, 0u);

    // Without a "filename" element the name stays; a name with a folder in it keeps only its own name.
    EXPECT_EQ(
        Ask("setdownloadinfobyid", tagged + "<description>about</description><sectionslimit>3</sectionslimit>"
                                            "<mirror2>http://127.0.0.1:1/m.bin</mirror2>"),
        "1");
    EXPECT_EQ(record->Comment, "about");
    EXPECT_EQ(record->SaveAs, "info.bin");
    EXPECT_EQ(record->MaxSections, 3);
    EXPECT_EQ(Ask("setdownloadinfobyid", tagged + "<filename>../../escape.bin</filename>"), "1");
    EXPECT_EQ(record->SaveAs, "escape.bin");

    // A blank follows the ID even when it is the last one. With "3" as the parameter the paused
    // download is left out.
    EXPECT_EQ(Ask("getdownloadidslist"), id + " ");
    EXPECT_EQ(Ask("getdownloadidslist", "3"), "");
    EXPECT_EQ(Ask("deleteid", tagged + "<completedonly>1</completedonly>"), "0") << "not complete";
    EXPECT_EQ(Ask("deleteid", tagged), "1");
    // Deleting moves the record to the recycle bin, so the pointer may still be read; the ID list
    // then leaves it out.
    EXPECT_EQ(record->NodeID, kRecycleBinNodeID);
    EXPECT_EQ(Ask("getdownloadidslist"), "");
}

TEST_F(TKVInterfaceTest, QueueRequestsStartAndStopDownloads)
{
    // The limit is above the three downloads here, so none is held back for lack of a free place.
    Form->Options()->MaxNumberSimultaneouslyDownloads = 5;
    TDownloadFileData* first = Add("first.bin", dsPaused);
    TDownloadFileData* second = Add("second.bin", dsPaused, 21);
    // This one starts from dsError, which shows that startsheduled also takes up a failed
    // download.
    TDownloadFileData* scheduled = Add("scheduled.bin", dsError);
    scheduled->Sheduled = 1;
    const QString firstID = QString::number(first->ID);

    // The blanks around the ID must be ignored; getdownloadidslist itself returns IDs with a
    // trailing blank.
    Ask("startdownloads", " " + firstID + " ");
    // The check is that it left dsPaused, not which state it reached, since that depends on how
    // far the start has come.
    EXPECT_NE(first->State, dsPaused);
    Ask("stopdownloads", firstID);
    EXPECT_EQ(first->State, dsPaused);
    Ask("startsheduled");
    EXPECT_NE(scheduled->State, dsError);
    Ask("stopsheduled");
    EXPECT_EQ(scheduled->State, dsPaused);
    // second is neither named nor scheduled, so it must have stayed paused through all four
    // requests.
    EXPECT_EQ(second->State, dsPaused);

    // With subnodes left out, a node request has to act on the downloads of that node itself, so
    // 21 and 1 can be told apart below.
    Form->Options()->ShowDownloadsFromSubNodes = false;
    Ask("startnode", "21");
    EXPECT_NE(second->State, dsPaused);
    EXPECT_EQ(first->State, dsPaused);
    Ask("stopnode", "21");
    EXPECT_EQ(second->State, dsPaused);
    Ask("startnode", "x"); // category 1, the downloads themselves
    EXPECT_NE(first->State, dsPaused);
    Ask("stopall");
    EXPECT_EQ(first->State, dsPaused);
    Ask("startall");
    EXPECT_NE(first->State, dsPaused);
}

TEST_F(TKVInterfaceTest, SpeedModeAndSimultaneousLimit)
{
    QStringList chosen;
    NoteSpeedModes(chosen);
    // 1 to 4 choose Average, Slow, Smart and Manual. Anything else, be it 7, nothing or a word,
    // falls back to Unlimited, hence three of those at the end.
    for (const char* mode : {"1", "2", "3", "4", "7", "", "x"})
        Ask("changespeed", mode);
    EXPECT_EQ(chosen, (QStringList{"AverageSMAction", "SlowSMAction", "SmartSMAction", "ManualSMAction",
                                   "UnlimitedSMAction", "UnlimitedSMAction", "UnlimitedSMAction"}));

    TProgrammOptions& options = *Form->Options();
    options.MaxNumberSimultaneouslyDownloads = 4;
    // 11 and 0 are out of range, 4 is the value already set, and the last two are not numbers;
    // none may change the option.
    for (const char* refused : {"11", "0", "4", "", "x"}) {
        Ask("changemaxdownloads", refused);
        EXPECT_EQ(options.MaxNumberSimultaneouslyDownloads, 4) << refused;
    }
    Ask("changemaxdownloads", "2");
    EXPECT_EQ(options.MaxNumberSimultaneouslyDownloads, 2);
    // An accepted limit is written to the settings at once, not just kept in the running options.
    EXPECT_EQ(T3RKRegistry("Kelvane").ReadSetting("MaxNumberSimultaneouslyDownloads"), "2");
}

TEST_F(TKVInterfaceTest, ProgramsPowerAndExit)
{
    // Nothing hands this object over, so creating it is what diverts the power requests. It has to
    // exist before the first of them and stay in scope until the last.
    TRecordingPowerControl power;
    Ask("runapp", "<app>/usr/bin/tool</app><param>--one \"two words\"; rm -rf x</param>");
    ASSERT_EQ(Launcher.Started.size(), 1);
    // The parameters are split at blanks outside quotes and no shell reads them. The semicolon is
    // therefore an ordinary character that joins the quoted part, giving "two words;", and rm is
    // just another argument of the tool.
    EXPECT_EQ(Launcher.Started[0], (QStringList{"/usr/bin/tool", "--one", "two words;", "rm", "-rf", "x"}));

    Ask("standbymode");
    Ask("hibernatemode");
    Ask("shutdown");
    EXPECT_EQ(power.Actions, (QList<TPowerAction>{paSuspend, paHibernate, paPowerOff}));
    // Nothing is checked for these two beyond their returning without harm to the exit test that
    // follows.
    Ask("connectras", "<connection>office</connection>");
    Ask("disconnectras", "office");

    EXPECT_FALSE(Form->ExitRequested);
    EXPECT_EQ(Ask("exit"), "");
    // The request sets a flag and returns; the window still exists, so the plug-in's call can
    // finish first.
    EXPECT_TRUE(Form->ExitRequested);
}

// The link goes the road of a link handed over from outside, with the whole parameter text as its
// options, before the request returns.
TEST_F(TKVInterfaceTest, AddingUrlOpensTheAddWindowAtOnce)
{
    // The answer is empty with or without a URL, so this list is what tells the two cases apart.
    QStringList shown;
    // The factory runs when the intake needs a window, so the recording one takes the place of the
    // real dialog.
    Form->LinkIntake()->SetAddDownloadWindowFactory(
        [&shown](QWidget*) { return std::make_unique<TNotingAddWindow>(shown); });
    EXPECT_EQ(Ask("addingurl", "<description>d</description>"), "");
    EXPECT_TRUE(shown.isEmpty()) << "no URL: nothing";
    const QString parameters = "<url>http://127.0.0.1:1/new.bin</url><description>d</description>";
    EXPECT_EQ(Ask("addingurl", parameters), "");
    // The stored options are the complete parameter text, url element included, not only the
    // description.
    EXPECT_EQ(shown, QStringList{"http://127.0.0.1:1/new.bin " + parameters});
}

// The scheduler plug-in takes over only while the setting asks for it and the plug-in is enabled.
class TSchedulerPluginTest : public TKVInterfaceTest {
protected:
    // The order counts: the test disables the scheduler by its index 1 and expects recorder_a as
    // the remaining menu entry.
    QStringList PluginNames() const override { return {"recorder_a", "recorder_scheduler"}; }
};

TEST_F(TSchedulerPluginTest, TheSchedulerPluginReplacesTheSchedulerAndMenuItemsOpenSettings)
{
    EXPECT_FALSE(Form->IsSchedulerReplacedByPlugin(false)) << "the setting is not \"Yes\"";
    Form->Registry()->WriteSetting("ShedulerReplacedByPlugin", "Yes");
    Form->Options()->Language = "English";
    // Passing true also opens the plug-in's settings, as its log shows below; false only asks. The
    // language was set first because it is passed along, in lower case.
    EXPECT_TRUE(Form->IsSchedulerReplacedByPlugin(true));
    EXPECT_EQ(Form->SchedulerPluginTitle, "recorder_scheduler v.1.0");
    PluginFolder::TLoaded scheduler(Program + "Plugins/recorder_scheduler.so");
    EXPECT_EQ(scheduler.Lines().last(), "ShowSettings|<language>english</language>");

    TPluginManager& plugins = *Form->Plugins();
    // The setting still says "Yes", so this leaves the plug-in's own state as the reason for the
    // refusal. The query also clears the title it had stored.
    plugins.DisablePlugin(1);
    EXPECT_FALSE(Form->IsSchedulerReplacedByPlugin(false));
    EXPECT_EQ(Form->SchedulerPluginTitle, "");

    // The menu is listed again after the change, so that the disabled plug-in drops out before the
    // items are read.
    Form->ListPluginsInMenu();
    const QList<QAction*> items = Form->PluginsMenu()->actions();
    ASSERT_EQ(items.size(), 3) << "the options entry, a separator and only the enabled plug-in";
    EXPECT_EQ(items[0]->text(), "Plug-ins...");
    EXPECT_TRUE(items[1]->isSeparator());
    items[2]->trigger();
    EXPECT_EQ(A->Lines().last(), "ShowSettings|<language>english</language>");

    QList<int> pages;
    // The runner stands in for the options dialog, which would otherwise wait for a user, and
    // notes the page it was asked to open.
    Form->SetOptionsDialogRunner([&](QWidget*, TProgrammOptions&, int page) {
        pages << page;
        return 1;
    });
    items[0]->trigger();
    EXPECT_TRUE(Form->MainActionList()->Execute("PluginsMainMenuAction"));
    EXPECT_EQ(pages, (QList<int>{19, 19})) << "both open the plug-ins page";
}

} // namespace
