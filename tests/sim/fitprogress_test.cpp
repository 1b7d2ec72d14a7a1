// A running fit says where it is from a clock, not only when an iteration
// ends: before the first iteration, and again and again within a long one.
// The reporter writes to a pipe here, read line by line as it comes.
#include "sim/fitprogress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <string>

namespace {

class FitReports : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        ASSERT_TRUE(file_.open(fds_[1], QIODevice::WriteOnly));
        QCoreApplication::setApplicationName(QStringLiteral("tessaly-sim"));
    }
    void TearDown() override {
        file_.close();
        ::close(fds_[1]);
        ::close(fds_[0]);
    }

    // The next line written, without its newline; blocks until it comes.
    std::string next_line() {
        std::string line;
        char c;
        while (::read(fds_[0], &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    int fds_[2] = {-1, -1};
    QFile file_;
    QTextStream err_{&file_};
};

constexpr std::chrono::milliseconds kOften{5};

TEST_F(FitReports, BeforeTheFirstIterationTheStartIsBeingComputed) {
    tessaly::FitReporter reporter(err_, kOften);
    EXPECT_EQ(next_line().rfind("tessaly-sim: fitting: computing the starting point (", 0), 0u);
}

TEST_F(FitReports, TheFirstIterationSaysHowToStopThenTheClockRepeatsWhereTheFitIs) {
    tessaly::FitReporter reporter(err_, kOften);
    reporter.iteration(1, 14, 0.00325);
    std::string line = next_line();
    while (line.find("starting point") != std::string::npos) line = next_line();  // written before
    EXPECT_EQ(line, "tessaly-sim: fitting; Ctrl-C stops and keeps the best point so far, twice ends at once");
    // The same iteration, reported again while it lasts.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(next_line().rfind("tessaly-sim: fitting: stage 2, iteration 14, residual 0.00325 (", 0), 0u);
}

}  // namespace
