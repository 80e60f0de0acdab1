#include "platform/Startup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>

// A write past the file-size limit must come back as EFBIG in a process that made the start-up call,
// not end it (the default action of SIGXFSZ); the child starts from the default actions.
TEST(StartupTest, WritePastFileSizeLimitFailsInsteadOfEndingTheProcess)
{
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + "/big").toLocal8Bit();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        PlatformStartup();
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = open(path.constData(), O_CREAT | O_WRONLY, 0600);
        char block[8192] = {};
        const ssize_t first = write(fd, block, sizeof block); // cut at the limit
        const ssize_t second = write(fd, block, sizeof block);
        const bool efbig = second < 0 && errno == EFBIG;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            _exit(4);
        close(pipeEnds[0]);
        const bool epipe = write(pipeEnds[1], block, 1) < 0 && errno == EPIPE;
        _exit(first == 4096 && efbig && epipe ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
