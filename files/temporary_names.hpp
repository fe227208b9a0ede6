// Names of the temporary files the writer makes when the file system gives it no unnamed
// one, and what keeps them from outliving the process that made them: a signal that ends
// the process removes them, and the first write into the same folder by a later process
// removes those of processes that ended without a chance to (kill -9, a power cut).
#pragma once

#include <string>

namespace tavex {

// A name in `folder` (empty, or ending in a separator) that no other writer uses: hidden,
// short whatever the target is called, and carrying this process's id, ".tavex-PID-N.tmp".
std::string temporary_name(const std::string& folder);

// Removes from `folder` the temporary files named as above whose process is no longer
// running and which belong to this user; once per folder in a process.
void remove_stale_temporaries(const std::string& folder);

// Marks `path` as a temporary file that a signal ending the process removes; gives a
// number for untrack_temporary, or -1 when every place for one is taken (the file is then
// only removed by a later run). While any name is tracked, SIGINT, SIGTERM, SIGHUP and
// SIGPIPE (those not ignored) have a handler that removes the tracked files where the
// signal would end the process, and otherwise calls the handler the process had; when the
// last name is untracked, each gets back what it had. A process that loads the module
// (an interpreter, a host environment) so keeps its own signals.
int track_temporary(const std::string& path);
void untrack_temporary(int tracked);

// For a program that owns its signals (the tool): keeps that handler on the four signals
// for the whole run rather than only while a name is tracked, and has SIGXFSZ ignored: a
// file grown past the limit on file sizes (ulimit -f) then fails its write (EFBIG), which
// the writer reports and cleans up after, rather than the process ending without a word.
void remove_temporaries_on_signals();

}  // namespace tavex
