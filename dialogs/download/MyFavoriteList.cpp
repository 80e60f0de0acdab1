/*
 * Keeps the favourites tree in one flat vector, where ParentID gives the folder and the place in
 * the vector gives the order among siblings. Look-ups walk the vector and compare IDs, so moving
 * an entry means changing its ParentID, its place, or both. The constructor loads the file at
 * once. LoadText rebuilds the list through Add, and Save writes what SaveText makes of the whole
 * list, so changes reach the disk only when Save is called.
 */
#include "dialogs/download/MyFavoriteList.h"

#include "core/Scrambler.h"
#include "core/URLsList.h"
#include "core/XMLFunc.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

const char* const AnsiCodePage = "windows-1251";
const QString Indent = QStringLiteral("         ");

QString Element(const QString& tag, const QString& value)
{
    return Indent + "<" + tag + ">" + value + "</" + tag + ">";
}

// Text that is not a whole number gives false and leaves 0 in value. The result is therefore what
// tells a stored 0, such as a top-level ParentID, from a missing number.
bool ReadInt(const QString& block, const QString& tag, int& value)
{
    bool ok = false;
    value = XmlTagValue(block, tag).trimmed().toInt(&ok);
    return ok;
}

} // namespace

TMyFavoriteList::TMyFavoriteList(const QString& fileName) : FileName(fileName)
{
    Load();
}

TMyFavorite* TMyFavoriteList::Add(int id, int parentID, int favoriteType, const QString& name,
                                  const QString& url, const QString& user, const QString& password)
{
    // Only an ID of -1 uses up NextID. A given ID is taken as it is, without a look for a
    // duplicate, and does not advance NextID.
    if (id == -1)
        id = NextID++;
    // Each favourite has its own allocation, so a returned pointer stays valid while the vector
    // grows or is reordered. It ends with Delete or LoadText.
    auto favorite = std::make_unique<TMyFavorite>();
    *favorite = {id, parentID, favoriteType, name, url, user, password, false};
    Items.push_back(std::move(favorite));
    return Items.back().get();
}

bool TMyFavoriteList::Delete(int id)
{
    if (!FindByID(id))
        return false;
    // IDs are collected first and erased together afterwards. With the list 5 (parent 3), 3
    // (parent 1), 1 (parent 0), deleting 1 adds 3 in the first pass and 5 in the second, and the
    // third adds nothing and ends the loop. Skipping IDs already collected also ends it when
    // parents form a loop.
    std::vector<int> gone{id};
    // Children stand anywhere in the list: the set grows until no favourite below it is left.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& item : Items)
            if (std::count(gone.begin(), gone.end(), item->ParentID) &&
                !std::count(gone.begin(), gone.end(), item->ID)) {
                gone.push_back(item->ID);
                grew = true;
            }
    }
    std::erase_if(Items,
                  [&](const auto& item) { return std::count(gone.begin(), gone.end(), item->ID) > 0; });
    return true;
}

TMyFavorite* TMyFavoriteList::NextChild(int parentID, int afterID) const
{
    // For children 4, 7 and 9 of one folder, afterID 7 leaves this false at 4, turns it true at 7
    // and returns 9. An afterID that is not a child of this folder gives null.
    bool passed = afterID == -1;
    for (const auto& item : Items) {
        if (item->ParentID != parentID)
            continue;
        if (passed)
            return item.get();
        passed = item->ID == afterID;
    }
    return nullptr;
}

TMyFavorite* TMyFavoriteList::FindByID(int id) const
{
    const int index = IndexOfID(id);
    return index < 0 ? nullptr : Items[size_t(index)].get();
}

int TMyFavoriteList::IndexOfID(int id) const
{
    for (size_t i = 0; i < Items.size(); ++i)
        if (Items[i]->ID == id)
            return int(i);
    return -1;
}

TMyFavorite* TMyFavoriteList::FindSibling(const QString& name, int parentID, const TMyFavorite* except) const
{
    for (const auto& item : Items)
        if (item->ParentID == parentID && item.get() != except &&
            QString::compare(item->Name, name, Qt::CaseInsensitive) == 0)
            return item.get();
    return nullptr;
}

bool TMyFavoriteList::IsBelow(int id, int ancestorID) const
{
    // A damaged file may hold a loop of parents: the walk stops after as many steps as there are items.
    const TMyFavorite* node = FindByID(id);
    // The first test is on the node's own parent, so in a tree without loops an ID does not count
    // as below itself. A parent ID that no item has, normally 0, ends the walk.
    for (size_t steps = 0; node && steps <= Items.size(); ++steps) {
        if (node->ParentID == ancestorID)
            return true;
        node = FindByID(node->ParentID);
    }
    return false;
}

bool TMyFavoriteList::CanMove(int id, int targetID) const
{
    const TMyFavorite* favorite = FindByID(id);
    const TMyFavorite* target = FindByID(targetID);
    if (!favorite)
        return false;
    // At the top level there is no target to check, so only two things refuse the move: being
    // there already, or a namesake there.
    if (!target)
        return favorite->ParentID != 0 && !FindSibling(favorite->Name, 0, favorite);
    // Moving a folder into its own subtree would cut it off from the top level. If folder 3 lies
    // in folder 1, putting 1 into 3 makes each the other's parent, and no walk from 0 reaches
    // them.
    if (favorite->ParentID == target->ID || !target->IsFolder() || target == favorite ||
        IsBelow(target->ID, id))
        return false;
    return !FindSibling(favorite->Name, target->ID, favorite);
}

bool TMyFavoriteList::SetParent(int id, int targetID)
{
    TMyFavorite* favorite = FindByID(id);
    const TMyFavorite* target = FindByID(targetID);
    if (!favorite || (target && !target->IsFolder()))
        return false;
    // Loops and equal names are not checked here, so CanMove has to be asked first. The place in
    // the vector stays, and that decides where the favourite stands among its new siblings.
    favorite->ParentID = target ? target->ID : 0;
    return true;
}

bool TMyFavoriteList::MoveNear(int id, int refID, bool before)
{
    const int from = IndexOfID(id);
    if (from < 0 || IndexOfID(refID) < 0 || id == refID)
        return false;
    std::unique_ptr<TMyFavorite> moved = std::move(Items[size_t(from)]);
    Items.erase(Items.begin() + from);
    // The reference is looked up again because the removal may have shifted it. Moving A after C
    // in A, B, C leaves B, C with C at 1, so A goes in at 2. The erase must come before this
    // look-up, which would otherwise read the emptied slot.
    const int ref = IndexOfID(refID);
    Items.insert(Items.begin() + ref + (before ? 0 : 1), std::move(moved));
    return true;
}

int TMyFavoriteList::SiblingIndex(int index, int step) const
{
    // Entries of other folders are stepped over, so siblings need not be neighbours in the vector.
    // The index must be a valid one.
    for (int i = index + step; i >= 0 && i < int(Items.size()); i += step)
        if (Items[size_t(i)]->ParentID == Items[size_t(index)]->ParentID)
            return i;
    return -1;
}

bool TMyFavoriteList::MoveUp(int id, bool checkOnly)
{
    const int index = IndexOfID(id);
    const int sibling = index < 0 ? -1 : SiblingIndex(index, -1);
    if (sibling < 0)
        return false;
    // Moving in front of the nearest earlier sibling is enough: with 1, 5 (child of 1), 2, moving
    // 2 up gives 2, 1, 5. Children stay attached through ParentID wherever they stand.
    return checkOnly || MoveNear(id, Items[size_t(sibling)]->ID, true);
}

bool TMyFavoriteList::MoveDown(int id, bool checkOnly)
{
    const int index = IndexOfID(id);
    const int sibling = index < 0 ? -1 : SiblingIndex(index, 1);
    if (sibling < 0)
        return false;
    return checkOnly || MoveNear(id, Items[size_t(sibling)]->ID, false);
}

QByteArray TMyFavoriteList::SaveText() const
{
    // The quote and the bracket after NextID must stay together, as LoadText looks for that pair
    // to find the end of the number.
    QStringList lines{R"(<?xml version="1.0" encoding="UTF-8"?>)", "<FavoriteList",
                      "   NextID=\"" + QString::number(NextID) + "\">"};
    for (const auto& item : Items) {
        if (item->ID < 0 || item->Name.isEmpty() || item->FavoriteType > 5 || item->FavoriteType < 0)
            return {};
        lines << " <MyFavorite>" << Element("ID", QString::number(item->ID))
              << Element("ParentID", QString::number(item->ParentID))
              << Element("FavoriteType", QString::number(item->FavoriteType))
              << Element("Name", CleanLinkValue(item->Name));
        if (!item->URL.isEmpty())
            lines << Element("URL", CleanLinkValue(item->URL));
        if (!item->User.isEmpty())
            lines << Element("User", ScramblePassword(item->User, FtpFavouriteUserSeed));
        if (!item->Password.isEmpty())
            lines << Element("Password", ScramblePassword(item->Password, FtpFavouritePasswordSeed));
        lines << " </MyFavorite>";
    }
    lines << "</FavoriteList>";
    return (lines.join("\r\n") + "\r\n").toUtf8();
}

bool TMyFavoriteList::Save(const QString& fileName) const
{
    const QByteArray text = SaveText();
    // Even an empty list produces the header and root, so empty text can only mean an invalid
    // favourite. Returning here leaves the existing file untouched.
    if (text.isEmpty())
        return false;
    // Owner-only, and written whole or not at all: the file holds logins.
    QSaveFile file(fileName.isEmpty() ? FileName : fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The rights are narrowed before the first byte is written, so the logins are not put into a
    // file with wider ones.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write skips the commit, and QSaveFile then drops its temporary file and keeps the
    // old one.
    return file.write(text) == text.size() && file.commit();
}

bool TMyFavoriteList::Load(const QString& fileName)
{
    QFile file(fileName.isEmpty() ? FileName : fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    LoadText(file.readAll());
    return true;
}

void TMyFavoriteList::LoadText(const QByteArray& bytes)
{
    NextID = 1;
    Items.clear();
    // Only the bytes before the end of the declaration are searched, so a favourite named "UTF-8"
    // cannot change the decoding. Without that mark the text is read in the ANSI code page.
    const qsizetype declarationEnd = bytes.indexOf("?>");
    const bool utf8 = declarationEnd >= 0 && bytes.left(declarationEnd).contains("UTF-8");
    QString text = utf8 ? QString::fromUtf8(bytes) : QStringDecoder(AnsiCodePage).decode(bytes);
    const qsizetype root = text.indexOf("<FavoriteList");
    if (root < 0)
        return;
    const qsizetype rootEnd = text.indexOf("</FavoriteList>", root);
    // A length of -1 takes the rest, so a file cut off before its closing tag still yields its
    // entries.
    text = text.mid(root, rootEnd < 0 ? -1 : rootEnd - root);
    const QString nextTag = "NextID=\"";
    if (const qsizetype at = text.indexOf(nextTag); at >= 0) {
        const qsizetype begin = at + nextTag.size();
        const qsizetype end = text.indexOf("\">", begin);
        bool ok = false;
        const int value = end < 0 ? 0 : text.mid(begin, end - begin).toInt(&ok);
        // This is only a starting value. With a stored 4 and a loaded favourite of ID 9, the loop
        // at the end raises it to 10.
        NextID = ok ? value : 1;
    }
    for (qsizetype at = text.indexOf("<MyFavorite>"); at >= 0; at = text.indexOf("<MyFavorite>", at)) {
        const qsizetype end = text.indexOf("</MyFavorite>", at);
        const QString block = text.mid(at, end < 0 ? -1 : end - at);
        // The position moves on before the block is checked, since the continue below would
        // otherwise find the same block again. An unclosed block is the last one read.
        at = end < 0 ? text.size() : end;
        int id = 0, parentID = 0, type = 0;
        if (!ReadInt(block, "ID", id) || !ReadInt(block, "ParentID", parentID) ||
            !ReadInt(block, "FavoriteType", type))
            continue;
        Add(id, parentID, type, XmlTagValue(block, "Name"), XmlTagValue(block, "URL"),
            UnscramblePassword(XmlTagValue(block, "User"), FtpFavouriteUserSeed),
            UnscramblePassword(XmlTagValue(block, "Password"), FtpFavouritePasswordSeed));
    }
    // A stale NextID would hand out an ID in use.
    for (const auto& item : Items)
        NextID = std::max(NextID, item->ID + 1);
}
