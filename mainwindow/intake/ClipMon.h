#pragma once

#include <QMetaObject>
#include <QObject>
#include <functional>

// Raises OnChange whenever the system clipboard's content changes (also when its owner empties it), and
// once at once when it is switched on, so that a link already on the clipboard is seen. It decides nothing
// about the content: its owner reads the clipboard.
class TClipboardMonitor : public QObject {
public:
    explicit TClipboardMonitor(QObject* owner = nullptr);
    ~TClipboardMonitor() override;

    bool Enabled() const { return On; }
    // Writing the current value does nothing; switching on twice follows the clipboard once.
    void SetEnabled(bool on);
    std::function<void(TClipboardMonitor& sender)> OnChange;

private:
    void Changed();

    bool On = false;
    QMetaObject::Connection Watch;
};
