#include "mainwindow/intake/ClipMon.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

TClipboardMonitor::TClipboardMonitor(QObject* owner) : QObject(owner)
{
    SetEnabled(true);
}

TClipboardMonitor::~TClipboardMonitor()
{
    OnChange = nullptr;
    SetEnabled(false);
}

void TClipboardMonitor::SetEnabled(bool on)
{
    if (on == On)
        return;
    On = on;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!on || !clipboard) {
        QObject::disconnect(Watch);
        return;
    }
    Watch = connect(clipboard, &QClipboard::dataChanged, this, &TClipboardMonitor::Changed);
    // The first notice comes from the event loop, as the system's would, not from inside the switch.
    QTimer::singleShot(0, this, [this] {
        if (On)
            Changed();
    });
}

void TClipboardMonitor::Changed()
{
    if (OnChange)
        OnChange(*this);
}
