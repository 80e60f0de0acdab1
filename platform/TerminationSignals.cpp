/*
 * Carries signals into the event loop: the signal handler writes a byte to one end of a socket
 * pair, and a notifier on the other end reads it and runs the caller's function as ordinary code.
 */
#include "platform/TerminationSignals.h"

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int SignalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe that the event loop watches.
void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(SignalPipe[1], &byte, 1);
}

} // namespace

bool InstallTerminationHandler(QObject* context, std::function<void()> handler)
{
    // A descriptor of 0 or more marks an earlier installation, so a second call returns false.
    if (SignalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0)
        return false;
    auto* notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char buffer[16];
        // Empties the socket, which would otherwise keep the notifier firing; signals still
        // waiting together cause one call.
        [[maybe_unused]] const ssize_t read = ::read(SignalPipe[0], buffer, sizeof buffer);
        handler();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}
