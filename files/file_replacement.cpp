#include "files/file_replacement.hpp"

#include <cerrno>
#include <cstring>

#include "files/temporary_names.hpp"

namespace tavex {

namespace {

// The errno of the call that just failed; a failure without one is an input/output error.
int last_error() {
  return errno != 0 ? errno : EIO;
}

// The separator stays on, so that a name can be appended directly: "a/b.txt" gives "a/", and
// "b.txt" gives an empty string.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A new file replacing one gets no more permissions than the owner's while it is written;
// a file that is new gets what new files get.
constexpr unsigned private_mode = 0600;
constexpr unsigned new_file_mode = 0666;

}  // namespace

file_replacement::file_replacement(std::string path, write_policy policy, file_system& files)
    : path_(std::move(path)), policy_(policy), files_(files) {}

file_replacement::~file_replacement() {
  discard();
}

write_status file_replacement::fail(int error, std::string reason) {
  discard();
  write_status status;
  status.error = error;
  status.reason = reason.empty() ? error_text(error) : std::move(reason);
  return status;
}

// Resets each field it acts on, so that the destructor finds nothing left to do after a failure or
// a finished commit. The name is untracked only after the removal, so a signal in between can
// still remove it.
void file_replacement::discard() {
  if (file_ >= 0 && closes_) files_.close(file_);
  file_ = -1;
  if (!named_.empty()) files_.remove(named_);
  named_.clear();
  untrack_temporary(tracked_);
  tracked_ = -1;
}

write_status file_replacement::open() {
  errno = 0;
  target_ = files_.inspect(path_);
  switch (policy_.ends) {
    case line_end_choice::system:
      ends_ = system_line_ends();
      break;
    case line_end_choice::keep: {
      std::optional<line_end_form> old;
      if (target_.kind == target_kind::regular) old = line_ends_of_file(target_.path);
      ends_ = old.value_or(system_line_ends());
      break;
    }
    case line_end_choice::lf:
      ends_ = line_end_form::lf;
      break;
    case line_end_choice::crlf:
      ends_ = line_end_form::crlf;
      break;
  }
  switch (target_.kind) {
    case target_kind::descriptor:
      file_ = target_.descriptor;
      closes_ = false;
      if (target_.whole_file && files_.rewind(file_) != 0) return fail(last_error());
      return {};
    case target_kind::other:
      file_ = files_.open_existing(target_.path);
      closes_ = true;
      return file_ < 0 ? fail(last_error()) : write_status{};
    case target_kind::regular:
      if (!policy_.force && !target_.writable) {
        write_status refused = fail(EACCES, "it is read-only");
        refused.refusal = write_refusal::read_only;
        return refused;
      }
      if (!policy_.force && target_.links > 1) {
        const unsigned long others = target_.links - 1;
        write_status refused =
            fail(EMLINK, "it has " + std::to_string(others) +
                             (others == 1 ? " other name (a hard link), which would"
                                          : " other names (hard links), which would") +
                             " keep the old text");
        refused.refusal = write_refusal::other_links;
        return refused;
      }
      return make_new_file();
    case target_kind::missing:
      return make_new_file();
  }
  return fail(EINVAL);
}

write_status file_replacement::make_new_file() {
  folder_ = folder_of(target_.path);
  remove_stale_temporaries(folder_);
  const bool replacing = target_.kind == target_kind::regular;
  const unsigned mode = replacing ? private_mode : new_file_mode;
  closes_ = true;
  file_ = files_.create_unnamed(folder_, mode);
  // Without an unnamed file, a named one.
  if (file_ < 0) {
    const write_status named = take_temporary_name([&](const std::string& name) {
      file_ = files_.create(name, mode);
      return file_ < 0 ? -1 : 0;
    });
    if (!named.ok()) return named;
  }
  const int kept = replacing ? files_.keep_attributes(file_, target_) : 0;
  owner_kept_ = kept != 1;
  if (kept < 0) {
    const int error = last_error();
    return fail(error,
                std::string("its owner, group, mode and extended attributes cannot be kept: ") +
                    std::strerror(error));
  }
  return {};
}

write_status file_replacement::take_temporary_name(
    const std::function<int(const std::string& name)>& make) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporary_name(folder_);
    // Tracked from before the file has the name, so that a signal at any moment removes it.
    tracked_ = track_temporary(name);
    errno = 0;
    if (make(name) == 0) {
      named_ = name;
      return {};
    }
    const int error = last_error();
    untrack_temporary(tracked_);
    tracked_ = -1;
    // Only a taken name is worth another try, since the counter in temporary_name moves on with
    // each call.
    if (error != EEXIST) return fail(error);
  }
  return fail(EEXIST);
}

write_status file_replacement::write(std::string_view part) {
  if (ends_ == line_end_form::crlf) {
    encoder_.encode(part, encoded_);
    part = encoded_;
  }
  while (!part.empty()) {
    errno = 0;
    const long long written = files_.write(file_, part.data(), part.size());
    if (written < 0) return fail(last_error());
    if (written == 0) return fail(ENOSPC);
    part.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

write_status file_replacement::commit() {
  errno = 0;
  if (file_ < 0) return fail(EBADF);
  if (target_.kind == target_kind::descriptor || target_.kind == target_kind::other) {
    const int file = file_;
    // A whole file ends where the new text does: an old text that was longer leaves no tail.
    if (target_.whole_file && files_.cut(file) != 0) return fail(last_error());
    file_ = -1;
    if (closes_ && files_.close(file) != 0) return fail(last_error());
    return {};
  }
  if (files_.flush(file_) != 0) return fail(last_error());
  // A complete unnamed file where there was none takes the target's name in one step,
  // never having had another: no temporary name, no rename. Should a file have come
  // there meanwhile, the way of a replacement below follows.
  if (named_.empty() && target_.kind == target_kind::missing &&
      files_.link(file_, target_.path) == 0) {
    const int file = file_;
    file_ = -1;
    if (files_.close(file) != 0) {
      // The file has its name, and the text may not all be in it: the name goes again.
      const int error = last_error();
      files_.remove(target_.path);
      return fail(error);
    }
    files_.flush_entry(target_.path);
    return {};
  }
  // An unnamed file gets a short name of its own first: only that can be renamed over the
  // old file in one step.
  if (named_.empty()) {
    const write_status named =
        take_temporary_name([&](const std::string& name) { return files_.link(file_, name); });
    if (!named.ok()) return named;
  }
  const int file = file_;
  file_ = -1;
  if (files_.close(file) != 0) return fail(last_error());
  if (files_.rename(named_, target_.path) != 0) return fail(last_error());
  named_.clear();
  untrack_temporary(tracked_);
  tracked_ = -1;
  files_.flush_entry(target_.path);
  return {};
}

write_status replace_file(const std::string& path, std::string_view text, file_system& files,
                          write_policy policy) {
  return replace_file(
      path, [text](const text_sink& put) { return put(text); }, files, policy);
}

write_status replace_file(const std::string& path, const text_producer& text, file_system& files,
                          write_policy policy) {
  file_replacement replacement(path, policy, files);
  if (write_status status = replacement.open(); !status.ok()) return status;
  write_status failed;
  const int error = text([&](std::string_view part) {
    failed = replacement.write(part);
    return failed.error;
  });
  if (!failed.ok()) return failed;
  if (error != 0) {
    write_status status;  // the producer's own failure; the replacement discards the file
    status.error = error;
    status.reason = error_text(error);
    return status;
  }
  return replacement.commit();
}

}  // namespace tavex
