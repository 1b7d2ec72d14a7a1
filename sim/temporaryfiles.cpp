#include "sim/temporaryfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tessaly {

namespace {

constexpr char kMark[] = ".tessaly-";
constexpr char kOld[] = ".old";
// The longest ".tessaly-PID-NN.old": PIDs have at most 10 digits.
constexpr std::size_t kLongestSuffix = sizeof kMark - 1 + 10 + 1 + 2 + sizeof kOld - 1;
// Targets' names are cut to this in their temporary names; short, to leave
// room where names are limited further than NAME_MAX (encrypted folders).
constexpr std::size_t kNameStem = 100;
static_assert(1 + kNameStem + kLongestSuffix <= NAME_MAX);

struct Held {
    std::atomic<int> folder{-1};  // -1: a free slot
    char name[NAME_MAX + 1];
};
static_assert(std::atomic<int>::is_always_lock_free);

Held held[kMaxHeldTemporaries];
std::atomic<bool>* interrupt_flag = nullptr;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: unlinkat, signal, raise.
extern "C" void on_signal(int signal) {
    const int saved = errno;
    bool removed = false;
    for (Held& slot : held) {
        const int folder = slot.folder.load();
        if (folder < 0) continue;
        ::unlinkat(folder, slot.name, 0);
        removed = true;
    }
    // The first Ctrl-C asks the fit to stop with its best point; a second
    // one, while it is still finishing, ends the program at once.
    if (signal == SIGINT && interrupt_flag != nullptr && !removed && !interrupt_flag->exchange(true)) {
        errno = saved;
        return;
    }
    // Ended by the signal itself, so that a shell or a parent sees why.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    errno = saved;
}

bool all_digits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

std::string temporary_name(const std::string& name, pid_t pid, int attempt) {
    return '.' + name.substr(0, kNameStem) + kMark + std::to_string(pid) + '-' + std::to_string(attempt);
}

bool temporary_owner(const std::string& name, pid_t& pid) {
    std::size_t end = name.size();
    if (end > sizeof kOld - 1 && name.compare(end - (sizeof kOld - 1), sizeof kOld - 1, kOld) == 0)
        end -= sizeof kOld - 1;
    const std::size_t mark = name.rfind(kMark, end);
    if (name.empty() || name[0] != '.' || mark == std::string::npos || mark < 1) return false;
    const std::size_t digits = mark + sizeof kMark - 1;
    const std::size_t dash = name.find('-', digits);
    if (dash == std::string::npos || dash >= end || !all_digits(name, digits, dash) ||
        !all_digits(name, dash + 1, end) || end - dash - 1 > 2 || dash - digits > 10)
        return false;
    const long long value = std::stoll(name.substr(digits, dash - digits));
    if (value <= 0 || value > INT_MAX) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

void remove_orphaned_temporaries(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        if (!temporary_owner(entry->d_name, pid) || pid == ::getpid()) continue;
        if (::kill(pid, 0) == -1 && errno == ESRCH) ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(dir);
}

int hold_temporary(int folder, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < kMaxHeldTemporaries; ++i) {
        if (held[i].folder.load() >= 0) continue;
        std::memcpy(held[i].name, name.c_str(), name.size() + 1);
        held[i].folder.store(folder);  // published whole: the handler sees the name only now
        return i;
    }
    return -1;
}

void release_temporary(int slot) {
    if (slot >= 0) held[slot].folder.store(-1);
}

void remove_temporaries_on_signals(std::atomic<bool>* interrupt) {
    interrupt_flag = interrupt;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

SignalsHeldBack::SignalsHeldBack() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kSignals) sigaddset(&set, signal);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalsHeldBack::~SignalsHeldBack() {
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace tessaly
