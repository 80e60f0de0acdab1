/*
 * Sets two signals to be ignored for the whole process.
 */
#include "platform/Startup.h"

#include <csignal>

void PlatformStartup()
{
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}
