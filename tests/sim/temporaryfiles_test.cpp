// Temporary names: within NAME_MAX whatever the target's name, told apart
// from other files, and removed after their process is gone but not before.
#include "sim/temporaryfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <string>

namespace {

using tessaly::temporary_name;
using tessaly::temporary_owner;

TEST(TemporaryFiles, NamesFitNameMaxWithTheOldFilesSuffix) {
    for (const std::size_t length : {1u, 15u, 100u, 200u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = temporary_name(std::string(length, 'n'), INT_MAX, 99) + ".old";
        EXPECT_LE(name.size(), std::size_t{NAME_MAX});
        pid_t pid = 0;
        EXPECT_TRUE(temporary_owner(name, pid));
        EXPECT_EQ(pid, INT_MAX);
    }
}

TEST(TemporaryFiles, OnlyOurNamesHaveAnOwner) {
    const struct {
        const char* name;
        pid_t owner;  // 0: not ours
    } cases[] = {
        {".out.csv.tessaly-1234-0", 1234},  {".out.csv.tessaly-1234-17.old", 1234},
        {".a.tessaly-b.tessaly-42-3", 42},  {"out.csv.tessaly-1234-0", 0},  // not hidden
        {".out.csv.tessaly-1234-", 0},                                      // no attempt
        {".out.csv.tessaly--0", 0},                                         // no process
        {".out.csv.tessaly-12a4-0", 0},                                     // not a number
        {".out.csv.tessaly-1234-100", 0},                                   // attempts stop at 99
        {".out.csv.tessaly-1234-0.bak", 0},                                 // something else's
        {".out.csv.tessaly-0-0", 0},        {".tessaly-1234-0", 0},         // no target's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pid_t pid = 0;
        EXPECT_EQ(temporary_owner(c.name, pid), c.owner != 0);
        if (c.owner != 0) EXPECT_EQ(pid, c.owner);
    }
}

TEST(TemporaryFiles, OrphansAreRemovedAndLiveOnesKept) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);  // gone: kill(child, 0) fails with ESRCH
    QTemporaryDir dir;
    const std::string dead = temporary_name("out.csv", child, 0);
    const std::string live = temporary_name("out.csv", ::getppid(), 0);
    const std::string mine = temporary_name("out.csv", ::getpid(), 0);
    for (const std::string& name : {dead, dead + ".old", live, mine, std::string("out.csv")}) {
        QFile file(dir.filePath(QString::fromStdString(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_PATH | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    tessaly::remove_orphaned_temporaries(folder);
    ::close(folder);
    QStringList expected{QString::fromStdString(live), QString::fromStdString(mine), "out.csv"};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);
}

// During a fit the first Ctrl-C only asks it to stop with its best point; a
// second one, while it is still finishing, ends the program at once.
TEST(TemporaryFiles, ASecondCtrlCEndsAtOnce) {
    EXPECT_EXIT(
        {
            std::atomic<bool> interrupted{false};
            tessaly::remove_temporaries_on_signals(&interrupted);
            ::raise(SIGINT);
            if (!interrupted.load()) ::_exit(3);  // the first one must not end the program
            ::raise(SIGINT);
            ::_exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

}  // namespace
