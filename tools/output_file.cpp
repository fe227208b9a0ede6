/*
 * Writes a command's result through a replacement object: the constructor opens it, write adds
 * bytes and commit completes it. Each step returns a status, and one that is not ok goes to fail,
 * which throws, so a call that returns has succeeded. After a commit, warnings tell what changed
 * about the file's owner or its other names.
 */
#include "tools/output_file.hpp"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdio>

#include "runtime/quoted.hpp"
#include "tools/failure.hpp"

namespace tavex::tool {

#ifndef _WIN32
namespace {

// "user 'ana'", or "user 1001" for an id without an account.
std::string user_name(long long id) {
  const passwd* user = ::getpwuid(static_cast<uid_t>(id));
  return "user " + (user != nullptr ? vornel::quoted(user->pw_name) : std::to_string(id));
}
// A bare number without an account, as the message already says "its group".
std::string group_name(long long id) {
  const group* named = ::getgrgid(static_cast<gid_t>(id));
  return named != nullptr ? vornel::quoted(named->gr_name) : std::to_string(id);
}

}  // namespace
#endif

// The shown name for "-" is worded to follow "cannot write", giving "cannot write to standard
// output".
output_file::output_file(const std::string& name, bool force, line_end_choice ends)
    : shown_(name == "-" ? "to standard output" : name),
      replacement_(name == "-" ? "/dev/stdout" : name, write_policy{force, ends}) {
  // Text already printed through the standard streams comes before what is written here.
  std::fflush(stdout);
  std::fflush(stderr);
  if (const write_status status = replacement_.open(); !status.ok()) fail(status);
}

#ifndef _WIN32
std::string output_file::descriptor_name() const {
  return "/dev/fd/" + std::to_string(replacement_.file());
}
#endif

void output_file::write(std::string_view bytes) {
  if (const write_status status = replacement_.write(bytes); !status.ok()) fail(status);
}

void output_file::commit() {
  if (const write_status status = replacement_.commit(); !status.ok()) fail(status);
  // Reached only after a successful commit, so the warnings describe what has been done.
  const target_info& target = replacement_.target();
#ifndef _WIN32
  // Said once, by the run that takes the file over from its owner; a later edit by the same
  // user finds the file their own.
  if (target.kind == target_kind::regular && !replacement_.owner_kept()) {
    char mode[8];
    // Four octal digits with leading zeros, so a mode of octal 644 reads 0644.
    std::snprintf(mode, sizeof mode, "%04o", target.mode);
    print_warning(shown_ + ": now owned by " + user_name(::geteuid()) + " rather than " +
                  user_name(target.owner) + ", as only the superuser can give a file away; " +
                  "its group " + group_name(target.group) + " and mode " + mode + " are kept");
  }
#endif
  if (target.kind == target_kind::regular && target.links > 1) {
    // The count includes this name: 3 links mean 2 others.
    const unsigned long others = target.links - 1;
    print_warning(
        shown_ + ": written as a new file; its " + std::to_string(others) +
        (others == 1 ? " other name (hard link) keeps" : " other names (hard links) keep") +
        " the old text");
  }
}

// Every path throws. The two refusals that --force overrides say so; other errors give the
// status's reason.
void output_file::fail(const write_status& status) const {
  switch (status.refusal) {
    case write_refusal::read_only:
      throw failure(shown_ +
                    ": not replaced: it is read-only (--force replaces it, keeping its mode)");
    case write_refusal::other_links:
      throw failure(shown_ + ": not replaced: " + status.reason +
                    " (--force writes a new file under this name only)");
    case write_refusal::none:
      break;
  }
  throw failure("cannot write " + shown_ + ": " + status.reason);
}

}  // namespace tavex::tool
