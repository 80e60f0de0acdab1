#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>

class QWidget;

// What the plug-in keeps per page, allocated from the browser: the browser's window record, the mode,
// the window's handle, what took the window over (a TPluginWindow), and whether the hand-off succeeded.
struct TInstanceData {
    void* Window;
    int32_t Mode;
    void* WindowHandle;
    void* PreviousProc;
    int32_t HandedOver;
};

// The page the plug-in shows in the browser's window: it takes the window's painting over while the
// plug-in holds the window and passes every other event on. The window's handle on this platform is
// the QWidget the browser shows the plug-in in. The property "instance->pdata" on the window names the
// instance data while the plug-in holds it.
class TPluginWindow : public QObject {
public:
    // Whether the last stream offered was a repeat of the one before.
    static inline bool LastWasRepeat = false;

    TPluginWindow(QWidget* window, TInstanceData* data);
    ~TPluginWindow() override;
    void Redraw();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint(const class QRegion& area);

    QPointer<QWidget> Window;
    TInstanceData* Data;
};
