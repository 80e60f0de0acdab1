#include "addins/toolbar/PortalSearch.h"

#include <QUrl>
#include <algorithm>

#include "addins/toolbar/BandPages.h"

#include "platform/Registry.h"

namespace SearchHistory {

QString Key()
{
    return QStringLiteral("\\software\\toolband\\sample\\all\\History");
}

// The registry lists value names in its own order, not in the order they were written: each entry's
// data is its place in the list (1 the newest), so the order survives. Entries that all hold 1 keep the
// registry's order.
QStringList Read()
{
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(Key()))
        return {};
    QList<QPair<int, QString>> entries;
    for (const QString& name : registry.GetValueNames())
        if (!name.trimmed().isEmpty())
            entries.append({registry.ReadInteger(name), name});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList names;
    for (const auto& entry : entries.mid(0, MaxEntries))
        names << entry.second;
    return names;
}

bool Write(const QStringList& entries)
{
    TRegistry registry;
    if (registry.KeyExists(Key()) && !registry.DeleteKey(Key()))
        return false;
    if (!registry.OpenKey(Key(), true))
        return false;
    for (int place = 0; place < entries.size(); ++place)
        registry.WriteInteger(entries[place], place + 1);
    return true;
}

QStringList Added(QStringList entries, const QString& text)
{
    if (text.trimmed().isEmpty())
        return entries;
    if (!entries.removeOne(text) && entries.size() >= MaxEntries)
        entries.removeLast();
    entries.prepend(text);
    return entries;
}

} // namespace SearchHistory

namespace {

const char* const CategoryWords[SearchCategoryCount] = {"", "programs", "archives", "music", "games"};

} // namespace

QString PortalSearchAddress(const QString& text, int category)
{
    QString address = BandPages::PortalSearch() + QString::fromLatin1(QUrl::toPercentEncoding(text));
    if (category >= 1 && category < SearchCategoryCount)
        address += QStringLiteral("&category=") + QString::fromLatin1(CategoryWords[category]);
    return address;
}
