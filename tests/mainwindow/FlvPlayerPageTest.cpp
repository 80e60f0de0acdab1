// The FLV player page: the template filled for the page's markup and script, and a finished file opened
// in it or with the desktop's program, on a program folder of its own.
#include "mainwindow/portal/FlvPlayerPage.h"

#include "MainFormHarness.h"
#include "mainwindow/tray/HintF.h"

#include <QDir>
#include <QPushButton>
#include <QUrl>

namespace {

// Follows the player page from its template text to what is opened. One plain test covers the
// player size and the filling of placeholders; the fixture's tests start the main window on a
// program folder with or without the template, then compare the filled page in the temp folder and
// the URLs given to the opener. The placeholders here stand in markup text, in an attribute and in
// script strings of both quote kinds, so one value needs different escaping by position.
const QByteArray PageTemplate =
    "<html><head><title>TITLE_PAR</title>"
    "<script src=\"SWFOBJ_FN_PAR\"></script></head><body><script>"
    "var so = new SWFObject(\"PLAYER_FN_PAR\", \"p\", \"WIDTH_PAR\", \"HEIGHT_PAR\");"
    "so.addVariable(\"file\", \"FILE_NAME_PAR\");"
    "so.addVariable(\"image\", 'FILE_NAME_IMG_PAR');</script></body></html>";

class FlvPlayerPageTest : public TMainFormHarness {
protected:
    QString ProgramFolder;

    // The main window on a program folder that holds the build's own files and, when asked, the template.
    void StartWithProgramFolder(bool withTemplate, const QStringList& arguments = {})
    {
        // The trailing slash matters, because file names are appended to this string directly.
        ProgramFolder = Home.filePath("program") + "/";
        ASSERT_TRUE(QDir().mkpath(ProgramFolder));
        const QString build = qEnvironmentVariable("KV_BINARY_DIR") + "/";
        // QFile::copy does not overwrite, so a second start in the same test keeps the files
        // already there.
        for (const char* name : {"kelvane.dat", "nodelist.xml", "typeconn.cfg", "bugtype.cfg"})
            QFile::copy(build + name, ProgramFolder + name);
        if (withTemplate) {
            ASSERT_TRUE(TestEnv::WriteFile(ProgramFolder + "playflv.html", PageTemplate));
        }
        TMainFormParameters parameters;
        parameters.ProgramFolder = ProgramFolder;
        parameters.Arguments = arguments;
        // With the timer off, nothing ticks until a test calls TimerTimer() itself.
        parameters.StartTimer = false;
        // The clock reads ClockTime at each call, so it follows later changes of that member.
        parameters.Clock = [this] { return ClockTime; };
        Form.Start(parameters);
    }
    QStringList OpenedFiles() const
    {
        QStringList files;
        for (const QUrl& url : Launcher.Opened)
            files << url.toLocalFile();
        return files;
    }
};

} // namespace

TEST(FlvPlayerPageFill, EveryValueIsEscapedForWhereItStands)
{
    // The size depends on "&fmt=" with the ampersand: "?fmt=18" falls back to 640 by 380, as does
    // an empty address. With both 22 and 18 present, as in the third row, the result is the 18
    // size.
    const struct {
        const char* URL;
        int Width, Height;
    } sizes[] = {{"http://v.example/x?a=1&fmt=18", 853, 500},
                 {"http://v.example/x?a=1&fmt=22", 1280, 740},
                 {"http://v.example/x?a=1&fmt=22&fmt=18", 853, 500},
                 {"http://v.example/x?fmt=18", 640, 380},
                 {"", 640, 380}};
    for (const auto& s : sizes)
        EXPECT_EQ(FlvPlayerSize(s.URL), QSize(s.Width, s.Height)) << s.URL;

    // The inputs hold what could break out of their place: quotes, backslashes, a closing script
    // tag, and a title that contains a placeholder's own name.
    const QString page =
        FillFlvPlayerPage(QString::fromLatin1(PageTemplate), "C:\\Kv\\", "D:\\v\\a\"b'</script>.flv",
                          "<b>x</b> & \"TITLE_PAR\"\\", 640, 380);
    // In markup the special characters become decimal references, so "<" turns into "&#60;". In
    // script, backslashes are doubled and quotes and angle brackets become hex escapes, which
    // keeps the path from ending the string or the script element. TITLE_PAR inside the title
    // survives, so inserted values are not filled again.
    EXPECT_EQ(page, "<html><head><title>&#60;b&#62;x&#60;/b&#62; &#38; &#34;TITLE_PAR&#34;&#92;</title>"
                    "<script src=\"file://C:&#92;Kv&#92;swfobject.js\"></script></head><body><script>"
                    "var so = new SWFObject(\"file://C:\\\\Kv\\\\flvplayer.swf\", \"p\", \"640\", \"380\");"
                    "so.addVariable(\"file\", \"D:\\\\v\\\\a\\x22b\\x27\\x3C/script\\x3E.flv\");"
                    "so.addVariable(\"image\", 'C:\\\\Kv\\\\playflvimg.jpg');</script></body></html>");
}

TEST_F(FlvPlayerPageTest, AFinishedVideoOpensInThePageAndAnythingElseWithTheDesktop)
{
    StartWithProgramFolder(true);
    // No such file is written, so this call does not depend on the video being there. The
    // upper-case extension must still be taken as a video.
    const QString video = Home.filePath("Clip One.FLV");
    Form->OpenDownloadedFile(video, "http://v.example/watch?v=1&fmt=22");
    const QString filled = Form->Folders().Temp + "playflv.html";
    // What opens is the filled page, not the video itself.
    ASSERT_EQ(OpenedFiles(), QStringList{filled});
    const QString page = QString::fromUtf8(TestEnv::ReadFile(filled));
    EXPECT_TRUE(page.contains("<title>Clip One.FLV</title>")) << page.toStdString();
    // The "&fmt=22" of the source address reaches the page as its player size.
    EXPECT_TRUE(page.contains("\"1280\", \"740\"")) << page.toStdString();
    EXPECT_TRUE(page.contains("\"file\", \"" + video + "\""));
    EXPECT_TRUE(page.contains("file://" + ProgramFolder + "swfobject.js"));

    // The completion pop-up's open button takes the same road.
    TDownloadFileData* record = AddPaused("http://v.example/clip.flv");
    ASSERT_TRUE(record);
    // The pop-up is given only the record's ID, so the path and the state have to be in place
    // before it is shown.
    record->TargetPath = video;
    record->State = dsComplete;
    Launcher.Opened.clear();
    Form->BaloonHint()->ShowDownloadComplete(record->ID);
    THintForm* popUp = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<THintForm*>(widget); form && form->isVisible())
            popUp = form;
    ASSERT_TRUE(popUp);
    popUp->Button1->click();
    EXPECT_EQ(OpenedFiles(), QStringList{filled});

    Launcher.Opened.clear();
    // With the flag set even an flv goes to the desktop. It is cleared before the mp3, which
    // therefore goes there because of its type alone.
    Form->FlvOwnedByOtherPlayer = true;
    Form->OpenDownloadedFile(video, QString());
    Form->FlvOwnedByOtherPlayer = false;
    Form->OpenDownloadedFile(Home.filePath("song.mp3"), QString());
    EXPECT_EQ(OpenedFiles(), QStringList({video, Home.filePath("song.mp3")}));

    QString caption, second;
    // Programs get one pair of captions and other files another; media files get a single caption,
    // and the 0 stands for an empty second one.
    const struct {
        const char* Name;
        int First, Second;
    } captions[] = {{"setup.EXE", 30018, 30019}, {"x.xpi", 30018, 30019}, {"a.Mp4", 30020, 0},
                    {"a.rm", 30020, 0},          {"a.zip", 30014, 30015}, {"noext", 30014, 30015}};
    for (const auto& c : captions) {
        Form->GetOpenActionCaptions(c.Name, caption, second);
        EXPECT_EQ(caption, Form->InterfaceText(lsOtherForms, c.First)) << c.Name;
        // Without this check, a text missing from the language table would compare equal to itself
        // and pass.
        EXPECT_FALSE(caption.isEmpty()) << c.Name;
        EXPECT_EQ(second, c.Second ? Form->InterfaceText(lsOtherForms, c.Second) : QString()) << c.Name;
    }
}

// The desktop opens a video with the program while it is not running: the first tick plays it, once.
TEST_F(FlvPlayerPageTest, AVideoNamedAtTheFirstStartPlaysInThePage)
{
    const QString video = Home.filePath("opened.flv");
    ASSERT_TRUE(TestEnv::WriteFile(video, "FLV"));
    StartWithProgramFolder(true, {"-playflv", video});
    EXPECT_TRUE(Launcher.Opened.isEmpty());
    Form->TimerTimer();
    const QString filled = Form->Folders().Temp + "playflv.html";
    ASSERT_EQ(OpenedFiles(), QStringList{filled});
    EXPECT_TRUE(QString::fromUtf8(TestEnv::ReadFile(filled)).contains(video));
    // A second tick must not open the video again, so the argument is used up by the first.
    Form->TimerTimer();
    EXPECT_EQ(OpenedFiles().size(), 1);
    Form.reset();

    Launcher.Opened.clear();
    StartWithProgramFolder(true, {"-playflv", Home.filePath("missing.flv")});
    // A named file that does not exist opens nothing, not even an empty page.
    Form->TimerTimer();
    EXPECT_TRUE(Launcher.Opened.isEmpty());
}

TEST_F(FlvPlayerPageTest, WithoutTheTemplateTheVideoOpensWithTheDesktop)
{
    StartWithProgramFolder(false);
    const QString video = Home.filePath("clip.flv");
    // The false result tells the caller that nothing was opened. The list checked below holds the
    // video once, from OpenDownloadedFile alone.
    EXPECT_FALSE(Form->PlayFlvFile(video, QString()));
    Form->OpenDownloadedFile(video, QString());
    EXPECT_EQ(OpenedFiles(), QStringList{video});
    EXPECT_FALSE(QFile::exists(Form->Folders().Temp + "playflv.html"));
}
