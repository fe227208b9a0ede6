#include "files/temporary_names.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>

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

void remove_tracked(int signal_number) {
  for (int i = 0; i < places; ++i) {
    if (place_state[i].load() == place_armed) {
#ifdef _WIN32
      _unlink(place_name[i]);
#else
      ::unlink(place_name[i]);
#endif
    }
  }
  // The handler was reset as it ran: the signal now does what it would have done.
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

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
      place_state[i].store(place_armed);
      return i;
    }
  }
  return -1;
}

void untrack_temporary(int tracked) {
  if (tracked >= 0 && tracked < places) place_state[tracked].store(place_free);
}

#ifdef _WIN32

void remove_stale_temporaries(const std::string& /*folder*/) {
  // Whether a process still runs is not asked here; such files stay until removed by hand.
}

void remove_temporaries_on_signals() {
  for (int signal_number : {SIGINT, SIGTERM}) std::signal(signal_number, remove_tracked);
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

void remove_stale_temporaries(const std::string& folder) {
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

void remove_temporaries_on_signals() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction removing {};
    removing.sa_handler = remove_tracked;
    sigemptyset(&removing.sa_mask);
    removing.sa_flags = SA_RESETHAND;
    ::sigaction(signal_number, &removing, nullptr);
  }
  std::signal(SIGXFSZ, SIG_IGN);
}

#endif

}  // namespace tavex
