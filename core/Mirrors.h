#pragma once

#include <QString>
#include <memory>
#include <vector>

struct TMirrorItem {
    enum : quint8 { NotTried = 0, InUse = 1, GivenUp = 2 };
    quint8 State = NotTried;
    QString URL;
};

// The other sources of one download's file, in the order they are tried; at most one is in use.
class TMirrors {
public:
    void Clear();
    // One mirror per line (CR, LF or CR LF); lines holding no URL are skipped. With keepCurrent the mirror
    // in use stays in use when its URL is still listed (on its first line only).
    void SetText(const QString& text, bool keepCurrent);
    QString GetText() const;
    int Count() const { return int(Items.size()); }
    TMirrorItem* CurrentItem() const;
    // Retires the mirror in use and takes the first untried one; nullptr when none is left.
    TMirrorItem* NextMirror();
    void ResetUsed();
    // Appends the lines not listed yet; -1 when every line was listed already.
    int AddLines(const QString& text);

    std::vector<std::unique_ptr<TMirrorItem>> Items;

private:
    bool Contains(const QString& url) const;
};
