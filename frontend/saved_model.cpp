/*
 * Turns a model into file text and puts back what its document loses. save_model has the module
 * emit the object into a MemoryFile and parses that text into a twin; entries_of compares the two
 * value by value. Each difference an entry can hold becomes one escaped comment line, which
 * with_block sets below the document's first line before replace_file writes the result.
 * apply_saved_values goes the other way: it reads those lines, unescapes and parses them, and sets
 * each value on the owner a PathFinder finds. Both directions share the marker constants and the
 * escaping, so a format change must be made on both sides.
 */
#include "saved_model.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "connection_check.hpp"
#include "files/file_replacement.hpp"
#include "model_walk.hpp"
#include "module_calls.hpp"
#include "object_path.hpp"
#include "property.hpp"

namespace tavex::frontend {

namespace {

// apply_saved_values compares this line in full, so another number in it makes the entries of
// files already saved count as an unknown format and stay unset.
constexpr std::string_view marker = "<!-- tavex-save 1 -->";
constexpr std::string_view marker_start = "<!-- tavex-save ";
constexpr std::string_view entry_start = "<!-- tavex-host ";
constexpr std::string_view comment_end = " -->";

[[noreturn]] void fail_errno(const std::string& what, int error) {
  throw failure(what + ": " + std::strerror(error));
}

// ---- values as entries ----------------------------------------------------------------

std::string real_text(double x) {
  // The shortest decimal text that reads back as the same double, so 0.1 stays "0.1". Such a text
  // has at most 24 characters, which is why the result's error code is not looked at.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, result.ptr);
}

// The VALUE of an entry; empty for a value an entry cannot hold.
std::string value_text(const vornel::Value& value) {
  // The leading quote is what tells entry_value that a text follows. Quotes inside the text stay
  // as they are, since entry_value looks for the last one.
  if (value.kind() == vornel::ValueKind::text) return "\"" + value.as_text() + "\"";
  if (value.kind() != vornel::ValueKind::matrix) return "";
  const vornel::Matrix& m = value.as_matrix();
  if (m.real.empty() || !m.imag.empty() || m.class_id != vnDOUBLE_CLASS) return "";
  std::string text;
  for (std::size_t i = 0; i < m.real.size(); ++i) {
    text += (i == 0 ? "" : ", ") + real_text(m.real[i]);
  }
  return text;
}

bool same_real(double a, double b) {
  // NaNs count as equal whatever their bits. The rest is compared by bytes because == takes 0.0
  // and -0.0 as equal, and a sign the document lost would then get no entry.
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool same_value(const vornel::Value& a, const vornel::Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case vornel::ValueKind::empty:
      return true;
    case vornel::ValueKind::text:
      return a.as_text() == b.as_text();
    case vornel::ValueKind::matrix: {
      const vornel::Matrix& x = a.as_matrix();
      const vornel::Matrix& y = b.as_matrix();
      if (x.rows != y.rows || x.columns != y.columns || x.class_id != y.class_id ||
          x.real.size() != y.real.size() || x.imag.size() != y.imag.size()) {
        return false;
      }
      for (std::size_t i = 0; i < x.real.size(); ++i) {
        if (!same_real(x.real[i], y.real[i])) return false;
      }
      return true;
    }
    // Handles and the other kinds count as different without a look inside. value_text has no text
    // for them, so entries_of still writes no entry.
    default:
      return false;
  }
}

// The entries of the values that the twin (the model read back from its document) does not
// give back, and the references whose targets the document does not hold.
std::string entries_of(const vornel::Ref& object, const vornel::Ref& twin, notes& notes) {
  std::string block;
  const auto visit = [&](const std::string& object_path, const std::string& property,
                         const vornel::Ref& at, const vornel::Ref& twin_at) {
    const vornel::Value value = vornel::get(at, property);
    // Where the twin has no object at this place there is nothing to compare with, so the value
    // gets an entry whenever value_text can write it.
    if (twin_at && same_value(value, vornel::get(twin_at, property))) return;
    const std::string text = value_text(value);
    if (text.empty()) return;
    block += std::string(entry_start) +
             escape_entry(path_with_property(object_path, property) + "=" + text) +
             std::string(comment_end) + "\n";
  };
  walk_values(object, twin, visit);
  // An entry holds numbers or a text, never a connection, so these references can only be
  // reported.
  for (const outside_reference& reference : references_outside(object)) {
    notes.push_back(reference.path + " refers to " + object_text(reference.target) +
                    ", which is not part of the saved model; the file holds no connection "
                    "there");
  }
  return block;
}

// ---- files -----------------------------------------------------------------------------

// An unnamed file in memory, reached by a name of its descriptor: the module's emit writes
// through such a name in place and its parse reads it afresh, so the document is made and
// read back without a named temporary file.
class MemoryFile {
 public:
  MemoryFile() {
    fd_ = ::memfd_create("tavex-save", MFD_CLOEXEC);
    if (fd_ < 0) fail_errno("cannot make a file in memory", errno);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }
  // Opening this name gives the same memory a fresh offset, so a reader starts at the first byte
  // whatever was written before. It holds only in this process and while fd_ is open: the object
  // must outlive every use of its name.
  std::string name() const { return "/proc/self/fd/" + std::to_string(fd_); }
  std::string contents() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) fail_errno("cannot read the document made", errno);
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    // pread may be interrupted or give fewer bytes than asked, so it goes on from `done`. No bytes
    // before the size fstat told is a failure that sets no errno, hence EIO.
    while (done < text.size()) {
      const ssize_t n =
          ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) fail_errno("cannot read the document made", n < 0 ? errno : EIO);
      done += static_cast<std::size_t>(n);
    }
    return text;
  }

 private:
  int fd_ = -1;
};

// The saved text: the document with the block after its first line.
std::string with_block(const std::string& document, const std::string& block) {
  // For "A\nB" the newline is at 1 and the split at 2, so the block goes between the lines. It
  // must stand there: apply_saved_values starts at the second line and stops at the first that is
  // no comment. The marker is written even when the block is empty.
  const std::size_t first = document.find('\n');
  const std::size_t split = first == std::string::npos ? document.size() : first + 1;
  std::string text;
  text.reserve(document.size() + block.size() + marker.size() + 1);
  text.append(document, 0, split);
  text.append(marker).append("\n").append(block);
  text.append(document, split, std::string::npos);
  return text;
}

}  // namespace

std::string escape_entry(const std::string& entry) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(entry.size());
  for (const char c : entry) {
    // The cast keeps bytes from 0x80 up from being negative where char is signed, which would
    // index outside digits. A '-' is 0x2D: the high half gives '2', the low half 13 gives 'D', so
    // it is written %2D.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || c == '%' || c == '-' || c == '<' || c == '>' || c == '&') {
      out += '%';
      out += digits[byte >> 4];
      out += digits[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape_entry(const std::string& text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "%2D" gives 2 * 16 + 13 = 45, a '-'. A '%' without two hex digits after it is copied as it
    // stands. Decoded bytes are not looked at again, so "%252D" gives "%2D" and not "-".
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

void save_model(const vornel::Ref& object, const std::string& file, notes& notes, bool force) {
  const std::string named = "\"" + file + "\"";
  // Everything up to replace_file happens in memory, so a failure to emit, read back or compare
  // leaves the target file untouched.
  MemoryFile spool;
  try {
    emit_file(object, spool.name());
  } catch (const module_failure& e) {
    // The module names the file in memory; the failure is the saved file's.
    if (e.operation() != failed_operation::write) throw;
    // Only write failures get the saved file's name in place of the spool's; the module's reason
    // and system error are carried over.
    throw file_failure("cannot write " + named + ": " + e.reason(), e.system_error());
  }
  const std::string document = spool.contents();
  // Parsed from the plain document, before the block is added: the twin has to show what the
  // document alone gives back.
  const vornel::Ref twin = parse_file(spool.name());
  // What emit wrote must read back, or nothing tells which values it holds.
  if (document.empty() || !twin) {
    throw file_failure(
        "cannot write " + named + ": the document made of the object does not read back", 0);
  }
  // entries_of adds its notes here, before the file is replaced, so the caller may hold notes even
  // when the write then fails.
  const std::string text = with_block(document, entries_of(object, twin, notes));
  tavex::write_policy policy;
  policy.force = force;
  const tavex::write_status written =
      tavex::replace_file(file, text, tavex::system_files(), policy);
  if (!written.ok()) {
    throw file_failure(
        "cannot write " + named + ": " +
            (written.reason.empty() ? system_error_text(written.error) : written.reason),
        written.error);
  }
}

namespace {

std::vector<double> parse_reals(const std::string& text, bool& ok) {
  std::vector<double> values;
  ok = true;
  // For "1, 2.5" the first number ends at the comma at 1; reading goes on at 2, skips the space
  // and takes 2.5 up to the end. A bad number ends the loop with ok false, and the list then holds
  // a meaningless last value, so callers must look at ok first.
  std::size_t at = 0;
  while (ok) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t end = std::min(text.find(',', at), text.size());
    std::size_t last = end;
    while (last > at && text[last - 1] == ' ') --last;
    double x = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + last, x);
    // The number must fill the whole stretch between commas: "1x", an empty stretch and a trailing
    // comma are refused. A number out of range is well formed, but from_chars leaves x unset for
    // it, so strtod supplies the value below.
    ok = last > at && result.ptr == text.data() + last &&
         (result.ec == std::errc() || result.ec == std::errc::result_out_of_range);
    if (ok && result.ec == std::errc::result_out_of_range) {
      // 1e999 (as the tool writes an infinity) and 1e-999: what they round to.
      x = std::strtod(std::string(text, at, last - at).c_str(), nullptr);
    }
    values.push_back(x);
    if (end == text.size()) break;
    at = end + 1;
  }
  return values;
}

// The host value of an entry's VALUE; empty when it is none.
vornel::Value entry_value(const std::string& text) {
  if (!text.empty() && text.front() == '"') {
    // The last quote closes the text, so "a"b" gives a"b. A lone quote is its own last one, at 0,
    // and gives no value.
    const std::size_t close = text.rfind('"');
    if (close == 0) return vornel::Value();
    return vornel::Value::from_text(text.substr(1, close - 1));
  }
  bool ok = false;
  std::vector<double> reals = parse_reals(text, ok);
  if (!ok) return vornel::Value();
  const int n = static_cast<int>(reals.size());
  // An entry carries no shape, so the count decides: nine numbers become a 3 by 3 matrix, any
  // other count one row.
  if (n == 9) return vornel::Value::from_doubles(3, 3, std::move(reals));
  return vornel::Value::from_doubles(1, n, std::move(reals));
}

// Follows entries' paths (as paths are written everywhere: subsystem.bodies[0].tag) from
// the root, remembering the objects and lists on the way so that entries below one list
// read it once.
class PathFinder {
 public:
  explicit PathFinder(vornel::Ref root) : root_(std::move(root)) {}

  // The object whose property the last step names, and that property; throws when the
  // path names nothing.
  vornel::Ref owner(const std::vector<path_step>& steps, std::string& property) {
    // Needs at least one step. All but the last are followed to objects; the last is only named,
    // so that the caller can set it. For subsystem.bodies[0].tag this returns the object at
    // subsystem.bodies[0] and the property tag.
    vornel::Ref at = root_;
    std::string prefix;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) at = follow(at, steps[i], prefix);
    if (!steps.back().selectors.empty()) {
      throw failure("it names a list element, not a value");
    }
    property = steps.back().property;
    return at;
  }

 private:
  vornel::Ref follow(const vornel::Ref& at, const path_step& step, std::string& prefix) {
    prefix = path_with_property(prefix, step.property);
    if (step.selectors.empty()) {
      auto known = objects_.find(prefix);
      if (known != objects_.end()) return known->second;
      const vornel::Value value = vornel::get(at, step.property);
      if (value.kind() != vornel::ValueKind::handle || !value.as_handle()) {
        throw failure(prefix + " is no object");
      }
      return objects_.emplace(prefix, value.as_handle()).first->second;
    }
    vornel::Ref object = at;
    for (const path_selector& selector : step.selectors) {
      // The key is the list's path before the selector, "subsystem.bodies" for
      // subsystem.bodies[0], so entries for other elements of the list find it here.
      auto known = lists_.find(prefix);
      if (known == lists_.end()) {
        const vornel::Value value = vornel::get(object, step.property);
        if (value.kind() != vornel::ValueKind::handles) throw failure(prefix + " is no list");
        known = lists_.emplace(prefix, value.as_handles()).first;
      }
      const std::vector<vornel::Ref>& elements = known->second;
      std::size_t index = 0;
      if (selector.by_name) {
        const named_element chosen = element_named(elements, selector.name, prefix);
        if (chosen.found != named_element::outcome::one) throw failure(chosen.why);
        index = chosen.position;
      } else if (const auto position = index_position(selector, elements.size())) {
        index = *position;
      } else {
        throw failure(prefix + " has " + std::to_string(elements.size()) +
                      " element(s), no element " + (selector.from_end ? "-" : "") +
                      std::to_string(selector.index));
      }
      prefix += selector_text(selector);
      object = elements[index];
      // An element is an object, so a second selector, as in bodies[0][1], has nothing to choose
      // from.
      if (&selector != &step.selectors.back()) {
        throw failure(prefix + " is an object, not a list");
      }
    }
    return object;
  }

  vornel::Ref root_;
  // Keyed by path from root_ and never refreshed, so a finder serves one pass over a model whose
  // objects and lists stay in place.
  std::unordered_map<std::string, vornel::Ref> objects_;
  std::unordered_map<std::string, std::vector<vornel::Ref>> lists_;
};

}  // namespace

void apply_saved_values(const vornel::Ref& root, const std::string& file, notes& notes) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  // A file that cannot be opened or does not start with "<?" has no block to look for, and is left
  // without a note.
  if (!std::getline(in, line) || line.rfind("<?", 0) != 0) return;
  PathFinder paths(root);
  bool known_version = true;
  while (std::getline(in, line) && line.rfind("<!--", 0) == 0) {
    if (line.rfind(marker_start, 0) == 0) {
      // Entries after an unknown marker are skipped in silence, so a newer file gives one note
      // rather than one for each value.
      known_version = line == marker;
      if (!known_version)
        notes.push_back(
            "its values are saved in a format newer than this "
            "front end reads (" +
            line + "); they are not set");
      continue;
    }
    // The size test keeps start and end from sharing the space between them: "<!-- tavex-host -->"
    // has 19 characters and passes both other tests, but 19 - 16 - 4 would wrap around as the
    // entry's length.
    if (!known_version || line.rfind(entry_start, 0) != 0 ||
        line.size() < entry_start.size() + comment_end.size() ||
        line.compare(line.size() - comment_end.size(), comment_end.size(), comment_end) != 0) {
      continue;
    }
    const std::string entry = unescape_entry(
        line.substr(entry_start.size(), line.size() - entry_start.size() - comment_end.size()));
    // The first '=' splits, so a text value may hold others.
    const std::size_t equals = entry.find('=');
    const std::string path = entry.substr(0, equals);
    try {
      // Thrown inside the try so that it ends as a note like any other failure, and the next entry
      // is still read.
      if (equals == std::string::npos) throw failure("it is not PATH=VALUE");
      const std::vector<path_step> steps = parse_path(path);
      const vornel::Value value = entry_value(entry.substr(equals + 1));
      if (value.empty()) throw failure("its value is neither numbers nor a text");
      std::string property;
      const vornel::Ref owner = paths.owner(steps, property);
      vornel::set(owner, property, value);
    } catch (const std::exception& e) {
      notes.push_back("the saved value " + entry + " is not set: " + e.what());
    }
  }
}

}  // namespace tavex::frontend
