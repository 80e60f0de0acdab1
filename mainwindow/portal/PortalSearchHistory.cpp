/*
 * Keeps the searches as ready-made lines in memory and writes the whole list to disk after each
 * change; queries and categories are parsed out of a line when asked for. Load must run first,
 * since it sets the path that Save needs.
 */
#include "mainwindow/portal/PortalSearchHistory.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/XMLFunc.h"

void TPortalSearchHistory::Load(const QString& tempFolder)
{
    // The name is appended directly, so the folder has to end with a separator.
    Path = tempFolder + "search.hnt";
    Entries.clear();
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(file.readAll());
    // Newest lines come first, so the limit drops the oldest.
    for (const QString& line :
         text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts))
        if (Entries.size() < MaxEntries)
            Entries.append(line);
}

bool TPortalSearchHistory::Save() const
{
    if (Path.isEmpty())
        return false;
    // QSaveFile replaces the old file at commit, so a failed write leaves it intact.
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : Entries)
        file.write(line.toUtf8() + "\r\n");
    return file.commit();
}

void TPortalSearchHistory::Add(const QString& query, int category)
{
    const QString entry = "<ss>" + query + "</ss><cat>" + QString::number(category) + "</cat>";
    // The category is compared too: the same query in another category keeps its own entry.
    Entries.removeIf([&entry](const QString& line) { return line.compare(entry, Qt::CaseInsensitive) == 0; });
    Entries.prepend(entry);
    while (Entries.size() > MaxEntries)
        Entries.removeLast();
    Save();
}

void TPortalSearchHistory::Remove(int index)
{
    if (index < 0 || index >= Entries.size())
        return;
    Entries.removeAt(index);
    Save();
}

QString TPortalSearchHistory::Query(int index) const
{
    return XmlTagValue(Entries.value(index), QStringLiteral("ss"));
}

int TPortalSearchHistory::Category(int index) const
{
    return XmlTagValue(Entries.value(index), QStringLiteral("cat")).toInt();
}
