// Writing all outputs or none, through failing system calls put in by the
// test: a write error, a failed flush, a failed rename and a full standard
// output each leave every file as it was and no temporary file behind, and
// the message names the output and the system's reason.
#include "sim/outputfiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>

#include "sim/inputerror.h"
#include "sim/outputpaths.h"

using tessaly::OutputFile;
using tessaly::WriteCalls;
using tessaly::WriteError;

namespace {

class WriteOutputs : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const QString& name) const { return dir_.filePath(name); }

    void put(const QString& name, const QByteArray& contents) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QByteArray read(const QString& name) const {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // Hidden files too: the temporary files are hidden.
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // a.csv, then b.jdx.
    std::vector<OutputFile> two_files() const {
        const auto resolved =
            tessaly::resolve_outputs({{"csv", path("a.csv")}, {"jcamp", path("b.jdx")}}, {});
        return {{resolved[0], "new a\n"}, {resolved[1], "new b\n"}};
    }

    // The message of the WriteError write_outputs throws; empty when it succeeds.
    static std::string failure(const std::vector<OutputFile>& files, const WriteCalls& calls) {
        try {
            tessaly::write_outputs(files, calls);
        } catch (const WriteError& e) {
            return e.what();
        }
        return {};
    }

    // A call that fails with `error` on its n-th use (from 1) and otherwise does what the system does.
    template <typename Call>
    static auto failing_on(int n, int error, Call call) {
        return [count = 0, n, error, call](auto... arguments) mutable {
            if (++count == n) {
                errno = error;
                return decltype(call(arguments...))(-1);
            }
            return call(arguments...);
        };
    }

    QTemporaryDir dir_;
};

// A spectrometer's data set is read as a folder: an output inside it (its
// own 1r, or a new file) is refused, one beside it is not.
TEST_F(WriteOutputs, NothingIsWrittenInsideAFolderRead) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("exp/pdata/1")));
    put(QStringLiteral("exp/pdata/1/1r"), "data");
    const std::vector<tessaly::InputFile> inputs{{path("exp"), QStringLiteral("measured spectrum")}};
    for (const char* inside : {"exp/pdata/1/1r", "exp/new.csv"}) {
        try {
            tessaly::resolve_outputs({{"csv", path(QString::fromLatin1(inside))}}, inputs);
            ADD_FAILURE() << inside << ": not refused";
        } catch (const tessaly::InputError& e) {
            EXPECT_NE(std::string(e.what()).find("lies inside the measured spectrum, which it would change"),
                      std::string::npos)
                << e.what();
        }
    }
    EXPECT_NO_THROW(tessaly::resolve_outputs({{"csv", path("exp.csv")}}, inputs));
    EXPECT_EQ(read(QStringLiteral("exp/pdata/1/1r")), "data");
}

TEST_F(WriteOutputs, WriteErrorChangesNothing) {
    put("a.csv", "old a\n");
    WriteCalls calls;
    calls.write = failing_on(2, ENOSPC, ::write);  // the second file
    const std::string message = failure(two_files(), calls);
    EXPECT_EQ(message, "--jcamp \"" + path("b.jdx").toStdString() +
                           "\": cannot write: " + std::strerror(ENOSPC) + "; no file was changed");
    EXPECT_EQ(entries(), QStringList{"a.csv"});
    EXPECT_EQ(read("a.csv"), "old a\n");
}

TEST_F(WriteOutputs, FailedFlushChangesNothing) {
    put("b.jdx", "old b\n");
    WriteCalls calls;
    calls.fsync = failing_on(1, EIO, ::fsync);
    const std::string message = failure(two_files(), calls);
    EXPECT_NE(
        message.find("a.csv\": cannot write: " + std::string(std::strerror(EIO)) + "; no file was changed"),
        std::string::npos)
        << message;
    EXPECT_EQ(entries(), QStringList{"b.jdx"});
    EXPECT_EQ(read("b.jdx"), "old b\n");
}

TEST_F(WriteOutputs, ShortAndInterruptedWritesComplete) {
    WriteCalls calls;
    calls.write = [count = 0](int fd, const void* data, size_t size) mutable -> ssize_t {
        if (++count % 3 == 0) {
            errno = EINTR;
            return -1;
        }
        return ::write(fd, data, std::min<size_t>(size, 2));
    };
    EXPECT_EQ(failure(two_files(), calls), "");
    EXPECT_EQ(entries(), QStringList({"a.csv", "b.jdx"}));
    EXPECT_EQ(read("a.csv"), "new a\n");
    EXPECT_EQ(read("b.jdx"), "new b\n");
}

// A rename that fails after another has succeeded: the file renamed first is put back.
TEST_F(WriteOutputs, FailedRenamePutsBackWhatWasReplaced) {
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "a.csv existed" : "a.csv was new");
        QFile::remove(path("a.csv"));
        if (existed) put("a.csv", "old a\n");
        WriteCalls calls;
        calls.rename = failing_on(2, EBUSY, ::renameat);
        const std::string message = failure(two_files(), calls);
        EXPECT_NE(message.find("b.jdx\": cannot replace it: " + std::string(std::strerror(EBUSY)) +
                               "; no file was changed"),
                  std::string::npos)
            << message;
        EXPECT_EQ(entries(), existed ? QStringList{"a.csv"} : QStringList{});
        if (existed) {
            EXPECT_EQ(read("a.csv"), "old a\n");
        }
    }
}

TEST_F(WriteOutputs, StandardOutputErrorChangesNothing) {
    put("a.csv", "old a\n");
    std::vector<OutputFile> files = two_files();
    files.push_back({{"standard output", true, {}}, "the line table\n"});
    WriteCalls calls;
    calls.stdoutFd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(calls.stdoutFd, 0);
    const std::string message = failure(files, calls);
    ::close(calls.stdoutFd);
    EXPECT_EQ(message, "standard output: cannot write: " + std::string(std::strerror(ENOSPC)) +
                           "; no file was changed");
    EXPECT_EQ(entries(), QStringList{"a.csv"});
    EXPECT_EQ(read("a.csv"), "old a\n");
}

TEST_F(WriteOutputs, ReplacedFileKeepsItsPermissions) {
    put("a.csv", "old a\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path("a.csv")).constData(), 0640), 0);
    EXPECT_EQ(failure(two_files(), WriteCalls()), "");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path("a.csv")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read("a.csv"), "new a\n");
}

}  // namespace
