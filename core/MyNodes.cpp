/*
 * Holds the category tree as a flat list of nodes linked by ParentID, whose list order is also the
 * order of siblings. The constructor loads the file, then tries the backup and finally a default
 * until the basic nodes are there. LoadFromFile adds fixed nodes that an older file lacks, and
 * SaveToFile writes the list back in the form the loader expects. Lookups by ID walk the list from
 * the front. Extension and pattern searches use forms of ExtList that each node caches.
 */
#include "core/MyNodes.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>

#include "core/ExtFunc.h"
#include "core/ListFileText.h"
#include "core/ServiceHost.h"
#include "core/XMLFunc.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// A node list too short to be a real tree is not taken as a backup.
constexpr qint64 MinBackupSize = 2000;
// Limits on the passes of SplitExtList, which takes out one quoted piece per pass. Pieces beyond
// the limit stay in the rest of the list.
constexpr int MaxExtensionPieces = 502;
constexpr int MaxPatternPieces = 202;
constexpr int MaxTreeIndent = 89;

const QString VideoPatterns = QStringLiteral("'[a-z]{2,5}tube\\.(com|ru)' '\\/\\/video\\.[a-z]{2,10}\\.'");
const QString SocialVideoPattern = QStringLiteral("'\\/\\/(www\\.|m\\.)?vk\\.com\\/video'");
// Built from the two pattern strings above, so it must stay below them: globals of one source file
// are initialised in the order they are written.
const QString CurrentVideoList = QStringLiteral("AVI MPG MPEG QT WMV MOV FLV MKV TS MP4 ") + VideoPatterns +
                                 QLatin1Char(' ') + SocialVideoPattern;

// Lists that earlier versions wrote for node 24; they are replaced by the current one on load.
const QStringList OlderVideoLists = {
    QStringLiteral("AVI MPG MPEG QT WMV MOV"),
    QStringLiteral("AVI MPG MPEG QT WMV MOV FLV ") + VideoPatterns,
    QStringLiteral("AVI MPG MPEG QT WMV MOV FLV MKV ") + VideoPatterns,
    QStringLiteral("AVI MPG MPEG QT WMV MOV FLV MKV TS ") + VideoPatterns,
    QStringLiteral("AVI MPG MPEG QT WMV MOV FLV MKV TS ") + VideoPatterns + QLatin1Char(' ') +
        SocialVideoPattern,
};

struct TFixedNode {
    int ID;
    int ParentID;
    const char* Name;
    int ImageIndex;
    bool Expanded;
};

const TFixedNode HistoryNodes[] = {
    {100000, 0, "History", 30, false},        {100001, 100000, "Today", 31, false},
    {100002, 100000, "Yesterday", 31, false}, {100003, 100000, "Week", 31, false},
    {100004, 100000, "Month", 31, false},
};
// LoadFromFile adds the entry at index 3 (ID 70003) by itself to files that lack it, so the order
// of this table must not change.
const TFixedNode PortalRootNodes[] = {
    {70000, 0, "Velmora", 46, true},       {70001, 70000, "Programs", 47, false},
    {70002, 70000, "Music", 48, false},    {70003, 70000, "Games", 53, false},
    {70004, 70000, "Archives", 50, false},
};
// Kept apart from the root nodes because a file may hold those and still lack this one.
const TFixedNode PortalSearchNode = {70005, 70000, "Search", 49, false};
const TFixedNode PortalNewsNode = {70006, 70000, "News", 52, false};

// The nodes of the program folder's default file, in display order.
struct TDefaultNode {
    int ID;
    int ParentID;
    unsigned char NodeType;
    const char* Name;
    // Null stands for CurrentVideoList, which DefaultFileText fills in.
    const char* ExtList;
    int ImageIndex;
    bool Expanded;
};
const TDefaultNode DefaultNodes[] = {
    {2, 0, 1, "Загрузки", "", 0, true},
    {1, 2, 1, "Все закачки", "", 34, true},
    {21, 2, 2, "Программы", "EXE MSI COM BAT CMD DEB RPM APK", 3, false},
    {22, 2, 2, "Архивы", "ZIP RAR 7Z ARJ GZ TGZ BZ2 XZ TAR CAB ISO", 4, false},
    {23, 2, 2, "Музыка", "MP3 WAV WMA OGG FLAC APE MID MIDI AAC M4A", 5, false},
    {24, 2, 2, "Видео", nullptr, 6, false},
    {4, 2, 0, "Корзина", "", 2, false},
    {3, 0, 0, "Незавершённые", "", 1, true},
    {31, 3, 0, "Закачиваются", "", 7, false},
    {32, 3, 0, "Приостановлены", "", 8, false},
    {33, 3, 0, "Запланированы", "", 9, false},
    {34, 3, 0, "В очереди", "", 10, false},
    {35, 3, 0, "Завершённые", "", 11, false},
    {36, 3, 0, "С ошибками", "", 12, false},
};
// Lies above all IDs of DefaultNodes, so the first category a user adds to a default tree cannot
// collide with them.
constexpr int DefaultNextID = 100;

// IDs that AddNode must not give to a new category. Everything from nidPortal up is reserved,
// which is why the search for a new ID ends there.
bool IsFixedID(int id)
{
    return id <= nidAutoUpdate || (id >= nidPrograms && id <= nidVideo) || (id >= 30 && id <= 40) ||
           id == nidEverydayUpdate || id >= nidPortal;
}

// Fixed nodes without a folder of their own: the views, the recycle bin, history and portal nodes.
bool HasNoFolder(int id)
{
    return (id >= 1 && id <= 4) || (id >= 30 && id <= 40) || id > 99999;
}

// Splits a file-type list into its quoted pattern pieces (each " '...'", blank included) and the rest.
// A closing mark before the first opening one leaves the list whole.
struct TExtSplit {
    QString Rest;
    QStringList Pieces;
};
TExtSplit SplitExtList(const QString& extList, int limit)
{
    TExtSplit split;
    // The added blanks let a piece at either end of the list be found by the same marks. For "MP4
    // 'tube\.com'" the opening mark is at 4 and the closing one at 15, so the piece is the 12
    // characters " 'tube\.com'" and the rest is "MP4".
    QString text = QLatin1Char(' ') + extList + QLatin1Char(' ');
    for (int n = 0; n < limit; ++n) {
        const qsizetype open = text.indexOf(QLatin1String(" '"));
        const qsizetype firstClose = text.indexOf(QLatin1String("' "));
        if (open < 0 || firstClose < open)
            break;
        // Starting two characters on skips the opening quote, which would itself look like a
        // closing mark if the pattern began with a blank.
        const qsizetype close = text.indexOf(QLatin1String("' "), open + 2);
        if (close < 0)
            break;
        split.Pieces << text.mid(open, close + 1 - open);
        // The blank after the closing quote stays in the text, because it is also the blank that
        // opens a piece following directly.
        text.remove(open, close + 1 - open);
    }
    split.Rest = text.trimmed();
    return split;
}

// Lower case with one blank at each end: extensions are compared without regard to case, word by word.
QString Framed(const QString& words)
{
    return QLatin1Char(' ') + words.toLower() + QLatin1Char(' ');
}

// Blanks around the number are accepted. On failure value becomes 0, so callers have to test the
// result.
bool ToInt(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

// "hh:mm:ss" (seconds optional) to a fraction of a day.
bool ParseTimeOfDay(const QString& text, double& value)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    // Seconds that are not given stay 0.
    int fields[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i)
        if (!ToInt(parts[i], fields[i]) || fields[i] < 0)
            return false;
    if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59)
        return false;
    // "06:30" gives (6 * 3600 + 30 * 60) / 86400 = 23400 / 86400, about 0.2708. Until this line
    // value is untouched, so text that fails to parse leaves the caller's value alone.
    value = (fields[0] * 3600 + fields[1] * 60 + fields[2]) / 86400.0;
    return true;
}

QString TimeOfDayText(double value)
{
    // Dropping the whole days lets a full date-time number be passed as well as a plain fraction.
    const double fraction = value - std::floor(value);
    // The limit catches rounding at the end of the day: 0.999999 gives 86399.9 seconds, which
    // rounds to 86400 and would be written as "24:00:00", a text that ParseTimeOfDay rejects.
    const int seconds = std::min(86399, int(std::lround(fraction * 86400.0)));
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Date-time numbers are written with the user's decimal separator; either separator reads back.
QString DecimalText(double value)
{
    return QString::number(value, 'g', 15).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

bool ParseDecimal(const QString& text, double& value)
{
    bool ok = false;
    value = QString(text).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

void AddElement(QStringList& lines, const QString& tag, const QString& value)
{
    lines << ListElementLine(tag, value);
}

// The first three elements are written without condition because ReadSchedule gives up the whole
// schedule if one is missing. The others may be absent; the reader then keeps the value a new
// TNodeSheduleData starts with.
void AddScheduleLines(QStringList& lines, const TNodeSheduleData& schedule)
{
    AddElement(lines, QStringLiteral("SActive"), QString::number(schedule.SActive));
    AddElement(lines, QStringLiteral("SType"), QString::number(schedule.SType));
    AddElement(lines, QStringLiteral("SActionType"), QString::number(schedule.SActionType));
    if (schedule.STime > 0)
        AddElement(lines, QStringLiteral("STime"), TimeOfDayText(schedule.STime));
    if (schedule.SPeriod > 0)
        AddElement(lines, QStringLiteral("SPeriod"), QString::number(schedule.SPeriod));
    if (schedule.SType == 2)
        AddElement(lines, QStringLiteral("SDaysOfWeek"), schedule.SDaysOfWeek);
    // The time of the last update is stored for type 0 only; a schedule of another type loses it
    // on the next save and load.
    if (schedule.SLastUpdateTime > 0 && schedule.SType == 0)
        AddElement(lines, QStringLiteral("SLastUpdateTime"), DecimalText(schedule.SLastUpdateTime));
}

// Names, folders and type lists are free text and go through XmlEscape, so that a "<" in them
// cannot be taken for a tag. The numbers need no escaping.
void AddNodeLines(QStringList& lines, const TMyNode& node)
{
    lines << QStringLiteral(" <MyNode>");
    AddElement(lines, QStringLiteral("ID"), QString::number(node.ID));
    AddElement(lines, QStringLiteral("ParentID"), QString::number(node.ParentID));
    AddElement(lines, QStringLiteral("NodeType"), QString::number(node.NodeType));
    AddElement(lines, QStringLiteral("Name"), XmlEscape(node.Name));
    if (!node.SaveTo.isEmpty())
        AddElement(lines, QStringLiteral("SaveTo"), XmlEscape(node.SaveTo));
    if (!node.ExtList.isEmpty())
        AddElement(lines, QStringLiteral("ExtList"), XmlEscape(node.ExtList));
    AddElement(lines, QStringLiteral("ImageIndex"), QString::number(node.ImageIndex));
    AddElement(lines, QStringLiteral("Expanded"), QString::number(node.Expanded ? 1 : 0));
    // ReadRecord looks for a schedule under the same parent only, so one written for any other
    // node would be ignored on load.
    if (node.ParentID == nidAutoUpdate && node.Schedule)
        AddScheduleLines(lines, *node.Schedule);
    lines << QStringLiteral(" </MyNode>");
}

QByteArray FileText(int nextID, const QStringList& nodeLines)
{
    // LoadFromFile looks for "UTF-8" in this declaration to choose both the decoding and the
    // unescaping. Without it, escaped names would come back with their entities still in them.
    QStringList lines = ListFileHeader(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                                       QStringLiteral("NodeList"), nextID);
    lines << nodeLines << QStringLiteral("</NodeList>");
    return JoinListLines(lines).toUtf8();
}

// Older files were written in the Cyrillic Windows code page.
QString DecodeLegacy(const QByteArray& bytes)
{
    // Qt may have been built without a converter for this code page. Latin-1 still gives readable
    // tags and numbers then, as these are plain ASCII.
    QStringDecoder decoder("windows-1251");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// A record's values, read from the text between "<MyNode>" and "</MyNode>".
struct TNodeRecord {
    int ID = 0, ParentID = 0, NodeType = 0, ImageIndex = 0, Expanded = 0;
    QString Name, SaveTo, ExtList;
    std::unique_ptr<TNodeSheduleData> Schedule;
};

// A missing tag is a success and leaves the field as it was. A tag that is there but cannot be
// read is a failure, which makes ReadSchedule drop the schedule.
bool ReadOptional(const QString& record, const QString& tag, const std::function<bool(const QString&)>& read)
{
    if (!record.contains(QLatin1Char('<') + tag + QLatin1Char('>')))
        return true;
    return read(XmlTagValue(record, tag));
}

// All or nothing: one unreadable value gives null, so no node runs on a half-read schedule.
std::unique_ptr<TNodeSheduleData> ReadSchedule(const QString& record)
{
    auto schedule = std::make_unique<TNodeSheduleData>();
    int active = 0, type = 0, actionType = 0;
    if (!ToInt(XmlTagValue(record, QStringLiteral("SActive")), active) ||
        !ToInt(XmlTagValue(record, QStringLiteral("SType")), type) ||
        !ToInt(XmlTagValue(record, QStringLiteral("SActionType")), actionType))
        return nullptr;
    schedule->SActive = (unsigned char)active;
    schedule->SType = (unsigned char)type;
    schedule->SActionType = (unsigned char)actionType;
    const bool ok = ReadOptional(record, QStringLiteral("STime"),
                                 [&](const QString& v) { return ParseTimeOfDay(v, schedule->STime); }) &&
                    ReadOptional(record, QStringLiteral("SPeriod"),
                                 [&](const QString& v) { return ToInt(v, schedule->SPeriod); }) &&
                    ReadOptional(record, QStringLiteral("SDaysOfWeek"),
                                 [&](const QString& v) {
                                     schedule->SDaysOfWeek = v;
                                     return true;
                                 }) &&
                    ReadOptional(record, QStringLiteral("SLastUpdateTime"), [&](const QString& v) {
                        return ParseDecimal(v, schedule->SLastUpdateTime);
                    });
    return ok ? std::move(schedule) : nullptr;
}

// The five numbers are required and a record without one of them is skipped by LoadFromFile.
// Missing texts do not fail the record.
bool ReadRecord(const QString& record, bool utf8, TNodeRecord& node)
{
    if (!ToInt(XmlTagValue(record, QStringLiteral("ID")), node.ID) ||
        !ToInt(XmlTagValue(record, QStringLiteral("ParentID")), node.ParentID) ||
        !ToInt(XmlTagValue(record, QStringLiteral("NodeType")), node.NodeType) ||
        !ToInt(XmlTagValue(record, QStringLiteral("ImageIndex")), node.ImageIndex) ||
        !ToInt(XmlTagValue(record, QStringLiteral("Expanded")), node.Expanded))
        return false;
    // Texts are unescaped in UTF-8 files only; those of a code-page file are taken as they stand.
    auto text = [&](const char* tag) {
        const QString value = XmlTagValue(record, QLatin1String(tag));
        return utf8 ? XmlUnescape(value) : value;
    };
    node.Name = text("Name");
    node.SaveTo = text("SaveTo");
    node.ExtList = text("ExtList");
    // An unreadable schedule costs the node its schedule but not its place in the tree.
    if (node.ParentID == nidAutoUpdate)
        node.Schedule = ReadSchedule(record);
    return true;
}

QString FolderOf(QString path)
{
    path = IncludeBackslash(path);
    RebasePortablePath(path);
    return path;
}

} // namespace

TMyNodeList* MyNodeList()
{
    return ServiceHost().Categories;
}

// ---------------------------------------------------------------------------------------------- TMyNode

TMyNode::TMyNode(int id, int parentID, unsigned char nodeType, const QString& name, const QString& saveTo,
                 const QString& extList, int imageIndex, bool expanded)
    : ID(id), ParentID(parentID), NodeType(nodeType), Name(name), SaveTo(saveTo), ExtList(extList),
      ImageIndex(imageIndex), Expanded(expanded ? 1 : 0)
{
    if (parentID == nidAutoUpdate)
        Schedule = std::make_unique<TNodeSheduleData>();
}

QString TMyNode::GetExtensions() const
{
    return SplitExtList(ExtList, MaxExtensionPieces).Rest;
}

QString TMyNode::GetPatterns() const
{
    // Each piece still carries its leading blank, so joining them with nothing between keeps them
    // apart.
    return SplitExtList(ExtList, MaxPatternPieces).Pieces.join(QString()).trimmed();
}

const std::vector<QRegularExpression>& TMyNode::CompiledPatterns() const
{
    // The cache remembers the ExtList it was made from. Code may therefore assign ExtList
    // directly, as RemoveExtension does, without having to clear anything. The returned reference
    // shows new content once the list has changed and this is called again.
    if (Patterns.Valid && Patterns.ExtList == ExtList)
        return Patterns.Value;
    Patterns.Value.clear();
    for (const QString& piece : SplitExtList(ExtList, MaxPatternPieces).Pieces) {
        // A piece is " '<pattern>'".
        QRegularExpression expression(piece.mid(2, piece.size() - 3),
                                      QRegularExpression::DotMatchesEverythingOption);
        // An expression that does not compile is left out, and the node's other patterns go on
        // working.
        if (expression.isValid())
            Patterns.Value.push_back(std::move(expression));
    }
    Patterns.ExtList = ExtList;
    Patterns.Valid = true;
    return Patterns.Value;
}

const QString& TMyNode::FramedExtensions() const
{
    // Compared with the current ExtList in the same way as in CompiledPatterns. Patterns are not
    // part of the result, so a word inside a quoted expression cannot pass for an extension.
    if (!Extensions.Valid || Extensions.ExtList != ExtList) {
        Extensions.Value = Framed(GetExtensions());
        Extensions.ExtList = ExtList;
        Extensions.Valid = true;
    }
    return Extensions.Value;
}

// ------------------------------------------------------------------------------------------ TMyNodeList

TMyNodeList::TMyNodeList(const QString& fileName, const QString& defaultSaveFolder,
                         const QString& programFolder)
    : DefaultSaveFolder(defaultSaveFolder), FileName(fileName)
{
    // Has to be settled before loading, since LoadFromFile derives the folder of a node without
    // SaveTo from it.
    if (DefaultSaveFolder.isEmpty())
        DefaultSaveFolder = DefaultDownloadFolder(programFolder);
    LoadFromFile(FileName);
    // A missing file leaves the list empty and so fails this test just as a damaged one does.
    if (HasNodes({1, 2, 3, 4, 31, 32, 33, 34, 35, 36}))
        return;
    // The damaged file is kept for the user under another name before anything replaces it.
    if (QFile::exists(FileName))
        QFile::rename(FileName, MakeUniqueFileName(FileName + QStringLiteral(".damaged")));
    const QFileInfo backup(BackupFileName());
    if (backup.exists() && backup.size() >= MinBackupSize) {
        // Loading clears whatever the damaged file had left in the list. The backup is only read
        // here; FileName gets its content with the next SaveToFile.
        LoadFromFile(BackupFileName());
        if (HasNodes({1, 2, 3, 4}))
            return;
    }
    ReplaceByDefault(programFolder);
}

TMyNodeList::~TMyNodeList() = default;

bool TMyNodeList::HasNodes(std::initializer_list<int> ids) const
{
    return std::all_of(ids.begin(), ids.end(), [this](int id) { return FindNode(id) != nullptr; });
}

void TMyNodeList::ReplaceByDefault(const QString& programFolder)
{
    QFile source(IncludeBackslash(programFolder) + QStringLiteral("nodelist.xml"));
    QByteArray text = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
    if (text.isEmpty())
        text = DefaultFileText();
    // The result is not looked at, because the node test below notices when no usable tree was
    // loaded, whatever the reason.
    WriteFileWhole(FileName, text);
    LoadFromFile(FileName);
    if (!HasNodes({1, 2, 3, 4})) {
        // Neither the file nor the program folder's copy could give a tree: fall back to the built-in one.
        const QString temporary = FileName + QStringLiteral(".default");
        // LoadFromFile reads from files only, so the built-in text takes the way over a temporary
        // one, which can go as soon as it is loaded.
        if (WriteFileWhole(temporary, DefaultFileText()))
            LoadFromFile(temporary);
        QFile::remove(temporary);
    }
}

QByteArray TMyNodeList::DefaultFileText()
{
    // The table leaves out save folders and the history, portal and auto-update nodes.
    // LoadFromFile supplies them when it reads this text, just as it does for an older file.
    QStringList lines;
    for (const TDefaultNode& d : DefaultNodes) {
        const QString extList = d.ExtList ? QString::fromUtf8(d.ExtList) : CurrentVideoList;
        AddNodeLines(lines, TMyNode(d.ID, d.ParentID, d.NodeType, QString::fromUtf8(d.Name), QString(),
                                    extList, d.ImageIndex, d.Expanded));
    }
    return FileText(DefaultNextID, lines);
}

void TMyNodeList::LoadFromFile(const QString& fileName)
{
    QFile file(fileName);
    // A file that is missing or cannot be opened leaves the present list as it is. Past this point
    // the old nodes are gone, even if the file turns out to be empty.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    Nodes.clear();
    NextID = 1;

    const qsizetype declarationEnd = bytes.indexOf("?>");
    // Only the declaration is searched, so a category that happens to be called "UTF-8" does not
    // change how the file is decoded.
    const bool utf8 = declarationEnd > 0 && bytes.left(declarationEnd).contains("UTF-8");
    QString text = utf8 ? QString::fromUtf8(bytes) : DecodeLegacy(bytes);
    const qsizetype end = text.indexOf(QLatin1String("</NodeList>"));
    if (end >= 0)
        text.truncate(end);

    // With the attribute lost, counting starts again from 1; AddNode then steps over the IDs in
    // use.
    NextID = ReadNextIDAttribute(text, 1);

    // These flags describe the file itself and are taken before the loop, which adds nodes of its
    // own. The "<" in front of ID matters: it keeps "<ParentID>5</ParentID>" from being taken for
    // node 5.
    const bool has100000 = text.contains(QLatin1String("<ID>100000</ID>"));
    const bool has5 = text.contains(QLatin1String("<ID>5</ID>"));
    const bool has70006 = text.contains(QLatin1String("<ID>70006</ID>"));
    const bool has70005 = text.contains(QLatin1String("<ID>70005</ID>"));
    const bool has70000 = text.contains(QLatin1String("<ID>70000</ID>"));
    const bool has70003 = text.contains(QLatin1String("<ID>70003</ID>"));

    // Appends at the present end of the list. Called before the current record is added, it
    // therefore puts the fixed node in front of that record.
    auto addFixed = [this](const TFixedNode& f) {
        AddNode(f.ID, f.ParentID, 0, QString::fromUtf8(f.Name), QString(), QString(), f.ImageIndex,
                f.Expanded);
    };

    TXmlReader reader(text);
    QString record;
    while (reader.NextBlock(QStringLiteral("MyNode"), record)) {
        TNodeRecord r;
        if (!ReadRecord(record, utf8, r))
            continue;

        // A folder stored for such a node is discarded. Any other node without one gets a folder
        // named after it below DefaultSaveFolder.
        if (HasNoFolder(r.ID))
            r.SaveTo.clear();
        else if (r.SaveTo.isEmpty())
            r.SaveTo = IncludeBackslash(DefaultSaveFolder) + r.Name;
        if (!r.SaveTo.isEmpty())
            r.SaveTo = FolderOf(r.SaveTo);

        if (!has100000 && r.ID == nidRecycleBin)
            for (const TFixedNode& f : HistoryNodes)
                addFixed(f);
        // Fills in what is missing, ahead of the unfinished node. A file with none of these IDs
        // gets the root nodes, search and news; one with 70000 but no 70005 gets search and news;
        // one with 70005 gets news alone.
        if (!has70006 && r.ID == nidUnfinished) {
            if (!has70005 && !has70000)
                for (const TFixedNode& f : PortalRootNodes)
                    addFixed(f);
            if (!has70005)
                addFixed(PortalSearchNode);
            addFixed(PortalNewsNode);
        }
        // Applies to files that already have portal nodes but not this one, and puts it in front
        // of 70004. A file without portal nodes has received it with the whole table.
        if (!has70003 && (has70006 || has70005 || has70000) && r.ID == 70004)
            addFixed(PortalRootNodes[3]);
        if (!has5 && r.ID == nidDefault)
            r.ImageIndex = 34;
        // The whole list has to match, so one the user has changed is kept.
        if (r.ID == nidVideo && OlderVideoLists.contains(r.ExtList))
            r.ExtList = CurrentVideoList;

        AddNode(r.ID, r.ParentID, (unsigned char)r.NodeType, r.Name, r.SaveTo, r.ExtList, r.ImageIndex,
                r.Expanded != 0, std::move(r.Schedule));

        // Comes after the video node was added, so both new nodes follow it in the list. The
        // second is a child of the first and is handed a schedule explicitly, because AddNode
        // stores just what it is given.
        if (!has5 && r.ID == nidVideo) {
            const QString folder =
                FolderOf(IncludeBackslash(DefaultSaveFolder) + QStringLiteral("Autoupdate"));
            AddNode(nidAutoUpdate, nidCategories, 1, QStringLiteral("Autoupdate"), folder, QString(), 35,
                    false);
            AddNode(nidEverydayUpdate, nidAutoUpdate, 2, QStringLiteral("EverydayUpdateCategory"), folder,
                    QString(), 36, false, std::make_unique<TNodeSheduleData>());
        }
    }
}

bool TMyNodeList::SaveToFile(const QString& fileName)
{
    // No name means the list's own file, and the word "reserve" means the backup; anything else is
    // taken as a path.
    const QString path = fileName.isEmpty()                     ? FileName
                         : fileName == QLatin1String("reserve") ? BackupFileName()
                                                                : fileName;
    // In the order of the IDs from nidPrograms on, as the ID minus nidPrograms is the index: 22
    // gives 1, the archives.
    static const char* const RepairedNames[] = {"Программы", "Архивы", "Музыка", "Видео"};
    QStringList lines;
    for (const auto& node : Nodes) {
        if (!node)
            continue;
        // One node that fails this test stops the whole save. Nothing has been written by then, so
        // the file on disk stays as it was.
        if (node->ID < 0 || node->Name.isEmpty() || node->NodeType >= 11)
            return false;
        // A default category whose name a code-page conversion turned into "???..." gets its name back.
        const QString& name = node->Name;
        if (node->ID >= nidPrograms && node->ID <= nidVideo && name.size() >= 3 && name[0] == name[1] &&
            name[1] == name[2]) {
            // The folder was damaged along with the name. There is no table to restore a folder
            // from, so the save is refused and the older file is kept.
            if (node->SaveTo.contains(QLatin1Char('?')))
                return false;
            // This changes the node in memory too, not just the text being written.
            node->Name = QString::fromUtf8(RepairedNames[node->ID - nidPrograms]);
        }
        AddNodeLines(lines, *node);
    }
    // An empty list must not replace a stored tree.
    if (lines.isEmpty())
        return false;
    return WriteFileWhole(path, FileText(NextID, lines));
}

// -------------------------------------------------------------------------------------------- editing

bool TMyNodeList::IsFreeID(int id) const
{
    return !IsFixedID(id) && FindNode(id) == nullptr;
}

TMyNode* TMyNodeList::AddNode(int id, int parentID, unsigned char nodeType, const QString& name,
                              const QString& saveTo, const QString& extList, int imageIndex, bool expanded,
                              std::unique_ptr<TNodeSheduleData> schedule)
{
    // -1 asks for a new ID. Any other ID is taken without a check for duplicates; with two equal
    // ones, FindNode answers the first in the list.
    if (id == -1) {
        // New IDs skip the fixed ranges and every ID in use, also when the file's NextID was lost.
        while (NextID < nidPortal && !IsFreeID(NextID))
            ++NextID;
        // All IDs below the portal range are taken. This is the one case in which AddNode answers
        // null.
        if (NextID >= nidPortal)
            return nullptr;
        id = NextID++;
    }
    auto node =
        std::make_unique<TMyNode>(id, parentID, nodeType, name, saveTo, extList, imageIndex, expanded);
    // Replaces the schedule that the constructor makes for a child of nidAutoUpdate; with a null
    // argument the node has none.
    node->Schedule = std::move(schedule);
    Nodes.push_back(std::move(node));
    // The list holds pointers to separately allocated nodes, so this pointer survives later
    // additions and moves. It ends with the node's removal or the next load.
    return Nodes.back().get();
}

QList<TMyNode*> TMyNodeList::Subtree(int id) const
{
    QList<TMyNode*> result;
    TMyNode* root = FindNode(id);
    if (!root)
        return result;
    // Visited IDs make a ParentID cycle of a damaged file end the walk.
    QSet<int> visited{id};
    // The result is also the work queue: the loop below reads its growing size, so children found
    // in one round are searched for their own children later. Parents therefore come before their
    // descendants, with the root first.
    result << root;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const int parent = result[i]->ID;
        for (const auto& node : Nodes)
            if (node->ParentID == parent && !visited.contains(node->ID)) {
                visited.insert(node->ID);
                result << node.get();
            }
    }
    return result;
}

void TMyNodeList::RemoveNodes(const QList<TMyNode*>& doomed)
{
    // The nodes are destroyed by the erase, so the pointers in doomed must not be used after this
    // call.
    const QSet<TMyNode*> set(doomed.begin(), doomed.end());
    std::erase_if(Nodes, [&](const std::unique_ptr<TMyNode>& node) { return set.contains(node.get()); });
}

bool TMyNodeList::DeleteNode(int id)
{
    const QList<TMyNode*> doomed = Subtree(id);
    if (doomed.isEmpty())
        return false;
    RemoveNodes(doomed);
    return true;
}

bool TMyNodeList::DeleteHistoryNodes()
{
    // Nodes are collected first and removed afterwards, because erasing inside the loop would
    // invalidate its iterators. Subtrees may overlap; the set in RemoveNodes absorbs a node that
    // is listed twice.
    QList<TMyNode*> doomed;
    for (const auto& node : Nodes)
        if (node->ID >= nidFirstHistoryPeriod && !doomed.contains(node.get()))
            doomed << Subtree(node->ID);
    RemoveNodes(doomed);
    return true;
}

bool TMyNodeList::SetParent(int id, int parentID)
{
    TMyNode* node = FindNode(id);
    if (!node)
        return false;
    // Neither the new parent nor a possible cycle is checked here; CanMoveNode does that and has
    // to be asked first. The node keeps its position in the list.
    node->ParentID = parentID;
    return true;
}

// Both indexes must be valid and different. Only this one entry moves; its children stay where
// they are, since they are tied to it by ParentID and not by position.
bool TMyNodeList::MoveBeside(int index, int siblingIndex, bool before)
{
    auto node = std::move(Nodes[index]);
    Nodes.erase(Nodes.begin() + index);
    // Taking the node out moves everything behind it down by one. To put B after E in A B C D E
    // (index 1, sibling 4), the sibling becomes 3 and the insertion goes to 4, giving A C D E B.
    if (siblingIndex > index)
        --siblingIndex;
    Nodes.insert(Nodes.begin() + siblingIndex + (before ? 0 : 1), std::move(node));
    return true;
}

bool TMyNodeList::MoveNodeBeside(int id, int otherID, bool before)
{
    const int index = IndexOfNode(id);
    const int other = IndexOfNode(otherID);
    if (index < 0 || other < 0 || index == other)
        return false;
    return MoveBeside(index, other, before);
}

// The nearest entry before (step -1) or after (step 1) in list order with the same parent; a second entry
// with the node's own ID ends the search.
int TMyNodeList::SiblingIndex(int index, int step) const
{
    // Entries with other parents are passed over, so siblings need not be neighbours in the list.
    const TMyNode* node = Nodes[index].get();
    for (int i = index + step; i >= 0 && i < Count(); i += step) {
        if (Nodes[i]->ID == node->ID)
            return -1;
        if (Nodes[i]->ParentID == node->ParentID)
            return i;
    }
    return -1;
}

bool TMyNodeList::MoveNodeToSibling(int id, int step, bool testOnly)
{
    const int index = IndexOfNode(id);
    const int sibling = index < 0 ? -1 : SiblingIndex(index, step);
    if (sibling < 0)
        return false;
    // With testOnly the answer tells whether a move is possible and the list stays unchanged.
    // Going up means landing before the sibling found, going down after it.
    return testOnly || MoveBeside(index, sibling, step < 0);
}

bool TMyNodeList::MoveNodeUp(int id, bool testOnly)
{
    return MoveNodeToSibling(id, -1, testOnly);
}

bool TMyNodeList::MoveNodeDown(int id, bool testOnly)
{
    return MoveNodeToSibling(id, 1, testOnly);
}

bool TMyNodeList::RemoveExtension(int id, const QString& extension)
{
    TMyNode* node = FindNode(id);
    if (!node)
        return false;
    QString list = QLatin1Char(' ') + node->ExtList.toLower() + QLatin1Char(' ');
    const qsizetype at = list.indexOf(QLatin1Char(' ') + extension.toLower() + QLatin1Char(' '));
    // Takes out the word and the blank before it and leaves the blank after it as the separator: "
    // avi mpg mov " without "mpg" becomes " avi mov ". An extension that is not listed still gives
    // true, as the result tells only whether the node exists.
    if (at >= 0)
        list.remove(at, extension.size() + 1);
    node->ExtList = list.trimmed();
    return true;
}

void TMyNodeList::ChangeBaseFolder(const QString& oldFolder, const QString& newFolder)
{
    // Nodes added later start from the new folder. Stored folders are changed by replacing their
    // leading text, so both arguments must agree on whether they end in a separator. An empty old
    // folder changes no node, since every path begins with it.
    DefaultSaveFolder = newFolder;
    if (!oldFolder.isEmpty())
        for (const auto& node : Nodes)
            if (node->SaveTo.startsWith(oldFolder))
                node->SaveTo = newFolder + node->SaveTo.mid(oldFolder.size());
    SaveToFile();
}

void TMyNodeList::ClearCounts()
{
    for (const auto& node : Nodes)
        node->Count = 0;
}

// -------------------------------------------------------------------------------------------- queries

TMyNode* TMyNodeList::FindNode(int id) const
{
    const int index = IndexOfNode(id);
    return index < 0 ? nullptr : Nodes[index].get();
}

int TMyNodeList::IndexOfNode(int id) const
{
    for (int i = 0; i < Count(); ++i)
        if (Nodes[i]->ID == id)
            return i;
    return -1;
}

TMyNode* TMyNodeList::Node(int index) const
{
    return index >= 0 && index < Count() ? Nodes[index].get() : nullptr;
}

TMyNode* TMyNodeList::NextChild(int parentID, int previousID) const
{
    int from = 0;
    // -1 starts the walk, and passing the ID of the last child found continues it. If that node
    // has been removed in the meantime, the walk ends with null.
    if (previousID != -1) {
        from = IndexOfNode(previousID);
        if (from < 0)
            return nullptr;
        ++from;
    }
    for (int i = from; i < Count(); ++i)
        if (Nodes[i]->ParentID == parentID)
            return Nodes[i].get();
    return nullptr;
}

int TMyNodeList::PreviousSiblingOrParent(int id) const
{
    const int index = IndexOfNode(id);
    if (index < 0)
        return 0;
    // Looks backwards for the closest node with the same parent. A first child gets its parent's
    // ID instead, which is 0 for a node at the top level.
    const int sibling = SiblingIndex(index, -1);
    if (sibling >= 0 && Nodes[sibling]->ID != 0)
        return Nodes[sibling]->ID;
    return Nodes[index]->ParentID;
}

bool TMyNodeList::IsInside(int id, int ancestorID) const
{
    const TMyNode* node = FindNode(id);
    // No chain can be longer than the list: a longer walk is going round a cycle.
    for (int steps = 0; node && steps <= Count(); ++steps) {
        const int parent = node->ParentID;
        // Tested before the check for 0, so with ancestorID 0 every node whose chain reaches the
        // top level counts as inside.
        if (parent == ancestorID)
            return true;
        if (parent == 0)
            return false;
        node = FindNode(parent);
    }
    return false;
}

bool TMyNodeList::IsAutoUpdateNode(int id) const
{
    const TMyNode* node = FindNode(id);
    return node && node->ParentID == nidAutoUpdate;
}

void TMyNodeList::AppendSubtree(int id, QString& text, QList<int>& visited) const
{
    visited << id;
    // A blank on both sides lets a caller search for " 21 " without hitting 121. Two neighbouring
    // IDs thus have two blanks between them.
    text += QLatin1Char(' ') + QString::number(id) + QLatin1Char(' ');
    for (const auto& node : Nodes)
        if (node->ParentID == id && !visited.contains(node->ID))
            AppendSubtree(node->ID, text, visited);
}

QString TMyNodeList::GetSubtreeIDs(int id) const
{
    // Unlike Subtree, this lists the given ID even when no node has it.
    QString text;
    QList<int> visited;
    AppendSubtree(id, text, visited);
    return text;
}

bool TMyNodeList::SiblingNameExists(const QString& name, int id, int parentID) const
{
    return std::any_of(Nodes.begin(), Nodes.end(), [&](const std::unique_ptr<TMyNode>& node) {
        // The node itself is left out, so it does not conflict with its own name. Names are
        // compared with regard to case.
        return node->ID != id && node->ParentID == parentID && node->Name == name;
    });
}

bool TMyNodeList::CanMoveNode(int id, int targetID) const
{
    const TMyNode* node = FindNode(id);
    const TMyNode* target = FindNode(targetID);
    // A node made its own parent would leave the tree.
    if (!node || !target || id == targetID || node->NodeType == 0 || target->NodeType == 0)
        return false;
    // The node is already there, so there is nothing to move.
    if (node->ParentID == targetID)
        return false;
    // The auto-update category and its direct children stay in place, and the next test keeps
    // other nodes from moving in. That parent is what decides whether a node's schedule is saved
    // and read.
    if (id == nidAutoUpdate || node->ParentID == nidAutoUpdate)
        return false;
    if (targetID == nidAutoUpdate || target->ParentID == nidAutoUpdate)
        return false;
    // Moving a node below its own descendant would close a cycle and cut the whole branch off from
    // the root.
    if (IsInside(targetID, id))
        return false;
    return !SiblingNameExists(node->Name, id, targetID);
}

int TMyNodeList::DefaultCategory(QString& saveTo) const
{
    const TMyNode* node = FindNode(nidDefault);
    // A missing default node clears saveTo, so the caller does not go on with an old folder; the
    // ID is returned all the same.
    saveTo = node ? node->SaveTo : QString();
    return nidDefault;
}

int TMyNodeList::FindCategoryByURL(const QString& url, QString& saveTo) const
{
    for (const auto& node : Nodes)
        for (const QRegularExpression& expression : node->CompiledPatterns())
            if (expression.match(url).hasMatch()) {
                // The first node in list order with a matching pattern wins, so moving categories
                // can change the answer. A pattern may match anywhere in the URL.
                saveTo = node->SaveTo;
                return node->ID;
            }
    return DefaultCategory(saveTo);
}

int TMyNodeList::FindCategoryByExtension(const QString& extension, QString& saveTo) const
{
    // With blanks around it the word matches whole extensions only: " ts " is not found in " avi
    // mts ".
    const QString word = Framed(extension);
    // An empty extension would be framed as two blanks, which is also the framed form of a node
    // without extensions, so it would match the first such node.
    if (!extension.trimmed().isEmpty())
        for (const auto& node : Nodes)
            if (node->FramedExtensions().contains(word)) {
                saveTo = node->SaveTo;
                return node->ID;
            }
    return DefaultCategory(saveTo);
}

int TMyNodeList::FindExtensionConflict(const QString& extensions, int id, QString& extension,
                                       QString& name) const
{
    int result = -1;
    extension.clear();
    name.clear();
    const QStringList words = extensions.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& word : words)
        for (const auto& node : Nodes)
            if (node->ID != id && node->FramedExtensions().contains(Framed(word))) {
                result = node->ID;
                extension = word;
                name = node->Name;
                // Leaves only the inner loop. The remaining words are still tested, so with
                // several conflicts the last conflicting word is reported, together with the first
                // node that has it.
                break;
            }
    return result;
}

void TMyNodeList::AppendTreeText(int parentID, int indent, QString& text, QList<int>& visited) const
{
    static const QList<int> Hidden = {nidDefault, nidUnfinished, nidRecycleBin, nidAutoUpdate};
    for (const auto& node : Nodes) {
        // A hidden node is skipped with everything below it, because the descent happens only for
        // nodes that are written.
        if (node->ParentID != parentID || Hidden.contains(node->ID) || visited.contains(node->ID))
            continue;
        visited << node->ID;
        // One blank follows the ID and then the indent, so at indent 2 the name stands three
        // blanks after the number. The indent stops growing at MaxTreeIndent, while deeper nodes
        // are still listed.
        text += QString::number(node->ID) + QLatin1Char(' ') +
                QString(std::min(indent, MaxTreeIndent), QLatin1Char(' ')) + node->Name + CrLf;
        AppendTreeText(node->ID, indent + 2, text, visited);
    }
}

QString TMyNodeList::GetTreeText(int parentID, int indent) const
{
    QString text;
    // The starting node counts as visited, so a cycle leading back to it does not list it among
    // its own descendants.
    QList<int> visited{parentID};
    AppendTreeText(parentID, std::max(0, indent), text, visited);
    return text;
}
