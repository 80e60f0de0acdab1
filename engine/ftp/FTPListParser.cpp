/*
 * Turns the text of an FTP directory listing into entries by working out the column layout once,
 * from a sample line, and cutting every line by it. Parse picks Unix or DOS style, FindLayout
 * fills a TLayout with column numbers, and one TLineReader then reads the lines in order. Columns
 * count from 1, and 0 means the column was not found. The pieces are views into the caller's text,
 * so that text must stay alive and unchanged while parsing runs.
 */
#include "engine/ftp/FTPListParser.h"

#include <algorithm>
#include <array>
#include <climits>
#include <initializer_list>

namespace {

// Up to 12 words before the name are examined, so SplitPieces may be asked for 13 pieces; with the
// unused index 0 that takes the 14 slots of TPieces.
constexpr int MaxSampleWords = 12;
constexpr qsizetype LongListingChars = 40000;
constexpr std::array<const char*, 6> UnixLineStarts = {"-r-", "-rw", "drw", "dr-", "d--", "---"};
constexpr std::array<const char*, 4> UnixDotLineStarts = {"-r-", "-rw", "drw", "dr-"};

using TPieces = std::array<QStringView, MaxSampleWords + 2>; // index 0 unused: columns count from 1

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

template <size_t N> bool StartsWithAny(QStringView line, const std::array<const char*, N>& starts)
{
    return std::any_of(starts.begin(), starts.end(),
                       [line](const char* s) { return line.startsWith(QLatin1String(s)); });
}

// Knows English three-letter names in either case and answers 1 to 12; 0 means no month, which
// QDate later rejects.
int MonthOf(QStringView word)
{
    static const QLatin1String months[] = {QLatin1String("jan"), QLatin1String("feb"), QLatin1String("mar"),
                                           QLatin1String("apr"), QLatin1String("may"), QLatin1String("jun"),
                                           QLatin1String("jul"), QLatin1String("aug"), QLatin1String("sep"),
                                           QLatin1String("oct"), QLatin1String("nov"), QLatin1String("dec")};
    if (word.size() != 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (word.compare(months[i], Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

qint64 Number(QStringView word, bool* ok)
{
    return word.toLongLong(ok);
}

bool IsNumberAtLeastZero(QStringView word)
{
    bool ok = false;
    // A failed conversion also gives 0, so the value alone would let "ftp" pass as a number; ok
    // must be tested as well, after the call has set it.
    return Number(word, &ok) >= 0 && ok;
}

// The next line from the cursor, without its line end; the cursor moves behind it.
QStringView NextLine(QStringView text, qsizetype& cursor)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'), cursor);
    const qsizetype stop = end < 0 ? text.size() : end;
    QStringView line = text.mid(cursor, stop - cursor);
    // Behind a last line without a line end the cursor goes one past the size, which stops loops
    // that test cursor <= size. For "a\nb" it moves from 0 to 2 and then to 4. A text that ends
    // with a line end gives one more, empty line.
    cursor = end < 0 ? text.size() + 1 : end + 1;
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

// Pieces 1 .. count - 1 are single words (a trailing "," dropped), piece count the rest of the line.
// Answers how many pieces were found.
int SplitPieces(QStringView line, int count, TPieces& pieces)
{
    // With count 5, "drwx 3 Oct 12, my file" gives "drwx", "3", "Oct", "12" and "my file": the
    // last piece keeps its inner blanks, so names with spaces survive. The caller must keep count
    // within TPieces.
    qsizetype at = 0;
    int found = 0;
    for (int column = 1; column <= count; ++column) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at >= line.size())
            break;
        qsizetype stop = at;
        if (column < count) {
            while (stop < line.size() && !IsBlank(line[stop]))
                ++stop;
        } else {
            stop = line.size();
            while (stop > at && IsBlank(line[stop - 1]))
                --stop;
        }
        QStringView piece = line.mid(at, stop - at);
        if (column < count && piece.endsWith(QLatin1Char(',')))
            piece.chop(1);
        pieces[column] = piece;
        found = column;
        at = stop;
    }
    // TLineReader uses the same array for each line, so a short line would otherwise show columns
    // of the line before it.
    for (int column = found + 1; column <= count; ++column)
        pieces[column] = QStringView();
    return found;
}

int CountWords(QStringView line)
{
    int words = 0;
    // A word is counted at its first character, so runs of blanks make no difference.
    for (qsizetype i = 0; i < line.size(); ++i)
        if (!IsBlank(line[i]) && (i == 0 || IsBlank(line[i - 1])))
            ++words;
    return words;
}

// Column numbers taken from the sample and applied to the whole listing. DotLine says that the
// sample looked like a "." or ".." entry; such a name is one word, so the word count gives the
// name column directly.
struct TLayout {
    bool Unix = false;
    bool DotLine = false;
    int Attr = 0;
    int Name = 0;
    int Time = 0;
    int Date = 0;
    QChar Separator;
    int Size = 0;
    int Month = 0;
    int Year = 0;
    int Day = 0;
};

bool IsUnixListing(const QString& text)
{
    // Tested first because a file name in a DOS listing may itself contain something like "-rw".
    if (text.contains(QLatin1String(" <DIR> ")))
        return false;
    for (const char* start : {"drw", "dr-", "lrw"}) {
        if (text.startsWith(QLatin1String(start)) || text.contains(QLatin1Char('\n') + QLatin1String(start)))
            return true;
    }
    // Looser than the loop above: these signs count anywhere in the text, not just at a line
    // start.
    for (const char* part : {"-r-", "-rw", "drw-", "dr-", "d--", "---"})
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

// Looks for the line that shows the columns best. A "." or ".." line is preferred, first among the
// leading 51 lines and then near the end of the text; failing that, an attribute line from the
// first three serves. A null answer makes FindLayout use the first line.
QStringView FindUnixSample(QStringView text, TLayout& layout)
{
    QStringView candidate;
    qsizetype cursor = 0;
    for (int lineNo = 0; lineNo < 51 && cursor <= text.size(); ++lineNo) {
        const QStringView line = NextLine(text, cursor);
        if (StartsWithAny(line, UnixLineStarts)) {
            layout.Attr = 1;
            // A link is no fallback sample: "name -> target" adds words, and the name column is
            // derived from the word count.
            if (lineNo < 3 && !line.contains(QLatin1String("->")))
                candidate = line;
        }
        if (line.contains(QLatin1String(" ..")) || line.endsWith(QLatin1String(" ."))) {
            layout.DotLine = true;
            return line;
        }
    }
    if (text.size() > 200) {
        QStringView tail = text.right(200);
        // The last 200 characters probably start inside a line, so reading begins after the first
        // line end; without one the loop is skipped.
        const qsizetype firstEnd = tail.indexOf(QLatin1Char('\n'));
        qsizetype at = firstEnd < 0 ? tail.size() + 1 : firstEnd + 1;
        while (at <= tail.size()) {
            const QStringView line = NextLine(tail, at);
            if (line.contains(QLatin1String(" ..")) && StartsWithAny(line, UnixDotLineStarts)) {
                layout.DotLine = true;
                return line;
            }
        }
    }
    return candidate;
}

bool HasSeparatorAt(QStringView word, QChar separator, int first, int second)
{
    // The size test comes first to keep both indexes, which count from 0, inside the word.
    return word.size() > second && word[first] == separator && word[second] == separator;
}

void FindTimeAndDate(const TPieces& words, int count, TLayout& layout)
{
    // The colon must be the third character, as in "10:30" or "10:30AM".
    for (int c = 1; c <= count && layout.Time == 0; ++c)
        if (words[c].indexOf(QLatin1Char(':')) == 2)
            layout.Time = c;
    for (QChar separator : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('.')}) {
        for (int c = 1; c <= count; ++c) {
            const QStringView w = words[c];
            // The attribute word has to be left out: "dr-xr-xr-x" has "-" at 2 and 5, just like
            // "10-12-2023".
            if (c == layout.Attr || c == layout.Name || c == layout.Time || w.size() < 6)
                continue;
            // The first pair fits "10-12-2023" and "10-12-23", the second "2023-10-12".
            if (HasSeparatorAt(w, separator, 2, 5) || HasSeparatorAt(w, separator, 4, 7)) {
                layout.Date = c;
                layout.Separator = separator;
                return;
            }
        }
    }
}

// Folder sizes such as 512, 1024 or 4096 mark the size column of a "." or ".." line.
void FindDotLineSize(const TPieces& words, int count, int wordCount, TLayout& layout)
{
    for (int c = 1; c <= count; ++c) {
        bool ok = false;
        qint64 value = Number(words[c], &ok);
        // 1 is no multiple of 256, so a word that is not a number fails the test below.
        if (!ok)
            value = 1;
        if (value > 0 && value % 256 == 0 && value < 20000) {
            layout.Size = c;
            // Four words after the size are month, day, time or year, and name, so the search ends
            // there. In "drwxr-xr-x 2 ftp ftp 4096 Oct 12 10:30 .." the size is word 5 of 9.
            // Otherwise the last match stands.
            if (wordCount - c == 4)
                return;
        }
    }
}

void FindDosSize(const TPieces& words, int count, TLayout& layout)
{
    // "DIR" or "<DIR>" stands where a file line has its size, so a folder line shows the size
    // column too. Without one, the first positive number outside time and date is taken.
    for (int c = count; c >= 1 && layout.Size == 0; --c) {
        if (c == layout.Time || c == layout.Date)
            continue;
        const qsizetype dir = words[c].indexOf(QLatin1String("dir"), 0, Qt::CaseInsensitive);
        if (dir == 0 || dir == 1)
            layout.Size = c;
    }
    for (int c = 1; c <= count && layout.Size == 0; ++c) {
        bool ok = false;
        if (c != layout.Time && c != layout.Date && Number(words[c], &ok) > 0 && ok)
            layout.Size = c;
    }
}

void FindMonthDayYear(const TPieces& words, int count, TLayout& layout)
{
    for (int c = 1; c <= count && layout.Month == 0; ++c)
        if (MonthOf(words[c]) > 0)
            layout.Month = c;
    const int month = layout.Month;
    // In "-rw-r--r-- 1 ftp ftp 1234 Oct 12 2023 a.txt" the month is column 6, so 1234 in column 5
    // becomes the size. A month further left has too few columns before it for this.
    if (layout.Size == 0 && month > 4 && IsNumberAtLeastZero(words[month - 1]))
        layout.Size = month - 1;
    // Marks the words that cannot be day or year: more than two columns from the month, already
    // used for something else, or longer than four characters.
    std::array<bool, MaxSampleWords + 2> aside{};
    for (int c = 1; c <= count; ++c)
        aside[c] = std::abs(c - month) > 2 || c == layout.Size || c == month || c == layout.Time ||
                   words[c].size() > 4;
    // Day and year must join the month without a gap. With the size in column 5 and the month in
    // 6, column 4 is ruled out as well, so a numeric group there is not read as a day.
    if (month >= 3 && aside[month - 1])
        aside[month - 2] = true;
    if (month + 2 <= count && aside[month + 1])
        aside[month + 2] = true;
    auto valueIn = [&](int c, qint64 low, qint64 high) {
        bool ok = false;
        const qint64 v = Number(words[c], &ok);
        return ok && v >= low && v <= high;
    };
    for (int c = 1; c <= count; ++c) {
        if (aside[c])
            continue;
        if (words[c].size() == 4 && valueIn(c, 1900, 2100))
            layout.Year = c;
        if (layout.Day == 0 && words[c].size() <= 2 && valueIn(c, 1, 31))
            layout.Day = c;
    }
    // Columns this far apart do not belong to one date; the year is dropped and a two-digit one is
    // tried below.
    if (layout.Day > 0 && layout.Year > 0 && std::abs(layout.Year - layout.Day) > 2)
        layout.Year = 0;
    if (layout.Year > 0)
        return;
    for (int c = 1; c <= count; ++c) // a two-digit year; the last such word wins
        if (!aside[c] && c != layout.Day && words[c].size() == 2 && valueIn(c, 0, INT_MAX))
            layout.Year = c;
}

TLayout FindLayout(QStringView text, bool unixStyle)
{
    TLayout layout;
    layout.Unix = unixStyle;
    QStringView sample;
    if (unixStyle)
        sample = FindUnixSample(text, layout);
    // DOS listings have no special sample, and a Unix text may yield none; the first line then has
    // to do.
    if (sample.isNull()) {
        qsizetype cursor = 0;
        sample = NextLine(text, cursor);
    }
    const int wordCount = CountWords(sample);
    // The last word belongs to the name and is not examined. With fewer than two words Name stays
    // 0, and Parse gives an empty listing.
    const int count = std::min(wordCount - 1, MaxSampleWords);
    if (count < 1)
        return layout;
    TPieces words{};
    SplitPieces(sample, count + 1, words);
    // Right for a name of one word; the steps below correct it when the name has blanks.
    layout.Name = wordCount;
    FindTimeAndDate(words, count, layout);
    if (unixStyle && layout.DotLine)
        FindDotLineSize(words, count, wordCount, layout);
    if (!unixStyle) {
        FindDosSize(words, count, layout);
        // The name follows the last known column. In "10-12-23 10:30AM 1234 my file.txt" that is
        // column 3, so the name starts at 4 and not at word 5.
        const int last = std::max({layout.Size, layout.Date, layout.Time}) + 1;
        if (last != wordCount && wordCount > 4)
            layout.Name = last;
        return layout;
    }
    if (layout.Date == 0)
        FindMonthDayYear(words, count, layout);
    if (layout.Size == 0) {
        // The size usually stands just before the date, so the number left of the leftmost date
        // column is taken. In "-rw-r--r-- 1 ftp ftp 1234 2023-10-12 10:30 a.txt" the date is
        // column 6 and the size 5.
        int first = 0;
        for (int c : {layout.Date, layout.Month, layout.Day, layout.DotLine ? layout.Year : 0})
            if (c > 0 && (first == 0 || c < first))
                first = c;
        if (first > 1 && IsNumberAtLeastZero(words[first - 1]))
            layout.Size = first - 1;
    }
    const int last =
        std::max({layout.Size, layout.Date, layout.Time, layout.Month, layout.Year, layout.Day}) + 1;
    // The usual Unix line has nine columns with the name last, so more words suggest a name with
    // blanks. "-rw-r--r-- 1 ftp ftp 1234 Oct 12 10:30 my file" has ten words; the time in column 8
    // puts the name at 9.
    if (!layout.DotLine && last != wordCount && wordCount > 9)
        layout.Name = last;
    return layout;
}

// Completes short years: 99 becomes 1999, 23 becomes 2023, and a count since 1900 such as 123 also
// becomes 2023. Years from 1900 on stay as they are.
int FullYear(qint64 year)
{
    if (year >= 81 && year <= 1899)
        return int(year + 1900);
    if (year < 80)
        return int(year + 2000);
    return int(year);
}

// Which of the three parts of a numeric date is year, month and day; settled on the first dated line.
struct TDateOrder {
    bool Settled = false;
    // Indexes into the split date, at first for month, day, year.
    int Year = 2;
    int Month = 0;
    int Day = 1;
};

QDate DateFromParts(const QList<QStringView>& parts, const TDateOrder& order)
{
    bool okYear = false, okMonth = false, okDay = false;
    const qint64 year = Number(parts[order.Year], &okYear);
    const qint64 month = Number(parts[order.Month], &okMonth);
    const qint64 day = Number(parts[order.Day], &okDay);
    // Month and day are not checked for range here: QDate becomes invalid for a month 13, and the
    // caller then tries another order.
    if (!okYear || !okMonth || !okDay || year < 0)
        return QDate();
    return QDate(FullYear(year), int(month), int(day));
}

QDate ReadNumericDate(QStringView piece, QChar separator, TDateOrder& order)
{
    const QList<QStringView> parts = piece.split(separator);
    if (parts.size() < 3)
        return QDate();
    if (!order.Settled) {
        order.Settled = true;
        bool ok = false;
        // A part of four digits is the year. Otherwise a first part above 12, as in "25.12.23",
        // must be the day, and anything else is read with the month first.
        if (parts[2].size() == 4)
            order = {true, 2, 0, 1};
        else if (parts[0].size() == 4)
            order = {true, 0, 1, 2};
        else if (Number(parts[0], &ok) > 12 || !ok)
            order = {true, 2, 1, 0};
        else
            order = {true, 2, 0, 1};
    }
    // The first line can mislead: "05-06-2023" settles on month first, but "25-06-2023" has no
    // such month. The swapped order fits, gives 25 June and stays in force for the following
    // lines; dates already read are not changed.
    const TDateOrder swapped{true, order.Year, order.Day, order.Month};
    const TDateOrder rotated{true, order.Day, order.Year, order.Month};
    for (const TDateOrder& candidate : {order, swapped, rotated}) {
        const QDate date = DateFromParts(parts, candidate);
        if (date.isValid()) {
            order = candidate;
            return date;
        }
    }
    return QDate();
}

// "10:30", "10:30:15", "10:30AM", "10:31PM"; false when the text is no time.
bool AddTime(QStringView piece, QDateTime& stamp)
{
    QString text = piece.toString().toLower();
    bool pm = false;
    qsizetype mark = text.indexOf(QLatin1String("am"));
    if (mark < 0) {
        mark = text.indexOf(QLatin1String("pm"));
        pm = mark >= 0;
    }
    if (mark >= 0)
        text.truncate(mark);
    const QStringList parts = text.split(QLatin1Char(':'));
    // Parts that are not given stay 0, so "10:30" means 10:30:00; parts after the third are
    // ignored.
    int values[3] = {0, 0, 0};
    for (int i = 0; i < std::min<qsizetype>(parts.size(), 3); ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    int hour = values[0] + (pm ? 12 : 0);
    if (hour >= 24) {
        stamp = stamp.addDays(1);
        hour -= 24;
    }
    const QTime time(hour, values[1], values[2]);
    if (!time.isValid())
        return false;
    stamp.setTime(time);
    return true;
}

// Cuts single lines by the layout. It keeps a reference to the layout, which must outlive it, and
// carries the numeric date order from one line to the next, so one reader should see the whole
// listing.
class TLineReader {
public:
    TLineReader(const TLayout& layout, const QDateTime& now) : Layout(layout), Now(now) {}

    bool Read(QStringView line, TFTPListEntry& entry, bool& parent)
    {
        SplitPieces(line, Layout.Name, Pieces);
        const QStringView first = Pieces[1];
        bool folder = false;
        // A link does not show the type of its target, so it counts as a folder at first; the name
        // decides further down.
        if (Layout.Attr > 0)
            folder = first.startsWith(QLatin1Char('d'), Qt::CaseInsensitive) ||
                     first.startsWith(QLatin1Char('l'), Qt::CaseInsensitive);
        else if (Layout.Size > 0)
            folder = Pieces[Layout.Size].contains(QLatin1String("dir"), Qt::CaseInsensitive);
        QStringView name = Pieces[Layout.Name];
        // Lines with too few words, such as "total 12" or an empty one, end here and give no
        // entry.
        if (name.isEmpty())
            return false;
        // Just the link's own name is kept: "pub -> /data/pub" gives "pub".
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow > 0) {
            name = name.left(arrow).trimmed();
            folder = folder && !name.contains(QLatin1Char('.')); // a link to a file
        }
        if (name == QLatin1String(".") || name == QLatin1String("..")) {
            // One ".." line anywhere is enough; later lines do not clear the flag.
            parent = parent || name == QLatin1String("..");
            return false;
        }
        entry.Name = name.toString();
        entry.IsFolder = folder;
        entry.Size = 0;
        if (!folder && Layout.Size > 0) {
            bool ok = false;
            // Text that is no number gives 0, and a negative size is raised to 0.
            entry.Size = std::max<qint64>(Number(Pieces[Layout.Size], &ok), 0);
        }
        entry.Date = ReadDate();
        return true;
    }

private:
    const TLayout& Layout;
    QDateTime Now;
    TPieces Pieces{};
    TDateOrder Order;

    QStringView Piece(int column) const { return column > 0 ? Pieces[column] : QStringView(); }

    QDate MonthColumnDate() const
    {
        QStringView yearText;
        // Unix listings put "10:30" for recent files and "2023" for older ones in the same column.
        // The sample shows one of the two, so a four-digit word in the time column is read as a
        // year.
        const QStringView timeText = Piece(Layout.Time);
        if (Layout.Time > 0 && !timeText.contains(QLatin1Char(':')) && timeText.size() == 4)
            yearText = timeText;
        else if (Layout.Year > 0 && !Piece(Layout.Year).contains(QLatin1Char(':')))
            yearText = Piece(Layout.Year);
        bool ok = false;
        const qint64 yearValue = Number(yearText, &ok);
        // With today in March, "Oct 12 10:30" first gets October of this year, which is still to
        // come; ReadDate then takes one year off.
        const int year = ok ? FullYear(yearValue) : Now.date().year();
        const qint64 dayValue = Number(Piece(Layout.Day), &ok);
        // An unreadable day counts as the 1st, while an unreadable month makes the date invalid.
        return QDate(year, MonthOf(Piece(Layout.Month)), ok ? int(dayValue) : 1);
    }

    QDateTime ReadDate()
    {
        QDate date;
        if (Layout.Date > 0)
            date = ReadNumericDate(Piece(Layout.Date), Layout.Separator, Order);
        else if (Layout.Month > 0)
            date = MonthColumnDate();
        if (!date.isValid())
            return QDateTime();
        QDateTime stamp(date, QTime(0, 0));
        QStringView timeText = Piece(Layout.Time);
        // The reverse case of MonthColumnDate: the sample had a year in this column, but this line
        // may have a time there.
        if (!timeText.contains(QLatin1Char(':')))
            timeText = Piece(Layout.Year);
        // A time that cannot be read discards the whole date, not just the time.
        if (timeText.contains(QLatin1Char(':')) && !AddTime(timeText, stamp))
            return QDateTime();
        // Without a year the server means the last twelve months.
        if (Layout.Date == 0 && stamp > Now)
            stamp = stamp.addYears(-1);
        return stamp;
    }
};

} // namespace

TFTPListing TFTPListParser::Parse(const QString& fullText)
{
    TFTPListing listing;
    QStringView text(fullText);
    if (text.size() > MaxListingChars) {
        text = text.left(MaxListingChars);
        // Goes back to the last line end so that a line cut in half gives no false entry. Without
        // a line end nothing is left, and the listing stays empty.
        text = text.left(text.lastIndexOf(QLatin1Char('\n')) + 1);
    }
    if (text.isEmpty())
        return listing;
    TLayout layout = FindLayout(text, IsUnixListing(fullText));
    // A sample of one or two words, such as a short message, is not taken for a listing.
    if (layout.Name <= 2)
        return listing;
    // A name this far right suggests a misread sample. The preset column is used if it lies in 1
    // to 12, otherwise 9, its place in the usual Unix line; this also keeps the reader within its
    // array.
    if (layout.Name > MaxSampleWords)
        layout.Name = NameColumn >= 1 && NameColumn <= MaxSampleWords ? NameColumn : 9;
    listing.NameColumn = layout.Name;
    // A preset Now makes the guessed years repeatable; without one the current time is used.
    TLineReader reader(layout, Now.isValid() ? Now : QDateTime::currentDateTime());
    const bool longListing = text.size() > LongListingChars;
    qsizetype cursor = 0;
    for (qint64 counter = 0; cursor <= text.size(); ++counter) {
        // The first call comes at the sixth line and then after every 100 more. The cursor is at
        // most the text size here, so the remainder is not negative.
        if (longListing && Progress && counter % 100 == 5)
            Progress(text.size() - cursor);
        TFTPListEntry entry;
        if (reader.Read(NextLine(text, cursor), entry, listing.HasParentEntry))
            listing.Entries.append(std::move(entry));
    }
    return listing;
}

bool TFTPListParser::ParseListing(const QString& text, QStringList& list)
{
    // Leaving out the first letter of "No such file" does no harm, and a server's error text is
    // thereby kept from being read as entries.
    if (text.contains(QLatin1String("o such file"), Qt::CaseInsensitive))
        return false;
    const TFTPListing listing = Parse(text);
    // The results are added behind what the list already holds, with a four-character mark before
    // each name.
    for (const TFTPListEntry& entry : listing.Entries)
        list.append((entry.IsFolder ? QStringLiteral("dir ") : QStringLiteral("fil ")) + entry.Name);
    // A folder that shows just "." and ".." has no entries and so also answers false.
    return !listing.Entries.isEmpty();
}
