/*
 * Judges line ends by the first LF alone, in a text or in a file read block by block, and turns LF
 * into CR LF for text arriving in parts. The encoder carries one flag between calls, so a text's
 * parts must come in order.
 */
#include "files/line_ends.hpp"

#include <fcntl.h>

#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavex {

line_end_form system_line_ends() {
#ifdef _WIN32
  return line_end_form::crlf;
#else
  return line_end_form::lf;
#endif
}

std::optional<line_end_form> line_ends_in(std::string_view text) {
  const std::size_t lf = text.find('\n');
  if (lf == std::string_view::npos) return std::nullopt;
  // An LF at index 0 has no byte before it to look at, so it counts as plain LF.
  return lf > 0 && text[lf - 1] == '\r' ? line_end_form::crlf : line_end_form::lf;
}

std::optional<line_end_form> line_ends_of_file(const std::string& path) {
#ifdef _WIN32
  const int file = ::_open(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  // Without O_NONBLOCK, opening a pipe that has no writer would wait here.
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
#endif
  if (file < 0) return std::nullopt;
  constexpr std::size_t block = 1 << 16, most = 1 << 20;
  std::string start;
  std::optional<line_end_form> found;
  while (start.size() < most) {
    const std::size_t had = start.size();
    start.resize(had + block);
#ifdef _WIN32
    const int got = ::_read(file, start.data() + had, static_cast<unsigned>(block));
#else
    const ssize_t got = ::read(file, start.data() + had, block);
#endif
    if (got <= 0) break;
    // Drops the unfilled tail after a short read, so the next block joins on directly.
    start.resize(had + static_cast<std::size_t>(got));
    // The block before this one may end in the CR of this one's first LF.
    found = line_ends_in(std::string_view(start).substr(had > 0 ? had - 1 : 0));
    if (found) break;
  }
#ifdef _WIN32
  ::_close(file);
#else
  ::close(file);
#endif
  return found;
}

void crlf_encoder::encode(std::string_view part, std::string& out) {
  out.clear();
  out.reserve(part.size() + part.size() / 16);
  for (std::size_t i = 0; i < part.size();) {
    const char* lf = static_cast<const char*>(std::memchr(part.data() + i, '\n', part.size() - i));
    const std::size_t end =
        lf == nullptr ? part.size() : static_cast<std::size_t>(lf - part.data());
    out.append(part.data() + i, end - i);
    if (lf == nullptr) break;
#ifdef _WIN32
    out += '\r';
#else
    // For parts "a\r" and "\nb", end is 0 in the second, so the flag decides and no second CR is
    // added.
    const bool own_cr = end > 0 ? part[end - 1] == '\r' : after_cr_;
    if (!own_cr) out += '\r';
#endif
    out += '\n';
    i = end + 1;
  }
  // An empty part leaves the flag alone, since the last byte seen is still the earlier one.
  if (!part.empty()) after_cr_ = part.back() == '\r';
}

}  // namespace tavex
