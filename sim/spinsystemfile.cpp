/*
 * Reads a JSON spin system into a SpinSystem and stops at the first fault with an InputError that
 * names the place. Settings, spins and couplings are read in that order into one object, because
 * couplings look up their spins among the labels already stored. A spin's position in the array
 * serves as its index in the labels, the shifts, the couplings and the rows of the parameter
 * matrix. The object is returned by value at the end, so a failed read hands back no partly filled
 * system.
 */
#include "sim/spinsystemfile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "sim/inputerror.h"

namespace tessaly {

namespace {

// An empty place stands for the top level and leaves the message without a prefix. Since this does
// not return, callers can use a value right after their check.
[[noreturn]] void fail(const QString& where, const QString& what) {
    throw InputError(where.isEmpty() ? what : where + QStringLiteral(": ") + what);
}

// Ten significant digits without trailing zeros, so 0.5 reads as "0.5" in a message.
QString number(double v) {
    return QString::number(v, 'g', 10);
}

// Line and column (both from 1) of a byte offset, for the parser's error.
QString position(const QByteArray& json, int offset) {
    const QByteArray before = json.left(offset);
    const int line = int(before.count('\n')) + 1;
    const int column = int(before.size() - before.lastIndexOf('\n'));
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

// A misspelt optional field would otherwise be ignored and its default used without notice.
void refuse_unknown_fields(const QJsonObject& object, const QStringList& known, const QString& where) {
    for (const QString& key : object.keys())
        if (!known.contains(key)) fail(where, QStringLiteral("unknown field \"%1\"").arg(key));
}

// Joins "spins[2]" and "shift" to "spins[2].shift"; a top-level key stands alone.
QString field(const QString& where, const QString& key) {
    return where.isEmpty() ? key : where + QLatin1Char('.') + key;
}

double read_number(const QJsonObject& object, const QString& key, const QString& where, double fallback) {
    const QJsonValue value = object.value(key);
    // The fallback is for an absent key. An explicit null is not undefined, so it fails the number
    // test below.
    if (value.isUndefined()) return fallback;
    const QString place = field(where, key);
    if (!value.isDouble()) fail(place, QStringLiteral("must be a number"));
    const double v = value.toDouble();
    if (!std::isfinite(v)) fail(place, QStringLiteral("must be a finite number"));
    return v;
}

// lowest < v <= highest when lowest is open, else lowest <= v <= highest.
void check_range(double v, double lowest, double highest, bool openBelow, const QString& place,
                 const QString& unit) {
    const bool above = openBelow ? v > lowest : v >= lowest;
    if (above && v <= highest) return;
    const QString range =
        openBelow ? QStringLiteral("above %1 and at most %2") : QStringLiteral("from %1 to %2");
    // The unit fills both %2 marks, so a line width of 0 reads "0 Hz is out of range (above 0 and
    // at most ... Hz)".
    fail(place, QStringLiteral("%1 %2 is out of range (%3 %2)")
                    .arg(number(v), unit, range.arg(number(lowest), number(highest))));
}

// The values already in system act as the defaults, and they pass through the same range checks as
// given ones.
void read_settings(const QJsonObject& top, SpinSystem& system) {
    system.frequency = read_number(top, QStringLiteral("frequency"), {}, system.frequency);
    check_range(system.frequency, limits::kMinFrequency, limits::kMaxFrequency, false, QStringLiteral("frequency"), QStringLiteral("MHz"));
    system.lineWidth = read_number(top, QStringLiteral("lineWidth"), {}, system.lineWidth);
    check_range(system.lineWidth, 0.0, limits::kMaxLineWidth, true, QStringLiteral("lineWidth"), QStringLiteral("Hz"));
    const double points = read_number(top, QStringLiteral("pointsK"), {}, system.pointsK);
    // The value stays a double until it is known to be whole and in range: 64.5 is refused here
    // instead of being cut to 64, and the cast below gets a bounded number.
    if (points != std::floor(points))
        fail(QStringLiteral("pointsK"), QStringLiteral("must be a whole number"));
    check_range(points, limits::kMinPointsK, limits::kMaxPointsK, false, QStringLiteral("pointsK"), QStringLiteral("K points"));
    system.pointsK = int(points);
    system.widthPpm = read_number(top, QStringLiteral("widthPpm"), {}, system.widthPpm);
    check_range(system.widthPpm, limits::kMinWidthPpm, limits::kMaxWidthPpm, false, QStringLiteral("widthPpm"), QStringLiteral("ppm"));
}

void read_spin(const QJsonValue& value, int index, SpinSystem& system) {
    const QString where = QStringLiteral("spins[%1]").arg(index);
    if (!value.isObject()) fail(where, QStringLiteral("must be an object"));
    const QJsonObject spin = value.toObject();
    refuse_unknown_fields(spin, {QStringLiteral("label"), QStringLiteral("shift")}, where);

    // The default letter follows the position: index 2 gives "C".
    QString label(QChar(u'A' + index));
    if (spin.contains(QStringLiteral("label"))) {
        const QJsonValue given = spin.value(QStringLiteral("label"));
        if (!given.isString())
            fail(field(where, QStringLiteral("label")), QStringLiteral("must be a string"));
        // Trimmed before it is stored, as spin_index trims before it looks up, so blanks around a
        // name do not matter in either place.
        label = given.toString().trimmed();
        if (label.isEmpty()) fail(field(where, QStringLiteral("label")), QStringLiteral("must not be empty"));
    }
    // Default letters take part too: if spins[0] is labelled "B" and spins[1] has no label, the
    // second one is refused as a duplicate.
    if (system.labels.contains(label)) fail(where, QStringLiteral("duplicate label \"%1\"").arg(label));
    // The shift has no default, so its absence is caught here and the 0.0 passed below is not
    // used.
    if (!spin.contains(QStringLiteral("shift"))) fail(where, QStringLiteral("missing field \"shift\""));
    // Label and shift are appended together, which keeps both lists in step under one index.
    system.labels << label;
    system.shifts.push_back(read_number(spin, QStringLiteral("shift"), where, 0.0));
}

void read_spins(const QJsonObject& top, SpinSystem& system) {
    const QJsonValue spins = top.value(QStringLiteral("spins"));
    if (spins.isUndefined()) fail({}, QStringLiteral("missing field \"spins\""));
    if (!spins.isArray()) fail(QStringLiteral("spins"), QStringLiteral("must be an array"));
    const QJsonArray list = spins.toArray();
    // The count is checked before a spin is read, which also bounds the default letters.
    if (list.isEmpty() || list.size() > limits::kMaxWindowSpins)
        fail(QStringLiteral("spins"),
             QStringLiteral("%1 spins given; from 1 to %2 are possible").arg(list.size()).arg(limits::kMaxWindowSpins));
    for (int i = 0; i < list.size(); ++i) read_spin(list.at(i), i, system);
}

// Returns the position of the label in the list, so the spins must have been read before. The
// comparison is case-sensitive.
int spin_index(const SpinSystem& system, const QJsonValue& label, const QString& where) {
    if (!label.isString()) fail(where, QStringLiteral("must name two spins by label"));
    const int index = int(system.labels.indexOf(label.toString().trimmed()));
    if (index < 0) fail(where, QStringLiteral("unknown label \"%1\"").arg(label.toString()));
    return index;
}

SpinSystem::Coupling read_coupling(const QJsonValue& value, int index, const SpinSystem& system) {
    const QString where = QStringLiteral("couplings[%1]").arg(index);
    if (!value.isObject()) fail(where, QStringLiteral("must be an object"));
    const QJsonObject coupling = value.toObject();
    refuse_unknown_fields(coupling, {QStringLiteral("between"), QStringLiteral("J")}, where);

    const QString betweenPlace = field(where, QStringLiteral("between"));
    const QJsonValue between = coupling.value(QStringLiteral("between"));
    // A missing "between" is undefined rather than an array, so it gets this message too.
    if (!between.isArray() || between.toArray().size() != 2)
        fail(betweenPlace, QStringLiteral("must name two spins by label"));
    const int a = spin_index(system, between.toArray().at(0), betweenPlace);
    const int b = spin_index(system, between.toArray().at(1), betweenPlace);
    if (a == b) fail(betweenPlace, QStringLiteral("couples spin \"%1\" with itself").arg(system.labels[a]));

    if (!coupling.contains(QStringLiteral("J"))) fail(where, QStringLiteral("missing field \"J\""));
    const double j = read_number(coupling, QStringLiteral("J"), where, 0.0);
    // The limit applies to the magnitude, since J may be negative.
    if (std::fabs(j) > limits::kMaxCoupling)
        fail(field(where, QStringLiteral("J")),
             QStringLiteral("%1 Hz is out of range (at most %2 Hz either way)")
                 .arg(number(j), number(limits::kMaxCoupling)));
    // The larger index goes first: ["A", "B"] and ["B", "A"] both give {1, 0, J}. parameters()
    // relies on this to stay below the diagonal, and read_couplings to recognise a repeated pair.
    return {std::max(a, b), std::min(a, b), j};
}

void read_couplings(const QJsonObject& top, SpinSystem& system) {
    const QJsonValue couplings = top.value(QStringLiteral("couplings"));
    // Leaving the field out means no couplings; null is refused below as not being an array.
    if (couplings.isUndefined()) return;
    if (!couplings.isArray()) fail(QStringLiteral("couplings"), QStringLiteral("must be an array"));
    const QJsonArray list = couplings.toArray();
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < list.size(); ++i) {
        const SpinSystem::Coupling c = read_coupling(list.at(i), i, system);
        // The insertion reports false when the pair is already there. A repeat is refused even if
        // its J is the same, as one cell of the matrix holds a single value.
        if (!seen.insert({c.first, c.second}).second)
            fail(QStringLiteral("couplings[%1]").arg(i),
                 QStringLiteral("\"%1\" and \"%2\" are coupled twice")
                     .arg(system.labels[c.second], system.labels[c.first]));
        system.couplings.push_back(c);
    }
}

}  // namespace

// Column 0 holds the shifts, so J(i, k) sits one column further right, at k + 1. Shifts 1.00 and
// 1.10 with J = 10 give the rows (1.00, 0, 0) and (1.10, 10, 0). Cells without a coupling keep the
// 0.0 of the fill.
quorvex::Matrix<double> SpinSystem::parameters() const {
    const int n = spins();
    quorvex::Matrix<double> p(n, n + 1, 0.0);
    for (int i = 0; i < n; ++i) p(i, 0) = shifts[i];
    for (const Coupling& c : couplings) p(c.first, c.second + 1) = c.j;
    return p;
}

Acquisition SpinSystem::acquisition() const {
    return acquisition_of(*this);
}

SpinSystem parse_spin_system(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        fail({}, QStringLiteral("malformed JSON at %1: %2")
                     .arg(position(json, error.offset), error.errorString()));
    if (!document.isObject()) fail({}, QStringLiteral("the top level must be a JSON object"));
    const QJsonObject top = document.object();
    // Done before the fields are read, so an unknown name is reported ahead of a bad value.
    refuse_unknown_fields(
        top,
        {QStringLiteral("frequency"), QStringLiteral("lineWidth"), QStringLiteral("pointsK"),
         QStringLiteral("widthPpm"), QStringLiteral("spins"), QStringLiteral("couplings")},
        {});
    SpinSystem system;
    read_settings(top, system);
    read_spins(top, system);
    read_couplings(top, system);
    return system;
}

SpinSystem load_spin_system(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw InputError(path + QStringLiteral(": ") + file.errorString());
    try {
        return parse_spin_system(file.readAll());
    } catch (const InputError& e) {
        // Rethrown with the path in front, because the parser sees bytes and does not know the
        // file they came from.
        throw InputError(path + QStringLiteral(": ") + e.text());
    }
}

}  // namespace tessaly
