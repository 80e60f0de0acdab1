#pragma once

#include <QString>
#include <memory>
#include <vector>

// One favourite of the site explorer: a folder (type 0) or a site (any other type).
struct TMyFavorite {
    int ID = 0;
    int ParentID = 0; // 0: top level
    int FavoriteType = 1;
    QString Name;
    QString URL;
    QString User;
    QString Password;
    bool Expanded = false; // not stored

    bool IsFolder() const { return FavoriteType == 0; }
};

// The favourite sites of the site explorer, a tree kept flat: a favourite's children are those whose
// ParentID is its ID, in list order. Stored whole in "favorites.xml" with the logins scrambled.
class TMyFavoriteList {
public:
    explicit TMyFavoriteList(const QString& fileName);

    std::vector<std::unique_ptr<TMyFavorite>> Items;
    int NextID = 1;
    QString FileName;

    // An ID of -1 takes NextID; the new favourite is its folder's last child.
    TMyFavorite* Add(int id, int parentID, int favoriteType, const QString& name, const QString& url,
                     const QString& user, const QString& password);
    // Removes the favourite and everything below it; false for an unknown ID.
    bool Delete(int id);
    // The first child of a folder (afterID -1) or the child after the one with afterID.
    TMyFavorite* NextChild(int parentID, int afterID) const;
    TMyFavorite* FindByID(int id) const;
    int IndexOfID(int id) const;
    // The child of parentID named `name` (without regard to case), other than `except`.
    TMyFavorite* FindSibling(const QString& name, int parentID, const TMyFavorite* except) const;
    // May the favourite move into the folder targetID (0 or an unknown ID: the top level)?
    bool CanMove(int id, int targetID) const;
    bool SetParent(int id, int targetID);
    bool MoveNear(int id, int refID, bool before);
    bool MoveUp(int id, bool checkOnly);
    bool MoveDown(int id, bool checkOnly);

    // The file's bytes; empty when a favourite is not valid (negative ID, empty name, type above 5). Names
    // and URLs lose "<", ">" and control characters, which would end or forge an element.
    QByteArray SaveText() const;
    // Writes the list (an empty list writes the bare root); false, and the file as it was, when a
    // favourite is not valid or the file cannot be written.
    bool Save(const QString& fileName = {}) const;
    // Reads the file; a missing file leaves the list as it is.
    bool Load(const QString& fileName = {});
    // Reads a file's text into the list.
    void LoadText(const QByteArray& text);

private:
    bool IsBelow(int id, int ancestorID) const;
    int SiblingIndex(int index, int step) const;
};
