/*
 * Compares snapshots of the window's system, names the single value that differs between two of
 * them, and builds undo steps on both abilities. A step computes its name when constructed and
 * keeps it as a merge key. When a further step is offered, it is absorbed only if name and edit
 * number agree and it starts where this one ends. The comparisons are exact, so the smallest
 * difference in a number makes two snapshots unequal.
 */
#include "app/systemchange.h"

#include <QCoreApplication>
#include <utility>

namespace {

// The fixed context keeps these strings together for translators, as free functions have no class
// context of their own.
QString tr(const char* text) {
    return QCoreApplication::translate("SystemChange", text);
}

QString label(const tessaly::SpinSystem& s, int group) {
    return QString::fromStdString(s.groups[size_t(group)].label);
}

template <class T>
bool sameOptional(const std::optional<T>& a, const std::optional<T>& b) {
    // Once both sides agree on having a value, an empty a means an empty b, so *b is read only
    // when it exists.
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

bool sameSettings(const tessaly::SpectrumSettings& a, const tessaly::SpectrumSettings& b) {
    return a.frequency == b.frequency && a.lineWidth == b.lineWidth && a.pointsK == b.pointsK &&
           a.widthPpm == b.widthPpm && a.gaussianShare == b.gaussianShare;
}

// Includes shiftError, which changedValue does not look at: a step that alters only an error is a
// real change but has no value name.
bool sameGroup(const tessaly::SpinGroup& a, const tessaly::SpinGroup& b) {
    return a.label == b.label && a.shift == b.shift && a.count == b.count && a.nucleus == b.nucleus &&
           sameOptional(a.shiftError, b.shiftError) && sameOptional(a.lineWidth, b.lineWidth) &&
           sameOptional(a.gaussianShare, b.gaussianShare);
}

bool sameCoupling(const tessaly::GroupCoupling& a, const tessaly::GroupCoupling& b) {
    return a.first == b.first && a.second == b.second && a.j == b.j && sameOptional(a.jError, b.jError);
}

// What the window changes of a system under exchange: its rates.
bool sameExchange(const std::optional<tessaly::ExchangeSystem>& a, const std::optional<tessaly::ExchangeSystem>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    // Species are compared by number only, processes in order by label and rate. Passing both end
    // iterators makes lists of unequal length compare unequal.
    return a->species.size() == b->species.size() &&
           std::equal(a->processes.begin(), a->processes.end(), b->processes.begin(), b->processes.end(),
                      [](const auto& p, const auto& q) { return p.label == q.label && p.rate == q.rate; });
}

}  // namespace

bool sameSnapshot(const SystemSnapshot& a, const SystemSnapshot& b) {
    const tessaly::SpinSystem &x = a.system, &y = b.system;
    // A fit counts by its presence, not its contents. Groups and couplings are compared position
    // by position, so a mere reordering is a difference.
    return a.inMoleculeEditor == b.inMoleculeEditor && sameExchange(a.exchange, b.exchange) && sameSettings(x.settings, y.settings) &&
           x.observe == y.observe && x.fit.has_value() == y.fit.has_value() &&
           std::equal(x.groups.begin(), x.groups.end(), y.groups.begin(), y.groups.end(), sameGroup) &&
           std::equal(x.couplings.begin(), x.couplings.end(), y.couplings.begin(), y.couplings.end(),
                      sameCoupling);
}

// Gathers one name per difference and returns it only if exactly one was found. Changing the
// shifts of two groups gives two names and hence an empty result.
QString changedValue(const SystemSnapshot& before, const SystemSnapshot& after) {
    const tessaly::SpinSystem &x = before.system, &y = after.system;
    // Equal sizes are established first because the loops below index both systems with one
    // counter.
    if (before.inMoleculeEditor != after.inMoleculeEditor || x.groups.size() != y.groups.size() ||
        x.couplings.size() != y.couplings.size() || x.fit.has_value() != y.fit.has_value())
        return QString();
    QStringList changed;
    if (before.exchange.has_value() != after.exchange.has_value()) return QString();
    if (before.exchange && before.exchange->processes.size() == after.exchange->processes.size())
        for (size_t k = 0; k < before.exchange->processes.size(); ++k)
            if (before.exchange->processes[k].rate != after.exchange->processes[k].rate)
                changed << tr("Set rate of %1").arg(QString::fromStdString(after.exchange->processes[k].label));
    const tessaly::SpectrumSettings &s = x.settings, &t = y.settings;
    if (s.frequency != t.frequency) changed << tr("Change frequency");
    if (s.lineWidth != t.lineWidth) changed << tr("Change line width");
    // Points and width share one name, so changing both at once still counts as a single change.
    if (s.pointsK != t.pointsK || s.widthPpm != t.widthPpm) changed << tr("Change spectrum size");
    if (s.gaussianShare != t.gaussianShare) changed << tr("Change line shape");
    for (size_t i = 0; i < x.groups.size(); ++i) {
        const tessaly::SpinGroup &a = x.groups[i], &b = y.groups[i];
        if (a.label != b.label) changed << tr("Rename %1").arg(label(x, int(i)));
        if (a.shift != b.shift) changed << tr("Change shift of %1").arg(label(y, int(i)));
        if (a.count != b.count || a.nucleus != b.nucleus || !sameOptional(a.lineWidth, b.lineWidth) ||
            !sameOptional(a.gaussianShare, b.gaussianShare))
            changed << tr("Change spin %1").arg(label(y, int(i)));
    }
    // Couplings refer to groups by index, so renaming a group adds no entry here.
    for (size_t i = 0; i < x.couplings.size(); ++i) {
        const tessaly::GroupCoupling &a = x.couplings[i], &b = y.couplings[i];
        if (a.first != b.first || a.second != b.second || a.j != b.j)
            changed << tr("Change J %1–%2").arg(label(y, b.first), label(y, b.second));
    }
    return changed.size() == 1 ? changed.front() : QString();
}

// The name is computed from the members, as the parameters have been moved from by then. This
// relies on before_ and after_ being declared ahead of value_, since members are initialised in
// declaration order.
SystemChange::SystemChange(SystemSnapshot before, SystemSnapshot after, Restore restore, const QString& text,
                           unsigned edit)
    : before_(std::move(before)),
      after_(std::move(after)),
      restore_(std::move(restore)),
      value_(changedValue(before_, after_)),
      edit_(edit) {
    // A given text changes only what is displayed; merging still goes by value_.
    setText(!text.isEmpty() ? text : !value_.isEmpty() ? value_ : tr("Edit system"));
}

void SystemChange::redo() {
    // done_ is never reset, so a redo after an undo restores after_, including whatever later
    // merges put there.
    if (done_) restore_(after_);
    done_ = true;
}

// Qt offers only commands with an equal id(), which the cast depends on: no other command class on
// the stack may return 1.
bool SystemChange::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const SystemChange*>(other);
    if (value_.isEmpty() || next->value_ != value_ || next->edit_ != edit_ || !sameSnapshot(next->before_, after_))
        return false;
    // Only the end moves. Steps 1.00 to 1.01 and 1.01 to 1.02 become 1.00 to 1.02, and one undo
    // returns to 1.00.
    after_ = next->after_;
    // If the value is back at its start, the undo stack removes the obsolete command; otherwise
    // this clears the flag.
    setObsolete(sameSnapshot(before_, after_));
    return true;
}
