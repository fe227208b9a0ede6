#include "files/temporary_names.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_set>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tavex {

namespace {

constexpr std::string_view name_start = ".tavex-";
constexpr std::string_view name_end = ".tmp";

long long process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<long long>(::getpid());
#endif
}

// Places for the names a signal removes. A signal handler may only read them, so each is a
// fixed buffer whose state is a lock-free atomic: free, being filled, or armed.
constexpr int places = 16;
constexpr std::size_t name_room = 4096;
enum : int { place_free, place_filling, place_armed };
std::atomic<int> place_state[places];
char place_name[places][name_room];

void remove_armed() {
  for (int i = 0; i < places; ++i) {
    if (place_state[i].load() == place_armed) {
#ifdef _WIN32
      _unlink(place_name[i]);
#else
      ::unlink(place_name[i]);
#endif
    }
  }
}

// Taking and giving back the signals while names are tracked; see below.
void arm_signals();
void disarm_signals();

}  // namespace

std::string temporary_name(const std::string& folder) {
  static std::atomic<unsigned> counter{0};
  char name[64];
  std::snprintf(name, sizeof name, ".tavex-%lld-%u.tmp", process_id(), ++counter);
  return folder + name;
}

int track_temporary(const std::string& path) {
  if (path.size() >= name_room) return -1;
  for (int i = 0; i < places; ++i) {
    int expected = place_free;
    if (place_state[i].compare_exchange_strong(expected, place_filling)) {
      std::memcpy(place_name[i], path.c_str(), path.size() + 1);
      arm_signals();
      place_state[i].store(place_armed);
      return i;
    }
  }
  return -1;
}

void untrack_temporary(int tracked) {
  if (tracked < 0 || tracked >= places) return;
  place_state[tracked].store(place_free);
  disarm_signals();
}

#ifdef _WIN32

void remove_stale_temporaries(const std::string& /*folder*/) {
  // Whether a process still runs is not asked here; such files stay until removed by hand.
}

namespace {

void remove_and_end(int signal_number) {
  remove_armed();
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

// Windows has no way to ask for a handler without setting one: only a program that owns
// its signals (the tool) removes its temporary files on them.
void arm_signals() {}
void disarm_signals() {}

}  // namespace

void remove_temporaries_on_signals() {
  for (int signal_number : {SIGINT, SIGTERM}) std::signal(signal_number, remove_and_end);
}

#else

namespace {

// The process id of a name made by temporary_name, or -1 for any other name.
long long process_of(std::string_view name) {
  if (name.substr(0, name_start.size()) != name_start) return -1;
  name.remove_prefix(name_start.size());
  if (name.size() <= name_end.size() || name.substr(name.size() - name_end.size()) != name_end) {
    return -1;
  }
  name.remove_suffix(name_end.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size()) return -1;
  long long id = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == dash) continue;
    if (name[i] < '0' || name[i] > '9' || (i < dash && id > (1LL << 40))) return -1;
    if (i < dash) id = id * 10 + (name[i] - '0');
  }
  return id;
}

bool still_running(long long id) {
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace

namespace {

// The folders this process has swept already. A leftover is made only by a process that
// ends between naming its file and renaming it, a moment of two system calls; one sweep
// of a folder per process finds those, and a host that saves into the same folder again
// and again does not read the whole folder each time.
bool swept_before(const std::string& folder) {
  static std::mutex guard;
  static std::unordered_set<std::string> swept;
  const std::lock_guard<std::mutex> held(guard);
  return !swept.insert(folder).second;
}

}  // namespace

void remove_stale_temporaries(const std::string& folder) {
  if (swept_before(folder)) return;
  DIR* entries = ::opendir(folder.empty() ? "." : folder.c_str());
  if (entries == nullptr) return;
  // This process and its user are asked for at the first name that looks like a leftover:
  // in most folders there is none, and the sweep then costs only the reading of the folder.
  long long self = -1;
  uid_t user = 0;
  while (const dirent* entry = ::readdir(entries)) {
    const long long id = process_of(entry->d_name);
    if (id <= 0) continue;
    if (self < 0) {
      self = process_id();
      user = ::geteuid();
    }
    if (id == self || still_running(id)) continue;
    const std::string path = folder + entry->d_name;
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        (user == 0 || info.st_uid == user)) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(entries);
}

namespace {

// The signals that end a process unless it handles them, and what each did before the
// removing handler took it: the handler passes the signal on to that. Each signal has two
// places for it, one in use: a new one is written into the other and then put in use, so
// that a handler running meanwhile (on another thread) never reads a half-written one.
// Between writes they remember what was given back, and a signal's handler is then taken
// and given back in one call each, unless the process changed it in the meantime.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int ending_count = sizeof ending_signals / sizeof ending_signals[0];
struct sigaction earlier[ending_count][2];
std::atomic<int> earlier_in_use[ending_count];
bool remembered[ending_count];  // whether earlier holds what the signal had last
bool taken[ending_count];

const struct sigaction& passed_on(int i) {
  return earlier[i][earlier_in_use[i].load()];
}

void pass_on(int i, const struct sigaction& action) {
  const int next = 1 - earlier_in_use[i].load();
  earlier[i][next] = action;
  earlier_in_use[i].store(next);
}

// How many names are tracked, and whether the process keeps the handler for good (a
// program that owns its signals); both under `arming`.
std::mutex arming;
int tracked_names = 0;
bool kept_for_good = false;

int index_of(int signal_number) {
  for (int i = 0; i < ending_count; ++i) {
    if (ending_signals[i] == signal_number) return i;
  }
  return -1;
}

bool is_default(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_DFL;
}

bool is_ignored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

void remove_and_pass_on(int signal_number, siginfo_t* info, void* context);

bool is_removing(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == remove_and_pass_on;
}

// Only calls that are safe in a signal handler: atomics that are free of locks, unlink,
// sigaction, raise, and the handler the process had before.
void remove_and_pass_on(int signal_number, siginfo_t* info, void* context) {
  const int i = index_of(signal_number);
  if (i < 0) return;
  const struct sigaction& before = passed_on(i);
  if (is_default(before)) {
    // The signal ends the process: the files go first, then the signal does what it would
    // have done. It is blocked while this runs, so it arrives as the handler returns.
    const int saved_errno = errno;
    remove_armed();
    struct sigaction ending {};
    ending.sa_handler = SIG_DFL;
    sigemptyset(&ending.sa_mask);
    ::sigaction(signal_number, &ending, nullptr);
    ::raise(signal_number);
    errno = saved_errno;
    return;
  }
  // The process's own handler decides. Most note the signal and return (an interpreter
  // ends the program at its next step): the write then goes on, and its file either takes
  // its place or is removed as the write fails. One that ends the process itself leaves
  // the file to the next write into its folder, as kill -9 does.
  if ((before.sa_flags & SA_SIGINFO) != 0) {
    before.sa_sigaction(signal_number, info, context);
  } else if (before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
  }
}

// The flags that tell how a handler is called, and whether two actions call the same one
// the same way.
constexpr int calling_flags =
    SA_SIGINFO | SA_RESTART | SA_ONSTACK | SA_NODEFER | SA_RESETHAND | SA_NOCLDSTOP | SA_NOCLDWAIT;

// Whether two sets of blocked signals are the same. The system keeps 64 signals and fills
// in only those when it tells an action: the bytes of the set beyond them are not its own.
bool same_mask(const sigset_t& a, const sigset_t& b) {
#if defined(__linux__) && defined(_NSIG) && _NSIG <= 65
  return std::memcmp(&a, &b, 8) == 0;
#else
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (sigismember(&a, signal_number) != sigismember(&b, signal_number)) return false;
  }
  return true;
#endif
}

bool same_action(const struct sigaction& a, const struct sigaction& b) {
  if ((a.sa_flags & calling_flags) != (b.sa_flags & calling_flags)) return false;
  if ((a.sa_flags & SA_SIGINFO) != 0 ? a.sa_sigaction != b.sa_sigaction
                                     : a.sa_handler != b.sa_handler) {
    return false;
  }
  return same_mask(a.sa_mask, b.sa_mask);
}

// The removing handler in place of `current`. A host's handler keeps the way it had system
// calls go on after it (SA_RESTART) and its own stack; the removing one has nothing else
// to ask.
struct sigaction removing_for(const struct sigaction& current) {
  struct sigaction removing {};
  removing.sa_sigaction = remove_and_pass_on;
  removing.sa_mask = current.sa_mask;
  removing.sa_flags = SA_SIGINFO | (is_default(current) ? SA_RESTART : 0) |
                      (current.sa_flags & (SA_RESTART | SA_ONSTACK));
  return removing;
}

// Asks what the signal has, and puts the removing handler there unless it is ignored: for
// a signal whose last action is not known, or was to ignore it.
void take_after_asking(int i) {
  struct sigaction current {};
  if (::sigaction(ending_signals[i], nullptr, &current) != 0) return;
  remembered[i] = true;
  if (is_ignored(current)) {
    pass_on(i, current);
    return;
  }
  taken[i] = true;
  // Already there (the process put back what it was given): what it passes on to stands.
  if (is_removing(current)) return;
  pass_on(i, current);
  const struct sigaction removing = removing_for(current);
  ::sigaction(ending_signals[i], &removing, nullptr);
}

// Puts the removing handler on each ending signal that is not ignored, keeping what was
// there. Under `arming`.
void take_signals() {
  for (int i = 0; i < ending_count; ++i) {
    if (!remembered[i] || is_ignored(passed_on(i))) {
      take_after_asking(i);
      continue;
    }
    // The action given back last, most likely still there: exchanged for the removing
    // handler in one call, which tells what was there in fact.
    const struct sigaction removing = removing_for(passed_on(i));
    struct sigaction found {};
    if (::sigaction(ending_signals[i], &removing, &found) != 0) continue;
    taken[i] = true;
    if (is_removing(found) || same_action(found, passed_on(i))) continue;
    // The process changed it since: that is what the signal goes on to, and what decides
    // how the removing handler is called.
    pass_on(i, found);
    if (is_ignored(found)) {
      ::sigaction(ending_signals[i], &found, nullptr);
      taken[i] = false;
      continue;
    }
    const struct sigaction fitting = removing_for(found);
    if (!same_action(fitting, removing)) ::sigaction(ending_signals[i], &fitting, nullptr);
  }
}

// Puts back what take_signals found, where the removing handler is still in place: a
// handler the process set since then stays. Under `arming`.
void give_signals_back() {
  for (int i = 0; i < ending_count; ++i) {
    if (!taken[i]) continue;
    taken[i] = false;
    struct sigaction found {};
    if (::sigaction(ending_signals[i], &passed_on(i), &found) == 0 && !is_removing(found)) {
      ::sigaction(ending_signals[i], &found, nullptr);
      pass_on(i, found);
    }
  }
}

// A process loaded with the module (an interpreter, a host environment) keeps its signals
// for itself: they are borrowed only while a temporary file has a name, and each goes on
// to the process's own handler, or ends the process as it would have.
void arm_signals() {
  const std::lock_guard<std::mutex> held(arming);
  if (tracked_names++ == 0 && !kept_for_good) take_signals();
}

void disarm_signals() {
  const std::lock_guard<std::mutex> held(arming);
  if (--tracked_names == 0 && !kept_for_good) give_signals_back();
}

}  // namespace

void remove_temporaries_on_signals() {
  {
    const std::lock_guard<std::mutex> held(arming);
    if (!kept_for_good && tracked_names == 0) take_signals();
    kept_for_good = true;
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace tavex
