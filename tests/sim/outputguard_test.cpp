// No output lands in a spectrometer's data set that is read, however the set
// is named: its 1r, its pdata/N or the experiment folder. Each case is an
// output path a user gave beside a way of naming the set.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "sim/inputerror.h"
#include "sim/outputpaths.h"

namespace {

// Checks which output paths are refused when a measured data set is an input. Each row is run
// against a fresh temporary tree holding an experiment v with two processing folders and a lone 1r
// in loose. The test passes one input and one output to tessaly::resolve_outputs and expects
// either an InputError with the "lies inside" message or no exception, as the row's refused flag
// says.
struct GuardCase {
    const char* name;
    const char* measured;  // how the data set is named
    const char* output;
    bool refused;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

// Naming v/pdata/1/1r guards all of v, three levels up, so even v/pdata/2/1r is refused. A 1r with
// no pdata above it guards just its own folder: loose/procs is refused, loose.csv is not. The row
// for v.csv also shows that sharing the leading text "v" is not enough to count as inside.
const GuardCase kCases[] = {
    {"OneRNamed_Procs", "v/pdata/1/1r", "v/pdata/1/procs", true},
    {"OneRNamed_Title", "v/pdata/1/1r", "v/pdata/1/title", true},
    {"OneRNamed_Acqus", "v/pdata/1/1r", "v/acqus", true},
    {"OneRNamed_NewFileInExperiment", "v/pdata/1/1r", "v/new.csv", true},
    {"OneRNamed_OtherProcessing", "v/pdata/1/1r", "v/pdata/2/1r", true},
    {"ProcessingNamed_Acqus", "v/pdata/1", "v/acqus", true},
    {"ProcessingNamed_Procs", "v/pdata/1", "v/pdata/1/procs", true},
    {"ExperimentNamed_Acqus", "v", "v/acqus", true},
    {"ExperimentNamed_OneR", "v", "v/pdata/1/1r", true},
    {"OneRNamed_BesideTheExperiment", "v/pdata/1/1r", "v.csv", false},
    {"LooseOneR_Procs", "loose/1r", "loose/procs", true},
    {"LooseOneR_Beside", "loose/1r", "loose.csv", false},
};

class DataSetGuard : public ::testing::TestWithParam<GuardCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // mkpath also creates the parents v and v/pdata. The folders have to come before the
        // files, because opening a QFile for writing does not create its directory.
        for (const char* folder : {"v/pdata/1", "v/pdata/2", "loose"})
            ASSERT_TRUE(QDir(dir_.path()).mkpath(QString::fromLatin1(folder)));
        for (const char* file : {"v/acqus", "v/pdata/1/1r", "v/pdata/1/procs", "v/pdata/1/title",
                                 "v/pdata/2/1r", "v/pdata/2/procs", "loose/1r", "loose/procs"})
            put(QString::fromLatin1(file), "original");
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    void put(const QString& name, const QByteArray& contents) const {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    QTemporaryDir dir_;
};

TEST_P(DataSetGuard, OutputsStayOutOfTheSetRead) {
    const GuardCase& c = GetParam();
    const std::vector<tessaly::InputFile> inputs{{path(c.measured), QStringLiteral("measured spectrum")}};
    try {
        tessaly::resolve_outputs({{"csv", path(c.output)}}, inputs);
        EXPECT_FALSE(c.refused) << c.output << " was not refused";
    } catch (const tessaly::InputError& e) {
        // A wrong refusal fails here and shows its message. An exception of another type is not
        // caught, and GoogleTest reports it as a failure.
        EXPECT_TRUE(c.refused) << e.what();
        EXPECT_NE(std::string(e.what()).find("lies inside the measured spectrum, which it would change"),
                  std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Reproducers, DataSetGuard, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuardCase>& p) { return p.param.name; });

}  // namespace
