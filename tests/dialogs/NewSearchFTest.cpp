// The web-search window over the real main window, against a local nginx standing in for the portal:
// the search address it asks for (the access log is the proof), the shared history it keeps in
// "search.hnt", its history links and delete buttons, its category rules and a screenshot.
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "dialogs/download/NewSearchF.h"
#include "mainwindow/MainActionList.h"
#include "mainwindow/MainFormHarness.h"
#include "mainwindow/ModalAnswers.h"
#include "mainwindow/portal/MainFPortal.h"
#include "mainwindow/portal/PortalPane.h"
#include "mainwindow/portal/WebBrowser.h"
#include "peers/NginxPeer.h"
#include "support/KeyInput.h"

namespace {

class TNewSearchFTest : public TMainFormHarness {
protected:
    void SetUp() override
    {
        TMainFormHarness::SetUp();
        ASSERT_TRUE(Server.isValid());
        ASSERT_TRUE(Portal.Start(Server.path(),
                                 "access_log " + Server.path().toUtf8() +
                                     "/portal.log portal;\n"
                                     "location ~ \\.php$ { default_type text/html; return 200 '<html><head>"
                                     "<title>Found</title></head><body>$args</body></html>'; }",
                                 nullptr, "log_format portal '$request_method $request_uri';"));
        T3RKRegistry("Kelvane").WriteSetting("PortalHost", QStringLiteral("127.0.0.1:%1").arg(Portal.Port));
    }
    TNewSearchForm& Open()
    {
        Start().show();
        Window = new TNewSearchForm(Form.get(), *Form->Portal(), *Form->MainActionList());
        return *Window;
    }
    QStringList Requests() const
    {
        return QString::fromUtf8(TestEnv::ReadFile(Server.path() + "/portal.log"))
            .split('\n', Qt::SkipEmptyParts);
    }
    bool Requested(const QString& line)
    {
        const bool seen = TestEnv::WaitUntil(
            [&] {
                return Requests().contains(line) && Form->Portal()->Pane() &&
                       !Form->Portal()->Pane()->PortalBrowser->Busy();
            },
            10000);
        if (!seen)
            ADD_FAILURE() << "requests: " << Requests().join(" | ").toStdString();
        return seen;
    }
    QString HistoryFile() const { return TestEnv::ReadFile(Form->Folders().Temp + "search.hnt"); }
    // Shows the window for `category`, lets `act` work on it while it is open, and answers when it closed.
    void WhileShown(int category, std::function<void(TNewSearchForm&)> act)
    {
        OnNextModal([this, act](QWidget*) { act(*Window); });
        Window->ShowSearch(category);
    }
    static void TypeAndPressEnter(TNewSearchForm& window, const QString& text)
    {
        QLineEdit* edit = window.SSComboBox->lineEdit();
        edit->setFocus();
        edit->clear();
        TypeText(edit, text);
        PressKey(edit, Qt::Key_Return);
    }
    static void Click(QWidget* target)
    {
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    QTemporaryDir Server;
    Peers::TNginx Portal;
    TNewSearchForm* Window = nullptr; // a child of the main window
};

TEST_F(TNewSearchFTest, SearchGoesToThePortalEncodedAndIsKeptAsTyped)
{
    TNewSearchForm& window = Open();
    EXPECT_EQ(window.windowTitle(), "Search the portal - 127.0.0.1:" + QString::number(Portal.Port));
    WhileShown(3, [](TNewSearchForm& shown) { TypeAndPressEnter(shown, "  Blue Moon \u00fc "); });
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(Requested("GET /search.php?category=music&ss=Blue%20Moon%20%C3%BC&country=ENG"));
    EXPECT_EQ(Requests().size(), 1);
    EXPECT_EQ(HistoryFile(), QString("<ss>Blue Moon \u00fc</ss><cat>3</cat>\r\n"));
    EXPECT_EQ(Form->ShowingCategoryID, 70005);
    // The portal pane's search box offers the same history.
    EXPECT_EQ(Form->Portal()->Pane()->PortalSearchComboBox->itemText(0), QString("Blue Moon \u00fc"));

    // Another category is another entry; the same one in other letters moves the entry up.
    WhileShown(1, [](TNewSearchForm& shown) { TypeAndPressEnter(shown, "Blue Moon \u00fc"); });
    ASSERT_TRUE(Requested("GET /search.php?category=programs&ss=Blue%20Moon%20%C3%BC&country=ENG"));
    WhileShown(3, [](TNewSearchForm& shown) { TypeAndPressEnter(shown, "BLUE MOON \u00dc"); });
    EXPECT_EQ(HistoryFile(),
              QString("<ss>BLUE MOON \u00dc</ss><cat>3</cat>\r\n<ss>Blue Moon \u00fc</ss><cat>1</cat>\r\n"));
}

TEST_F(TNewSearchFTest, HistoryLinksRepeatAndDeleteButtonsRemoveSearches)
{
    QString lines;
    for (int i = 50; i >= 1; --i)
        lines += "<ss>query " + QString::number(i) + "</ss><cat>" + QString::number(i % 6) + "</cat>\r\n";
    QDir().mkpath(Home.path() + "/data/Kelvane/temp");
    TestEnv::WriteFile(Home.path() + "/data/Kelvane/temp/search.hnt", lines.toUtf8());
    TNewSearchForm& window = Open();
    WhileShown(-1, [this](TNewSearchForm& shown) {
        // The ten newest show, each with its category's name.
        EXPECT_EQ(shown.HistoryLabels[0]->text(), "query 50  [Games]");
        EXPECT_EQ(shown.HistoryLabels[9]->text(), "query 41  [Documents]");
        EXPECT_TRUE(shown.DeleteButtons[9]->isVisible());
        EXPECT_TRUE(shown.grab().save(ScreenshotPath("NewSearchForm")));
        // Deleting the second entry saves the history and shows the next one in its place.
        shown.DeleteButtons[1]->click();
        EXPECT_EQ(shown.HistoryLabels[1]->text(), "query 48  [All files]");
        EXPECT_FALSE(HistoryFile().contains("query 49<"));
        // A new search drops the oldest of the 50 (49 after the deletion, so none is dropped yet).
        TypeAndPressEnter(shown, "new one");
    });
    ASSERT_TRUE(Requested("GET /search.php?category=all&ss=new%20one&country=ENG"));
    QStringList kept = HistoryFile().split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(kept.size(), 50);
    WhileShown(-1, [](TNewSearchForm& shown) { TypeAndPressEnter(shown, "newer one"); });
    kept = HistoryFile().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(kept.size(), 50);
    EXPECT_EQ(kept.first(), "<ss>newer one</ss><cat>0</cat>");
    EXPECT_EQ(kept.last(), "<ss>query 2</ss><cat>2</cat>");

    // A link repeats its search in its own category and moves it to the top.
    WhileShown(-1, [](TNewSearchForm& shown) { Click(shown.HistoryLabels[2]); });
    ASSERT_TRUE(Requested("GET /search.php?category=games&ss=query%2050&country=ENG"));
    EXPECT_TRUE(HistoryFile().startsWith("<ss>query 50</ss><cat>2</cat>\r\n<ss>newer one</ss>"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(TNewSearchFTest, CategoryRulesAndTheEmptyQuery)
{
    Open();
    // The main window's six search commands open the window on their categories.
    QList<int> asked;
    Form->Portal()->ShowSearchWindow = [&asked](int category) { asked << category; };
    for (const char* name : {"SearchFilesAction", "SearchProgramsAction", "SearchGamesAction",
                             "SearchMusicAction", "SearchArchivesAction", "SearchDocumentsAction"})
        Form->MainActionList()->Execute(name, TMainActionList::ByUser);
    EXPECT_EQ(asked, (QList<int>{0, 1, 2, 3, 4, 5}));
    QList<TSeenBox> seen;
    WhileShown(2, [&seen](TNewSearchForm& shown) {
        EXPECT_EQ(shown.CategoryComboBox->currentIndex(), 2);
        shown.SSComboBox->setEditText("half typed");
        // An empty query is refused with a message; the window stays.
        shown.SSComboBox->setEditText("   ");
        OnNextModal([](QWidget* box) { VisibleButtons(box).value(0)->click(); }, &seen);
        shown.SSSpeedButton->click();
        EXPECT_TRUE(shown.isVisible());
        shown.SSComboBox->setEditText("half typed");
        shown.reject();
    });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].Text, "Type what to search for.");
    // The category already chosen keeps the query; another clears it.
    WhileShown(2, [](TNewSearchForm& shown) {
        EXPECT_EQ(shown.SSComboBox->currentText(), "half typed");
        shown.reject();
    });
    WhileShown(4, [](TNewSearchForm& shown) {
        EXPECT_EQ(shown.SSComboBox->currentText(), "");
        EXPECT_EQ(shown.CategoryComboBox->currentIndex(), 4);
        shown.reject();
    });
    EXPECT_TRUE(Requests().isEmpty());
}

} // namespace
