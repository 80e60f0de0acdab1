// Times the text helpers on growing inputs, to show that their cost grows linearly with the text.
#include "core/ExtFunc.h"
#include "core/XMLFunc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

QString ListText(int records)
{
    QString text;
    for (int i = 0; i < records; ++i)
        text += QStringLiteral("<item id=\"%1\"><name>file%1.zip</name></item>\r\n").arg(i);
    return text;
}

void TimeReader(int records)
{
    const QString text = ListText(records);
    QElapsedTimer timer;
    timer.start();
    TXmlReader reader(text);
    QString name = "id";
    QString value;
    QString inner;
    int read = 0;
    while (reader.NextElement("item", name, value, inner))
        read += XmlTagValue(inner, "name").isEmpty() ? 0 : 1;
    std::printf("xml reader   %8d records %7.1f MB  %6lld ms  (%d read)\n", records, text.size() * 2 / 1e6,
                static_cast<long long>(timer.elapsed()), read);
}

void TimeReplace(int length)
{
    QString text;
    text.reserve(length);
    while (text.size() < length)
        text += QStringLiteral("line of text\r\n");
    QElapsedTimer timer;
    timer.start();
    const QString joined = ReplaceAll(text, "\r\n", " ");
    const qint64 plain = timer.elapsed();
    timer.restart();
    const QString collapsed = ReplaceAll(QString(length, 'a') + 'b', "ab", "b");
    std::printf("replace all  %8d chars   line breaks %5lld ms, cascade of %d replacements %5lld ms (%lld)\n",
                length, static_cast<long long>(plain), length, static_cast<long long>(timer.elapsed()),
                static_cast<long long>(joined.size() + collapsed.size()));
}

// Half of the lines are comments, so the stripper removes as many lines as it keeps.
void TimeStripComments(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines << (i % 2 ? QStringLiteral("// comment %1").arg(i) : QStringLiteral("%1=text // note").arg(i));
    QElapsedTimer timer;
    timer.start();
    StripComments(lines);
    std::printf("strip        %8d lines   %6lld ms  (%lld kept)\n", count,
                static_cast<long long>(timer.elapsed()), static_cast<long long>(lines.size()));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int records : {10000, 100000, 1000000})
        TimeReader(records);
    for (int length : {100000, 1000000, 10000000})
        TimeReplace(length);
    for (int count : {10000, 100000, 1000000})
        TimeStripComments(count);
    return 0;
}
