#pragma once

#include <QString>

// One ICMP echo (32 bytes of data) to a host, as the mirror ping asks for it. Status 0 is success; 11010
// a time-out; 11001 a name that does not resolve; any other value is the system's error number.
struct TPingReply {
    int Status = 0;
    int EchoTimeMs = 0;
    bool Resolved = true; // false: Status is the resolver's error
};

// Who sends the echo: the real ICMP socket, or a test's fake (tests never ping beyond the loopback).
class IPinger {
public:
    virtual ~IPinger() = default;
    // Called from a worker thread: must not touch anything but its arguments.
    virtual TPingReply Ping(const QString& host, int timeoutMs) = 0;
};

// The pinger set by a test, else the system one; never null.
IPinger* Pinger();
void SetPinger(IPinger* pinger);

// The system pinger: an unprivileged ICMP socket, or a raw one where that is refused.
class TSystemPinger : public IPinger {
public:
    TPingReply Ping(const QString& host, int timeoutMs) override;
};
