#pragma once

#include <QPointer>
#include <QString>
#include <array>

class TMessageForm;

// The open questions for links that answered with a web page instead of a file, at most ten at once. A
// link that arrives meanwhile for the same file name (a browser handing over the real address) answers
// the first such question as its replacement link.
class TNotAFileDialogs {
public:
    static constexpr int SlotCount = 10;

    // False when every slot is taken: that question then cannot receive links.
    bool Register(TMessageForm* dialog);
    void Unregister(TMessageForm* dialog);
    // True when an open question took the URL.
    bool PassUrl(const QString& url);

private:
    std::array<QPointer<TMessageForm>, SlotCount> Slots;
};
