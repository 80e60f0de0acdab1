#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/TestEnv.h"

// The tests must never reach the real user's files: every folder Qt hands out lies in the test's home.
TEST(TestEnv, UserFoldersLieInTheTestHome)
{
    const QString home = QDir::homePath();
    EXPECT_TRUE(home.contains("kvtest-"));
    for (auto location : {QStandardPaths::AppConfigLocation, QStandardPaths::AppDataLocation,
                          QStandardPaths::TempLocation, QStandardPaths::RuntimeLocation})
        EXPECT_TRUE(QStandardPaths::writableLocation(location).startsWith(home)) << int(location);
}
