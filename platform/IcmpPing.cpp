/*
 * Sends one ICMP echo request over IPv4 and reports a status with the elapsed milliseconds.
 * TSystemPinger resolves the host, Echo builds and sends the packet, and AwaitReply discards other
 * packets until the matching reply or the time limit. Pinger returns the object given to
 * SetPinger, or the built-in one while none is set. The time limit starts at sending, so a name
 * lookup, which blocks the calling thread, comes on top of it.
 */
#include "platform/IcmpPing.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <atomic>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Not owned: whoever sets a pinger keeps it alive for as long as callers may use it.
std::atomic<IPinger*> currentPinger{nullptr};

constexpr int TimeoutStatus = 11010;
constexpr int HostNotFoundStatus = 11001;
constexpr int ResolverFailureStatus = 11002;
constexpr int DataSize = 32;

// The inverted one's-complement sum of big-endian 16-bit words. The bytes 08 00 FF FF add up to
// 0x107FF, fold to 0x0800 and give 0xF7FF.
quint16 Checksum(const unsigned char* data, int size)
{
    quint32 sum = 0;
    for (int i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i] << 8 | data[i + 1]);
    if (size % 2)
        sum += quint32(data[size - 1] << 8);
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}

class TSocket {
public:
    explicit TSocket(int fd) : Fd(fd) {}
    ~TSocket()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Fd;
};

// Waits for the echo reply of (id, sequence); raw sockets see every ICMP packet, with the IP header.
TPingReply AwaitReply(int fd, bool raw, quint16 id, quint16 sequence, int timeoutMs, QElapsedTimer& clock)
{
    unsigned char buffer[1500];
    for (;;) {
        // Recomputed on each turn, so unrelated packets and interrupted polls do not extend the
        // wait.
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            return {TimeoutStatus, 0};
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, left);
        if (ready < 0 && errno != EINTR)
            return {errno, 0};
        if (ready <= 0)
            continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0)
            return {errno, 0};
        // The low four bits of the first byte give the IP header length in 32-bit words: 0x45
        // means 5 * 4 = 20 bytes to skip.
        int offset = raw ? (buffer[0] & 0x0F) * 4 : 0;
        if (got < offset + 8)
            continue;
        const unsigned char* icmp = buffer + offset;
        const quint16 replyID = quint16(icmp[4] << 8 | icmp[5]);
        const quint16 replySequence = quint16(icmp[6] << 8 | icmp[7]);
        // A datagram socket's identifier is the kernel's choice, so only the sequence is compared there.
        if (icmp[0] == ICMP_ECHOREPLY && replySequence == sequence && (!raw || replyID == id))
            return {0, int(clock.elapsed())};
    }
}

TPingReply Echo(const QHostAddress& address, int timeoutMs)
{
    bool raw = false;
    TSocket socket(::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP));
    if (socket.Fd < 0) {
        // Raw sockets normally need extra privileges, so they are only the second choice.
        socket.Fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = true;
    }
    if (socket.Fd < 0)
        return {errno, 0};
    static std::atomic<quint16> nextSequence{1};
    const quint16 id = quint16(::getpid());
    // The process ID is the same for all threads; on raw sockets the sequence is what tells
    // concurrent pings apart.
    const quint16 sequence = nextSequence++;
    unsigned char packet[8 + DataSize] = {
        ICMP_ECHO, 0, 0, 0, quint8(id >> 8), quint8(id), quint8(sequence >> 8), quint8(sequence)};
    for (int i = 0; i < DataSize; ++i)
        packet[8 + i] = quint8('a' + i % 23);
    // Computed while the packet's two checksum bytes are still zero, as the checksum's definition
    // requires.
    const quint16 sum = Checksum(packet, sizeof packet);
    packet[2] = quint8(sum >> 8);
    packet[3] = quint8(sum);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(address.toIPv4Address());
    QElapsedTimer clock;
    clock.start();
    if (::sendto(socket.Fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&target), sizeof target) <
        0)
        return {errno, 0};
    return AwaitReply(socket.Fd, raw, id, sequence, timeoutMs, clock);
}

} // namespace

IPinger* Pinger()
{
    static TSystemPinger systemPinger;
    IPinger* pinger = currentPinger.load();
    return pinger ? pinger : &systemPinger;
}

void SetPinger(IPinger* pinger)
{
    currentPinger = pinger;
}

TPingReply TSystemPinger::Ping(const QString& host, int timeoutMs)
{
    QHostAddress address;
    if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        const QHostInfo info = QHostInfo::fromName(host);
        address.clear();
        for (const QHostAddress& candidate : info.addresses())
            if (candidate.protocol() == QAbstractSocket::IPv4Protocol) {
                address = candidate;
                break;
            }
        if (address.isNull()) {
            TPingReply reply;
            reply.Resolved = false;
            // A lookup that succeeds but yields no IPv4 address also counts as host not found.
            reply.Status = info.error() == QHostInfo::HostNotFound || info.error() == QHostInfo::NoError
                               ? HostNotFoundStatus
                               : ResolverFailureStatus;
            return reply;
        }
    }
    return Echo(address, timeoutMs);
}
