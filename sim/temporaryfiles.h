// The temporary files tessaly-sim writes beside its outputs, and what happens
// to them when the program is stopped. Each is named after its target,
// ".NAME.tessaly-PID-N", kept within NAME_MAX, and made relative to an open
// descriptor of its folder, so that the full path's length never matters.
//
// Ctrl-C, SIGTERM and SIGHUP remove the temporary files held at that moment
// (a fixed table, read by an async-signal-safe handler) and then end the
// program by the same signal, as if it had not been caught. A SIGKILL cannot
// be caught: the next run writing into the same folder removes the files of
// this kind whose process no longer exists.
#ifndef TESSALY_SIM_TEMPORARYFILES_H
#define TESSALY_SIM_TEMPORARYFILES_H

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <string>

namespace tessaly {

// How many temporary files may be held at once: the outputs and their old files' second names.
constexpr int kMaxHeldTemporaries = 32;

// The name of attempt `attempt` (0 to 99) of a temporary file for the file
// named `name` (no slash), written by process `pid`; with ".old" appended (the
// second name of the old file) it still fits NAME_MAX.
std::string temporary_name(const std::string& name, pid_t pid, int attempt);

// Whether `name` is a temporary name of ours, and of which process.
bool temporary_owner(const std::string& name, pid_t& pid);

// Removes from the folder `folder` (a descriptor) the temporary files of
// processes that no longer exist (kill(pid, 0) fails with ESRCH). Folders
// that cannot be listed are left alone.
void remove_orphaned_temporaries(int folder);

// Holds `name` in `folder` for removal on a signal until released. Returns
// the slot to release, or -1 when the table is full (the caller then refuses).
int hold_temporary(int folder, const std::string& name);
void release_temporary(int slot);

// Installs the handlers for SIGINT, SIGTERM and SIGHUP described above. With
// `interrupt`, a SIGINT while no temporary file is held and the flag is not
// yet set only sets it (a fit then stops with its best point) and the program
// goes on; a second SIGINT ends the program at once, as above.
void remove_temporaries_on_signals(std::atomic<bool>* interrupt = nullptr);

// Holds back SIGINT, SIGTERM and SIGHUP for its lifetime: renaming every
// output into place is not to be cut in the middle. A signal that came
// meanwhile is handled at the end.
class SignalsHeldBack {
  public:
    SignalsHeldBack();
    ~SignalsHeldBack();
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

  private:
    sigset_t previous_;
};

}  // namespace tessaly

#endif
