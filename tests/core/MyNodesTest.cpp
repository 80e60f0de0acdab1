/*
 * Checks the category tree kept in nodelist.xml: how it is built, written, read, repaired,
 * searched and rearranged. Tests that need the constructor's work, which is loading, adding fixed
 * nodes and recovering, go through Open; tests that need exact contents start from Bare and add
 * their own nodes. Both put their files in a temporary folder, so a test can damage or compare
 * them byte for byte. Nodes refer to each other by ID and ParentID, while their order in the list
 * decides the order of siblings, so many checks compare positions as well as contents.
 */
#include "core/MyNodes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/TestEnv.h"

namespace {

class MyNodesTest : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Data() const { return Dir.path() + "/data/"; }
    QString Program() const { return Dir.path() + "/program/"; }
    QString File() const { return Data() + "nodelist.xml"; }

    void SetUp() override
    {
        QDir().mkpath(Data());
        QDir().mkpath(Program());
    }
    // The constructor reads the file at once, so a test must put its file in place before this
    // call.
    std::unique_ptr<TMyNodeList> Open() { return std::make_unique<TMyNodeList>(File(), "/dl/", Program()); }
    // An empty list on the file (the tree the constructor recovers into a scratch file is dropped).
    std::unique_ptr<TMyNodeList> Bare(const QString& file)
    {
        auto list = std::make_unique<TMyNodeList>(Dir.path() + "/scratch.xml", "/dl/", Program());
        QFile::remove(Dir.path() + "/scratch.xml");
        // The name is changed only after construction, so the constructor neither reads nor
        // replaces the test's own file. A test can therefore save with one list and load the same
        // file with another.
        list->FileName = file;
        list->Nodes.clear();
        return list;
    }
    // IDs come in list order, so comparing them checks the placement of nodes as well as their
    // presence.
    QList<int> Ids(const TMyNodeList& list) const
    {
        QList<int> ids;
        for (const auto& node : list.Nodes)
            ids << node->ID;
        return ids;
    }
};

} // namespace

TEST_F(MyNodesTest, MissingFileGivesDefaultTreeWithAddedFixedNodes)
{
    auto list = Open();
    const QList<int> ids = Ids(*list);
    // History before 4, portal before 3, autoupdate after 24.
    const QList<int> expected = {2,      1,      21,     22, 23,    24,    5,     51,    100000, 100001,
                                 100002, 100003, 100004, 4,  70000, 70001, 70002, 70003, 70004,  70005,
                                 70006,  3,      31,     32, 33,    34,    35,    36};
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(list->FindNode(1)->ImageIndex, 34);
    EXPECT_EQ(list->FindNode(5)->NodeType, 1);
    EXPECT_EQ(list->FindNode(5)->ImageIndex, 35);
    EXPECT_EQ(list->FindNode(5)->ParentID, 2);
    ASSERT_TRUE(list->FindNode(51)->Schedule);
    EXPECT_EQ(list->FindNode(51)->Schedule->SActive, 1);
    EXPECT_EQ(list->FindNode(51)->SaveTo, "/dl/Autoupdate/");
    EXPECT_EQ(list->FindNode(21)->SaveTo, QString::fromUtf8("/dl/Программы/"));
    EXPECT_TRUE(list->FindNode(4)->SaveTo.isEmpty());
    EXPECT_TRUE(list->FindNode(70000)->Expanded);
    EXPECT_EQ(list->FindNode(70003)->ImageIndex, 53);
    EXPECT_TRUE(QFile::exists(File()));

    // Portal nodes are no fixed folder-less nodes: they gain a folder on their first load from the file.
    ASSERT_TRUE(list->SaveToFile());
    auto again = Open();
    EXPECT_EQ(Ids(*again), expected);
    EXPECT_EQ(again->FindNode(70001)->SaveTo, "/dl/Programs/");
    // Node 70001 has its folder only after the second load, so the first save cannot serve as the
    // reference. The second save already contains it, and from then on loading and saving must
    // reproduce the same bytes.
    ASSERT_TRUE(again->SaveToFile());
    const QByteArray second = TestEnv::ReadFile(File());
    ASSERT_TRUE(Open()->SaveToFile());
    EXPECT_EQ(TestEnv::ReadFile(File()), second);
}

TEST_F(MyNodesTest, ShippedDefaultFileIsTheBuiltInTree)
{
    // The resource file and the built-in text are two copies of one tree; a change to either must
    // be made in both, down to the line ends.
    EXPECT_EQ(TestEnv::ReadFile(TestEnv::SourceDir() + "/resources/nodelist.xml"),
              TMyNodeList::DefaultFileText());
}

TEST_F(MyNodesTest, FileIsWrittenByteForByte)
{
    auto list = Bare(File());
    list->NextID = 7;
    // The name goes through the file's own escaping: an ampersand is written as the quot entity,
    // an at sign as the amp entity, and a double quote stays plain. Reading must use the same
    // mapping, or the name does not come back unchanged.
    list->AddNode(2, 0, 1, "R&D <x> 'q' @\"", "", "", 0, true);
    list->AddNode(5, 2, 1, "Auto", "/s/", "EXE 'a\\.b'", 35, false);
    auto daily = std::make_unique<TNodeSheduleData>();
    daily->SType = 0;
    daily->SActionType = 0;
    // Times are fractions of a day: 0.5 is noon and 1/86400 is one second, which gives 12:00:01 in
    // the file.
    daily->STime = 0.5 + 1.0 / 86400;
    daily->SPeriod = 30;
    daily->SLastUpdateTime = 45000.25;
    list->AddNode(60, 5, 2, "Cat", "/s/c/", "", 36, false, std::move(daily));
    // SActive and SActionType are left at their defaults here, and the expected text shows both as
    // 1.
    auto weekly = std::make_unique<TNodeSheduleData>();
    weekly->SType = 2;
    weekly->SDaysOfWeek = "26";
    weekly->SLastUpdateTime = 45000.25; // not written for a timed schedule
    list->AddNode(61, 5, 2, "Week", "/s/w/", "", 36, false, std::move(weekly));
    list->AddNode(62, 5, 2, "NoSchedule", "/s/n/", "", 36, false);
    ASSERT_TRUE(list->SaveToFile());
    // Empty fields leave out their element: node 2 has neither SaveTo nor ExtList, and node 62 has
    // no schedule elements because it has no schedule. Other programs' files are not the measure
    // here; element order, indentation and CRLF line ends are all part of the comparison.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NodeList\r\n   NextID=\"7\">\r\n"
        " <MyNode>\r\n"
        "         <ID>2</ID>\r\n         <ParentID>0</ParentID>\r\n"
        "         <NodeType>1</NodeType>\r\n"
        "         <Name>R&quot;D &lt;x&gt; &apos;q&apos; &amp;\"</Name>\r\n"
        "         <ImageIndex>0</ImageIndex>\r\n         <Expanded>1</Expanded>\r\n"
        " </MyNode>\r\n <MyNode>\r\n"
        "         <ID>5</ID>\r\n         <ParentID>2</ParentID>\r\n"
        "         <NodeType>1</NodeType>\r\n         <Name>Auto</Name>\r\n"
        "         <SaveTo>/s/</SaveTo>\r\n         <ExtList>EXE &apos;a\\.b&apos;</ExtList>\r\n"
        "         <ImageIndex>35</ImageIndex>\r\n         <Expanded>0</Expanded>\r\n"
        " </MyNode>\r\n <MyNode>\r\n"
        "         <ID>60</ID>\r\n         <ParentID>5</ParentID>\r\n"
        "         <NodeType>2</NodeType>\r\n         <Name>Cat</Name>\r\n"
        "         <SaveTo>/s/c/</SaveTo>\r\n"
        "         <ImageIndex>36</ImageIndex>\r\n         <Expanded>0</Expanded>\r\n"
        "         <SActive>1</SActive>\r\n         <SType>0</SType>\r\n"
        "         <SActionType>0</SActionType>\r\n         <STime>12:00:01</STime>\r\n"
        "         <SPeriod>30</SPeriod>\r\n"
        "         <SLastUpdateTime>45000.25</SLastUpdateTime>\r\n"
        " </MyNode>\r\n <MyNode>\r\n"
        "         <ID>61</ID>\r\n         <ParentID>5</ParentID>\r\n"
        "         <NodeType>2</NodeType>\r\n         <Name>Week</Name>\r\n"
        "         <SaveTo>/s/w/</SaveTo>\r\n"
        "         <ImageIndex>36</ImageIndex>\r\n         <Expanded>0</Expanded>\r\n"
        "         <SActive>1</SActive>\r\n         <SType>2</SType>\r\n"
        "         <SActionType>1</SActionType>\r\n"
        "         <SDaysOfWeek>26</SDaysOfWeek>\r\n"
        " </MyNode>\r\n <MyNode>\r\n"
        "         <ID>62</ID>\r\n         <ParentID>5</ParentID>\r\n"
        "         <NodeType>2</NodeType>\r\n         <Name>NoSchedule</Name>\r\n"
        "         <SaveTo>/s/n/</SaveTo>\r\n"
        "         <ImageIndex>36</ImageIndex>\r\n         <Expanded>0</Expanded>\r\n"
        " </MyNode>\r\n</NodeList>\r\n";
    EXPECT_EQ(TestEnv::ReadFile(File()), expected);

    // A second list does the reading, so nothing can be left over from the one that wrote the
    // file.
    auto read = Bare(File());
    read->LoadFromFile(File());
    ASSERT_EQ(read->Count(), 5);
    EXPECT_EQ(read->FindNode(2)->Name, "R&D <x> 'q' @\"");
    EXPECT_EQ(read->FindNode(5)->ExtList, "EXE 'a\\.b'");
    const TNodeSheduleData* schedule = read->FindNode(60)->Schedule.get();
    ASSERT_TRUE(schedule);
    EXPECT_EQ(schedule->SPeriod, 30);
    EXPECT_DOUBLE_EQ(schedule->SLastUpdateTime, 45000.25);
    // The file holds whole seconds as text, so the fraction is rebuilt from hours, minutes and
    // seconds and may differ in its last digits.
    EXPECT_NEAR(schedule->STime, 0.5 + 1.0 / 86400, 1e-9);
    EXPECT_EQ(read->FindNode(61)->Schedule->SDaysOfWeek, "26");
    // The 45000.25 given to this node was left out of the file, so it reads back as 0.
    EXPECT_EQ(read->FindNode(61)->Schedule->SLastUpdateTime, 0);
    EXPECT_FALSE(read->FindNode(62)->Schedule);
}

TEST_F(MyNodesTest, OlderFileGainsMissingNodesAndIsNotUnescaped)
{
    // The fixture is copied first because the save below overwrites the file.
    ASSERT_TRUE(
        TestEnv::WriteFile(File(), TestEnv::ReadFile(TestEnv::FixturePath("mynodes/old-nodelist.xml"))));
    auto list = Open();
    EXPECT_EQ(list->NextID, 25);
    EXPECT_EQ(list->FindNode(21)->Name, "Prog&quot;rams"); // no UTF-8 declaration: taken as it stands
    EXPECT_EQ(list->FindNode(1)->ImageIndex, 34);
    // Added nodes go to fixed places: 5 and 51 directly after 24, the portal nodes up to 70006
    // directly before 3, and the history nodes up to 100004 directly before 4.
    EXPECT_EQ(list->IndexOfNode(5), list->IndexOfNode(24) + 1);
    EXPECT_EQ(list->IndexOfNode(51), list->IndexOfNode(24) + 2);
    EXPECT_EQ(list->IndexOfNode(70006), list->IndexOfNode(3) - 1);
    EXPECT_EQ(list->IndexOfNode(100004), list->IndexOfNode(4) - 1);
    EXPECT_TRUE(
        list->FindNode(24)->ExtList.startsWith("AVI MPG MPEG QT WMV MOV FLV MKV TS MP4 '[a-z]{2,5}tube"));
    // The next save writes UTF-8 with escapes.
    ASSERT_TRUE(list->SaveToFile());
    const QByteArray saved = TestEnv::ReadFile(File());
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The name was loaded with its entity as plain text, so the ampersand in it is now an ordinary
    // character. It is escaped to the quot entity and the remaining letters "quot;" follow it.
    EXPECT_TRUE(saved.contains("<Name>Prog&quot;quot;rams</Name>"));
}

TEST_F(MyNodesTest, PortalUpgradesFollowWhichNodesArePresent)
{
    struct Case {
        QList<int> present;
        QList<int> added;
    };
    // What is added depends on the nodes found, not simply on what is absent: a lone 70005 gains
    // 70006 but none of the five nodes from 70000 to 70004.
    const Case cases[] = {
        {{70000, 70001, 70002, 70004, 70005}, {70003, 70006}},
        {{70000, 70001, 70002, 70003, 70004, 70005, 70006}, {}},
        {{70005}, {70006}},
    };
    for (const Case& c : cases) {
        auto list = Bare(File());
        // Node 3 is the one that the portal nodes are placed before.
        list->AddNode(3, 0, 0, "U", "", "", 1, false);
        for (int id : c.present)
            list->AddNode(id, id == 70000 ? 0 : 70000, 0, "P", "", "", 1, false);
        ASSERT_TRUE(list->SaveToFile());
        list->LoadFromFile(File());
        QList<int> added;
        for (int id = 70000; id <= 70006; ++id)
            if (!c.present.contains(id) && list->FindNode(id))
                added << id;
        EXPECT_EQ(added, c.added);
        // The count also shows that loading into a filled list replaces its nodes instead of
        // appending to them, and that no portal node is added twice.
        EXPECT_EQ(list->Count(), 1 + c.present.size() + c.added.size());
    }
}

TEST_F(MyNodesTest, InvalidNodeWritesNothing)
{
    auto list = Bare(File());
    // One valid save provides the contents that each rejected save must leave untouched.
    list->AddNode(21, 2, 2, "Programs", "/a/", "", 0, false);
    ASSERT_TRUE(list->SaveToFile());
    const QByteArray before = TestEnv::ReadFile(File());
    struct Case {
        int id;
        QString name;
        int type;
        QString saveTo;
    };
    // The cases are an empty name, a negative ID, a type of 11, and question marks in both name
    // and folder. The last differs from node 23 below, whose folder is intact and whose name can
    // be repaired.
    const Case cases[] = {
        {30000, "", 2, "/x/"}, {-3, "Neg", 2, "/x/"}, {30000, "Bad", 11, "/x/"}, {22, "???", 2, "/x?/"}};
    for (const Case& c : cases) {
        TMyNode* node = list->AddNode(c.id, 2, (unsigned char)c.type, c.name, c.saveTo, "", 0, false);
        EXPECT_FALSE(list->SaveToFile()) << c.id;
        EXPECT_EQ(TestEnv::ReadFile(File()), before);
        // The bad node is taken out again so that the next case fails for its own reason.
        list->DeleteNode(node->ID);
    }
    // A damaged default name is repaired in the list and the file.
    list->AddNode(23, 2, 2, "???", "/m/", "", 0, false);
    EXPECT_TRUE(list->SaveToFile());
    EXPECT_EQ(list->FindNode(23)->Name, QString::fromUtf8("Музыка"));
}

TEST_F(MyNodesTest, NewIdsAvoidIdsInUseAndFixedRanges)
{
    auto list = Bare(File());
    list->NextID = 1; // as after a file without NextID
    // 6 and 7 lie directly above the fixed low IDs, and 41 lies directly above the barred range
    // from 30 to 40, so both edges are tested against IDs already in use.
    for (int id : {6, 7, 41})
        list->AddNode(id, 2, 2, QString::number(id), "", "", 0, false);
    QList<int> ids;
    // Counting upwards, forty IDs would run 8 to 20, 25 to 29, 42 to 50 and 52 to 64, which is
    // enough to cross each barred range.
    for (int i = 0; i < 40; ++i)
        ids << list->AddNode(-1, 2, 2, "n", "", "", 0, false)->ID;
    for (int id : ids) {
        EXPECT_FALSE(id <= 7 || (id >= 21 && id <= 24) || (id >= 30 && id <= 41) || id == 51) << id;
        EXPECT_EQ(ids.count(id), 1);
    }
    // 69999 is the last ID below the portal nodes. Once it is taken AddNode returns null instead
    // of entering their range, so callers that ask for a new ID must check the result.
    list->NextID = 69999;
    EXPECT_EQ(list->AddNode(-1, 2, 2, "last", "", "", 0, false)->ID, 69999);
    EXPECT_EQ(list->AddNode(-1, 2, 2, "none", "", "", 0, false), nullptr);
}

TEST_F(MyNodesTest, CategoryByUrlAndByExtension)
{
    auto list = Bare(File());
    // Node 1 is the answer when no category matches.
    list->AddNode(1, 2, 1, "All", "/all/", "", 0, false);
    list->AddNode(21, 2, 2, "Programs", "/p/", "EXE msi", 0, false);
    // The list mixes bare extensions with quoted regular expressions. '(bad' does not compile, and
    // the pattern after it must still work.
    list->AddNode(24, 2, 2, "Video", "/v/", "AVI '[a-z]{2,5}tube\\.(com|ru)' '(bad' 'VIDEO\\.'", 0, false);
    list->AddNode(30100, 2, 2, "Docs", "/d/", "PDF '\\/docs\\/'", 0, false);
    struct Case {
        QString url;
        int id;
        QString saveTo;
    };
    // Only quoted patterns take part here: file.exe falls to node 1 although node 21 lists EXE.
    const Case byUrl[] = {
        {"http://www.mytube.com/watch", 24, "/v/"},
        {"http://host/VIDEO.x", 24, "/v/"},       // patterns are case-sensitive
        {"http://host/video.x", 1, "/all/"},      //
        {"http://site/docs/a.pdf", 30100, "/d/"}, // a rejected pattern is skipped
        {"http://site/file.exe", 1, "/all/"},
    };
    for (const Case& c : byUrl) {
        QString saveTo;
        EXPECT_EQ(list->FindCategoryByURL(c.url, saveTo), c.id) << c.url.toStdString();
        EXPECT_EQ(saveTo, c.saveTo);
    }
    // The url field holds an extension here. Case does not matter, and "tube" finds nothing
    // because it occurs only inside a pattern.
    const Case byExtension[] = {
        {"exe", 21, "/p/"},   {"MSI", 21, "/p/"}, {"avi", 24, "/v/"},  {"pdf", 30100, "/d/"},
        {"tube", 1, "/all/"}, {"", 1, "/all/"},   {"zip", 1, "/all/"},
    };
    for (const Case& c : byExtension) {
        QString saveTo;
        EXPECT_EQ(list->FindCategoryByExtension(c.url, saveTo), c.id) << c.url.toStdString();
        EXPECT_EQ(saveTo, c.saveTo);
    }
    // Without node 1 the answer stays 1 with no folder.
    list->DeleteNode(1);
    // The starting "x" shows that the output is cleared rather than left alone.
    QString saveTo = "x";
    EXPECT_EQ(list->FindCategoryByExtension("zip", saveTo), 1);
    EXPECT_TRUE(saveTo.isEmpty());
    // The compiled patterns and the extensions follow a changed list.
    list->FindNode(24)->ExtList = "'^ftp:' MKV";
    EXPECT_EQ(list->FindCategoryByURL("ftp://a/b", saveTo), 24);
    EXPECT_EQ(list->FindCategoryByExtension("mkv", saveTo), 24);
    EXPECT_EQ(list->FindCategoryByExtension("avi", saveTo), 1);
    ASSERT_TRUE(list->RemoveExtension(24, "mkv"));
    EXPECT_EQ(list->FindCategoryByExtension("mkv", saveTo), 1);
}

TEST_F(MyNodesTest, ExtensionListEditing)
{
    // A space inside quotes does not split an item, so 'x y' stays one pattern.
    TMyNode node(22, 2, 2, "A", "", " EXE ZIP 'x y' RAR 'z' ", 0, false);
    EXPECT_EQ(node.GetExtensions(), "EXE ZIP RAR");
    EXPECT_EQ(node.GetPatterns(), "'x y' 'z'");
    TMyNode odd(22, 2, 2, "A", "", "EXE' 'abc'", 0, false); // closing mark first: left whole
    EXPECT_EQ(odd.GetExtensions(), "EXE' 'abc'");

    auto list = Bare(File());
    list->AddNode(21, 2, 2, "Programs", "", "EXE MSI", 0, false);
    list->AddNode(22, 2, 2, "Archives", "", "EXE ZIP '\\.Zip' RAR", 0, false);
    EXPECT_TRUE(list->RemoveExtension(22, "zip"));
    // The remaining text is rewritten in lower case, patterns included. Only the bare word zip is
    // removed; the pattern that contains it stays.
    EXPECT_EQ(list->FindNode(22)->ExtList, "exe '\\.zip' rar");
    EXPECT_FALSE(list->RemoveExtension(99, "zip"));

    QString extension, name;
    list->FindNode(22)->ExtList = "ZIP";
    // Two words are taken, exe by node 21 and zip by node 22, and the answer names 22 with zip.
    // The double space does not count as an empty extension.
    EXPECT_EQ(list->FindExtensionConflict("exe  zip", 30100, extension, name), 22);
    EXPECT_EQ(extension, "zip");
    EXPECT_EQ(name, "Archives");
    // Node 21 is the one being edited, so its own EXE is no conflict, and both outputs are emptied
    // of the previous answer.
    EXPECT_EQ(list->FindExtensionConflict("exe", 21, extension, name), -1);
    EXPECT_TRUE(extension.isEmpty() && name.isEmpty());
}

TEST_F(MyNodesTest, TreeWalks)
{
    auto list = Open();
    auto* a = list->AddNode(-1, 2, 2, "A", "", "", 0, false);
    auto* b = list->AddNode(-1, a->ID, 2, "B", "", "", 0, false);
    auto* c = list->AddNode(-1, 2, 2, "C", "", "", 0, false);
    // Each ID has a space on both sides, so a search for one ID cannot match part of a longer one.
    const QString ids = QString(" %1  %2 ").arg(a->ID).arg(b->ID);
    EXPECT_EQ(list->GetSubtreeIDs(a->ID), ids);
    EXPECT_TRUE(list->IsInside(b->ID, 2));
    EXPECT_FALSE(list->IsInside(a->ID, b->ID));
    const QString tree = list->GetTreeText(2, 0);
    EXPECT_TRUE(tree.startsWith(QString::fromUtf8("21 Программы\r\n")));
    EXPECT_TRUE(tree.contains(QString("%1 A\r\n%2   B\r\n%3 C\r\n").arg(a->ID).arg(b->ID).arg(c->ID)));
    // The leading line break ties the match to the start of a line; a plain "1 " would also be
    // found in "21 ". One is put before the tree so that its first line is covered too.
    for (const char* hidden : {"\r\n1 ", "\r\n4 ", "\r\n5 ", "\r\n51 "})
        EXPECT_FALSE(("\r\n" + tree).contains(hidden)) << hidden;

    EXPECT_TRUE(list->CanMoveNode(c->ID, a->ID));
    EXPECT_FALSE(list->CanMoveNode(a->ID, b->ID)); // its own descendant
    EXPECT_FALSE(list->CanMoveNode(a->ID, a->ID)); // itself
    EXPECT_FALSE(list->CanMoveNode(a->ID, 5));
    EXPECT_FALSE(list->CanMoveNode(51, a->ID));
    EXPECT_FALSE(list->CanMoveNode(c->ID, 3)); // fixed node
    EXPECT_FALSE(list->CanMoveNode(c->ID, 2)); // already there
    // This move was allowed above; the new child named C under A is what now forbids it.
    list->AddNode(-1, a->ID, 2, "C", "", "", 0, false);
    EXPECT_FALSE(list->CanMoveNode(c->ID, a->ID)); // a sibling of that name

    // With true the call only asks whether the move is possible. Had it moved C as well, the next
    // call would not leave C directly before A.
    EXPECT_TRUE(list->MoveNodeUp(c->ID, true));
    EXPECT_TRUE(list->MoveNodeUp(c->ID, false));
    EXPECT_EQ(list->IndexOfNode(c->ID), list->IndexOfNode(a->ID) - 1);
    EXPECT_TRUE(list->MoveNodeDown(c->ID, false));
    EXPECT_EQ(list->IndexOfNode(c->ID), list->IndexOfNode(a->ID) + 1);
    EXPECT_FALSE(list->MoveNodeUp(b->ID, false));
    EXPECT_EQ(list->PreviousSiblingOrParent(c->ID), a->ID);
    // C has A as its previous sibling; B is the first child, so the answer is its parent, also A.
    EXPECT_EQ(list->PreviousSiblingOrParent(b->ID), a->ID);

    // Deleting A removes B with it, so the IDs are copied first and neither pointer may be read
    // afterwards.
    const int aId = a->ID, bId = b->ID;
    EXPECT_TRUE(list->DeleteNode(aId));
    EXPECT_FALSE(list->FindNode(bId));
    EXPECT_FALSE(list->DeleteNode(aId));
}

TEST_F(MyNodesTest, ParentCycleEndsEveryWalk)
{
    auto list = Bare(File());
    list->AddNode(2, 0, 1, "Top", "", "", 0, false);
    // 100 and 101 are each other's parent and 102 is its own, so following parents from them never
    // reaches the top. Each walk has to stop at a node it has already seen.
    list->AddNode(100, 101, 2, "X", "", "", 0, false);
    list->AddNode(101, 100, 2, "Y", "", "", 0, false);
    list->AddNode(102, 102, 2, "Self", "", "", 0, false);
    EXPECT_FALSE(list->IsInside(100, 2));
    EXPECT_TRUE(list->IsInside(100, 101));
    EXPECT_FALSE(list->IsInside(102, 2));
    EXPECT_EQ(list->GetSubtreeIDs(100), " 100  101 ");
    EXPECT_EQ(list->GetSubtreeIDs(102), " 102 ");
    EXPECT_EQ(list->GetTreeText(100, 0), "101 Y\r\n");
    EXPECT_TRUE(list->CanMoveNode(102, 100));
    EXPECT_FALSE(list->CanMoveNode(101, 100));
    // The deletion takes 101 along as a descendant and ends despite the loop, leaving nodes 2 and
    // 102.
    EXPECT_TRUE(list->DeleteNode(100));
    EXPECT_EQ(list->Count(), 2);
}

TEST_F(MyNodesTest, DamagedFileIsKeptAsideAndReplaced)
{
    // A good backup is taken in place of a damaged file.
    {
        auto good = Open();
        good->AddNode(-1, 2, 2, "Mine", "/m/", "", 0, false);
        ASSERT_TRUE(good->SaveToFile("reserve"));
    }
    ASSERT_TRUE(
        TestEnv::WriteFile(File(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NodeList <MyNode>broken"));
    auto recovered = Open();
    EXPECT_TRUE(recovered->FindNode(100)); // the backup's own category
    EXPECT_EQ(TestEnv::ReadFile(File() + ".damaged").left(10), "<?xml vers");

    // Without a usable backup the program folder's default file is copied over.
    QFile::remove(recovered->BackupFileName());
    ASSERT_TRUE(TestEnv::WriteFile(File(), "garbage"));
    QByteArray shipped = TMyNodeList::DefaultFileText();
    // The changed name tells the shipped file apart from the built-in tree.
    shipped.replace("<Name>Все закачки</Name>", "<Name>Shipped</Name>");
    ASSERT_TRUE(TestEnv::WriteFile(Program() + "nodelist.xml", shipped));
    auto fresh = Open();
    EXPECT_EQ(fresh->FindNode(1)->Name, "Shipped");
    EXPECT_EQ(TestEnv::ReadFile(File()), shipped);
    // The first damaged copy already has the plain name, so the second gets a number and neither
    // is lost.
    EXPECT_EQ(TestEnv::ReadFile(File() + "[1].damaged"), "garbage");
}

TEST_F(MyNodesTest, BaseFolderChangeAndHistoryNodes)
{
    auto list = Open();
    // These stand for a year below history node 100000 and a month below that year. The fixed
    // history nodes, such as 100004, must survive the cleanup.
    list->AddNode(100100 + 2024, 100000, 0, "2024", "", "", 31, false);
    list->AddNode(110000, 100100 + 2024, 0, "01", "", "", 31, false);
    EXPECT_TRUE(list->DeleteHistoryNodes());
    EXPECT_FALSE(list->FindNode(110000));
    EXPECT_TRUE(list->FindNode(100004));

    // The call replaces the leading base folder in the nodes' folders and also saves the file,
    // since no SaveToFile follows.
    list->ChangeBaseFolder("/dl/", "/new/");
    EXPECT_EQ(list->DefaultSaveFolder, "/new/");
    EXPECT_EQ(list->FindNode(51)->SaveTo, "/new/Autoupdate/");
    EXPECT_TRUE(TestEnv::ReadFile(File()).contains("<SaveTo>/new/Autoupdate/</SaveTo>"));
}
