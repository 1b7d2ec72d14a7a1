// What the tests that run the built tessaly-sim share: a small system, a
// run and its outcome, and files written and read whole.
#ifndef TESSALY_TESTS_SIM_PROGRAMFILES_H
#define TESSALY_TESTS_SIM_PROGRAMFILES_H

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTest>
#include <functional>

namespace {

const char* const kQuartet = R"({"spins": [{"label": "A", "shift": 1.0}, {"label": "B", "shift": 1.1}],
    "couplings": [{"between": ["A", "B"], "J": 10}]})";

struct Run {
    int code = -1;
    QString out;
    QString err;
};

void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs tessaly-sim (TESSALY_SIM_PATH) to its end; code -1 when it did not end normally.
Run runProgram(const QStringList& arguments, const QProcessEnvironment& env,
               const std::function<void(QProcess&)>& prepare) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(QStringLiteral(TESSALY_SIM_PATH));
    process.setArguments(arguments);
    if (prepare) prepare(process);
    process.start();
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return result;
    result.code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

}  // namespace

#endif
