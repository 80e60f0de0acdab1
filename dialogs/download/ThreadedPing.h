#pragma once

#include <QString>
#include <functional>

class QObject;

// The answer of one mirror ping: the host, an error text ("DNS Error: 11001", "ICMP Error: 11010", ...)
// or the echo time in milliseconds.
using TPingCallback = std::function<void(const QString& host, const QString& errorText, int echoTime)>;

// Pings the host off the event loop (one echo of 32 bytes, 7000 ms time-out) and hands the answer to the
// callback on the event loop, through a watcher the owner owns: once the owner is gone the answer is
// dropped, so a closed window is never called back.
void StartThreadedPing(QObject* owner, const QString& host, TPingCallback callback);
