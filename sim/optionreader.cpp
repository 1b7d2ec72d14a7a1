/*
 * Turns the text typed for an option into a checked value, or throws, so that a caller never has
 * to test a result. Sizes, intervals, units and numbers are trimmed before parsing, while messages
 * quote the text untrimmed; file names are taken exactly as typed. read_measured_options builds on
 * read_units, and picture_path on output_path.
 */
#include "sim/optionreader.h"

#include <QRegularExpression>
#include <cmath>

#include "sim/inputerror.h"
#include "sim/usertext.h"

namespace tessaly {

namespace {

// Bounds of either side of a picture, in pixels.
constexpr int kMinPicture = 16;
constexpr int kMaxPicture = 10000;

}  // namespace

QSize read_size(const QString& option, const QString& text) {
    // Nine digits at most keep each side within an int: 999999999 fits, while ten digits could
    // overflow.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,9})[xX](\\d{1,9})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    // Text of the wrong form leaves 0, which is below kMinPicture, so one range test refuses both
    // faults: 800x600 passes, 800x12 matches but fails on 12, and 800 alone fails as 0.
    const int w = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int h = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (w < kMinPicture || w > kMaxPicture || h < kMinPicture || h > kMaxPicture)
        throw InputError(QStringLiteral("--%1: %2 is not WIDTHxHEIGHT with sides from %3 to %4 pixels")
                             .arg(option, quote_user_text(text))
                             .arg(kMinPicture)
                             .arg(kMaxPicture));
    return {w, h};
}

// The ends are returned in the order typed, not sorted: 3.5:1.2 gives {3.5, 1.2}. With one part or
// three, as in 1:2:3, nothing is parsed and both flags stay false.
std::pair<double, double> read_interval(const QString& option, const QString& text) {
    const QStringList ends = text.split(QLatin1Char(':'));
    bool fromOk = false, toOk = false;
    double from = 0.0, to = 0.0;
    if (ends.size() == 2) {
        from = ends[0].trimmed().toDouble(&fromOk);
        to = ends[1].trimmed().toDouble(&toOk);
    }
    if (!fromOk || !toOk || !std::isfinite(from) || !std::isfinite(to) || from == to)
        throw InputError(QStringLiteral("--%1: %2 is not FROM:TO with two different numbers")
                             .arg(option, quote_user_text(text)));
    // Two finite ends can still be too far apart: -1e308:1e308 spans 2e308, beyond the largest
    // double of about 1.8e308.
    if (!std::isfinite(to - from))
        throw InputError(
            QStringLiteral("--%1: %2 is wider than a double can hold").arg(option, quote_user_text(text)));
    return {from, to};
}

AxisUnits read_units(const QString& option, const QString& text) {
    const QString units = text.trimmed().toLower();
    if (units == QLatin1String("ppm")) return AxisUnits::Ppm;
    if (units == QLatin1String("hz")) return AxisUnits::Hz;
    throw InputError(QStringLiteral("--%1: %2 is neither ppm nor hz").arg(option, quote_user_text(text)));
}

QCommandLineOption verbose_option() {
    return {QStringLiteral("verbose"),
            QStringLiteral("Also list what a measured file holds that is not used but is normal for its "
                           "kind (e.g. a Bruker data set's other parameters).")};
}

// An option that is not given leaves its field as ReadOptions sets it.
ReadOptions read_measured_options(const QCommandLineParser& parser) {
    ReadOptions read;
    const QString units = QStringLiteral("measured-units");
    if (parser.isSet(units))
        read.csvUnits = read_units(units, parser.value(units)) == AxisUnits::Hz ? XUnits::Hz : XUnits::Ppm;
    const QString block = QStringLiteral("block");
    if (parser.isSet(block)) {
        const QString text = parser.value(block);
        bool ok = false;
        read.block = text.trimmed().toUInt(&ok);
        // toUInt reports -1, 2.5 and numbers too large through ok; 0 parses well and needs its own
        // test, since spectra count from 1.
        if (!ok || read.block == 0)
            throw InputError(
                QStringLiteral("--block: %1 is not a spectrum number (1, 2, ...)").arg(quote_user_text(text)));
    }
    const QString observe = QStringLiteral("observe");
    if (parser.isSet(observe)) {
        const QString text = parser.value(observe);
        bool ok = false;
        read.observeMHz = text.trimmed().toDouble(&ok);
        // Written as !(x > 0) so that nan, for which every comparison is false, is refused too.
        if (!ok || !(read.observeMHz > 0.0) || !std::isfinite(read.observeMHz))
            throw InputError(
                QStringLiteral("--observe: %1 is not a frequency in MHz").arg(quote_user_text(text)));
    }
    return read;
}

void refuse_repeated(const QCommandLineParser& parser, std::initializer_list<const char*> options) {
    for (const char* option : options) {
        const QString name = QString::fromLatin1(option);
        // values() has one entry for each time the option was given, so an option meant to be
        // repeated, as read_job lets --region be, must not be listed.
        const qsizetype times = parser.values(name).size();
        if (times > 1)
            throw InputError(QStringLiteral("--%1 is given %2 times; give it once").arg(name).arg(times));
    }
}

QString output_path(const QCommandLineParser& parser, const QString& name) {
    const QString path = parser.value(name);
    // value() is empty both for an option left out and for one given an empty name; only isSet
    // tells them apart. An absent option thus returns an empty path without an error.
    if (parser.isSet(name) && path.isEmpty())
        throw InputError(QStringLiteral("--%1: empty file name").arg(name));
    return path;
}

QString picture_path(const QCommandLineParser& parser, const QString& name) {
    const QString path = output_path(parser, name);
    if (path == QLatin1String("-"))
        throw InputError(QStringLiteral("--%1: a picture cannot go to standard output; name a file "
                                        "(./- for one named \"-\")")
                             .arg(name));
    return path;
}

}  // namespace tessaly
