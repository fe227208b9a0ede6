/*
 * Turns text into a document tree, or into a diagnostic that says where and why it could not be
 * read, and loads a file's bytes for such text. parse_text runs the parser first; only when it
 * yields no tree does it scan the same text for notes that explain the failure better than the
 * parser's message. read_text reports trouble by throwing failure, while parse_text returns its
 * error.
 */
#include "parse_error.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "failure.hpp"
#include "xml/parser.hpp"

namespace tavex::tool {

// An empty result means success. `tree` may be null when only the check is wanted, and it is left
// untouched on failure.
std::optional<diagnostic> parse_text(std::string_view text, std::unique_ptr<xml_node>* tree) {
  text_stream in(text);
  parse_diagnostic why;
  std::unique_ptr<xml_node> parsed(parse_document(in, &why));
  if (parsed) {
    if (tree != nullptr) *tree = std::move(parsed);
    return std::nullopt;
  }
  diagnostic error;
  error.level = severity::error;
  const source_map map(text);
  auto before_failure = [&](text_position at) {
    return why.line <= 0 || at.line < static_cast<std::uint32_t>(why.line) ||
           (at.line == static_cast<std::uint32_t>(why.line) &&
            at.column <= static_cast<std::uint32_t>(why.column));
  };
  for (const source_note& note : map.notes()) {
    if (note.kind != source_note_kind::self_closing || !before_failure(note.at)) continue;
    const std::string& name = note.text;
    error.at = note.at;
    error.message = "<" + name +
                    "/> is read as a start tag, whose element is never closed: the format has "
                    "no self-closing tags";
    error.hint = "write <" + name + "></" + name + "> for an empty element";
    return error;
  }
  if (why.line > 0) {
    error.at = {static_cast<std::uint32_t>(why.line), static_cast<std::uint32_t>(why.column)};
  }
  error.message = why.message.empty() ? "not a document" : why.message;
  return error;
}

std::string read_text(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw failure(path + ": cannot open: " + system_error_text(errno));
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, because close may change errno.
      const int error = errno;
      ::close(fd);
      throw failure(path + ": cannot read: " + system_error_text(error));
    }
    if (got == 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace tavex::tool
