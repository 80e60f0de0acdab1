#include "core/Mirrors.h"

#include "core/URL.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// A line of blanks names no source: it never becomes an item, so it can never become the mirror in use.
QStringList MirrorLines(const QString& text)
{
    static const QRegularExpression lineBreak("\r\n|\r|\n");
    QStringList lines = text.split(lineBreak);
    lines.removeIf([](const QString& line) { return line.trimmed().isEmpty(); });
    return lines;
}

} // namespace

void TMirrors::Clear()
{
    Items.clear();
}

void TMirrors::SetText(const QString& text, bool keepCurrent)
{
    const TMirrorItem* current = keepCurrent ? CurrentItem() : nullptr;
    QString currentURL = current ? current->URL : QString();
    Items.clear();
    for (const QString& line : MirrorLines(text)) {
        auto item = std::make_unique<TMirrorItem>();
        item->URL = line;
        // A URL listed twice stays in use on its first line only: two mirrors in use would let a switch
        // retire one and keep using the other.
        if (!currentURL.isEmpty() && line == currentURL) {
            item->State = TMirrorItem::InUse;
            currentURL.clear();
        }
        Items.push_back(std::move(item));
    }
}

QString TMirrors::GetText() const
{
    QString text;
    for (const auto& item : Items)
        text += item->URL + "\r\n";
    return TrimControlChars(text);
}

TMirrorItem* TMirrors::CurrentItem() const
{
    for (const auto& item : Items)
        if (item->State == TMirrorItem::InUse)
            return item.get();
    return nullptr;
}

TMirrorItem* TMirrors::NextMirror()
{
    TMirrorItem* next = nullptr;
    for (const auto& item : Items) {
        if (!next && item->State == TMirrorItem::NotTried)
            next = item.get();
        if (item->State == TMirrorItem::InUse)
            item->State = TMirrorItem::GivenUp;
    }
    if (next)
        next->State = TMirrorItem::InUse;
    return next;
}

void TMirrors::ResetUsed()
{
    for (const auto& item : Items)
        if (item->State != TMirrorItem::InUse)
            item->State = TMirrorItem::NotTried;
}

int TMirrors::AddLines(const QString& text)
{
    int added = 0;
    bool present = false;
    for (const QString& line : MirrorLines(text)) {
        if (Contains(line)) {
            present = true;
            continue;
        }
        auto item = std::make_unique<TMirrorItem>();
        item->URL = line;
        Items.push_back(std::move(item));
        ++added;
    }
    return added == 0 && present ? -1 : added;
}

bool TMirrors::Contains(const QString& url) const
{
    for (const auto& item : Items)
        if (item->URL == url)
            return true;
    return false;
}
