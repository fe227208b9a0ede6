#include "tools/document.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <io.h>

#include <fstream>
#include <sstream>
#else
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include "frontend/module_calls.hpp"
#include "runtime/quoted.hpp"
#include "tools/check/document_lint.hpp"
#include "tools/check/parse_error.hpp"
#include "tools/connection_check.hpp"
#include "tools/failure.hpp"
#include "tools/host_module.hpp"
#include "tools/output_file.hpp"

namespace tavex::tool {

using vornel::Value;

vornel::Ref read_document_or_null(const input_file& input, read_report* report) {
  host_module::get();
  try {
    if (report == nullptr) return parse_file(input.path());
    vornel::Ref root;
    {
      const read_listening listening(report->found);
      root = parse_file(input.path());
    }
    if (root) report->dropped = dropped_connections(root, report->found.findings);
    return root;
  } catch (const module_failure& e) {
    // The module names the file by the name it was given to read, the descriptor's.
    if (e.operation() != failed_operation::read) throw failure(e.what());
    throw failure("cannot read \"" + input.shown_name() + "\": " + e.reason());
  }
}

std::string reading_problem(const input_file& input) {
  const std::string shown = input.shown_name();
  try {
    const std::string text = input.text();
    std::optional<std::string> problem;
    if (auto error = parse_text(text, host_module::get().package(), &problem)) {
      std::string place = shown;
      if (error->at.line != 0) {
        place += ":" + std::to_string(error->at.line) + ":" + std::to_string(error->at.column);
      }
      return place + ": " + error->message;
    }
    if (problem) {
      return shown + ": " + *problem;
    }
  } catch (const failure& e) {
    return e.what();
  }
  return shown + ": not a model document the reader accepts";
}

vornel::Ref read_document(const input_file& input, read_report* report) {
  vornel::Ref root = read_document_or_null(input, report);
  if (!root) {
    throw failure(
        reading_problem(input) + " (" +
        vornel::quoted("tavex check " +
                       (input.shown_name() == "<stdin>" ? std::string("-") : input.shown_name())) +
        " tells more)");
  }
  return root;
}

namespace {

// Emits to `name`; the module's messages name it in quotes, and are told with `shown` in
// its place.
void emit(const vornel::Ref& root, const std::string& name, const std::string& shown,
          const std::optional<doctype>& line) {
  try {
    emit_file(root, name, line);
  } catch (const module_failure& e) {
    if (e.operation() != failed_operation::write) throw failure(e.what());
    throw failure("cannot write " + shown + ": " + e.reason());
  }
}

}  // namespace

#ifdef _WIN32

// Windows names no descriptors: the module writes a file by name, through the same writer,
// and standard output gets a copy of the finished file. --force has no descriptor to pass
// through, so the module's own refusals stand there.
void write_document(const vornel::Ref& root, const std::string& output,
                    const write_options& options) {
  check_connections(root, options.before, options.read, options.force, output);
  const std::optional<doctype>& line = options.line;
  // The module keeps the line ends of a file it replaces, and gives a new one CR LF.
  const line_end_form written =
      output == "-" ? system_line_ends() : line_ends_of_file(output).value_or(system_line_ends());
  if (output != "-" && written == options.ends) {
    emit(root, output, output, line);
    return;
  }
  // Else the module replaces a file of the tool's that holds one line end of the kind
  // wanted, which it keeps, and the result is copied to where it goes.
  temp_file spool = temp_file::in_temp_folder();
  spool.write(options.ends == line_end_form::crlf ? "\r\n" : "\n");
  spool.close();
  const std::string shown = output == "-" ? "to standard output" : output;
  emit(root, spool.path(), shown, line);
  if (output == "-") {
    copy_to_output(spool.path());
    return;
  }
  output_file file(output, options.force, line_end_choice::lf);
  copy_file(spool.path(), [&file](std::string_view bytes) { file.write(bytes); });
  file.commit();
}

std::string element_text(const vornel::Ref& object) {
  temp_file spool = temp_file::in_temp_folder();
  spool.close();
  emit(object, spool.path(), "the text of an object", std::nullopt);
  std::ifstream in(spool.path(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string all = text.str();
  // The module wrote CRLF line ends; the text is written on in text mode, which adds them.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] != '\r' || i + 1 == all.size() || all[i + 1] != '\n') all[kept++] = all[i];
  }
  all.resize(kept);
  // The first line is the XML declaration; the element follows.
  const std::size_t line_end = all.find('\n');
  return line_end == std::string::npos ? all : all.substr(line_end + 1);
}

#else

namespace {

// A file without a name, for text the tool reads back at once.
int scratch_file() {
  int fd = ::memfd_create("tavex", MFD_CLOEXEC);
  if (fd < 0) {
    const char* folder = std::getenv("TMPDIR");
    fd = ::open(folder != nullptr && *folder != '\0' ? folder : "/tmp",
                O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  }
  if (fd < 0) throw failure("cannot make a file for the text: " + system_error_text(errno));
  return fd;
}

// The module writes LF line ends into a descriptor. For CR LF it writes into a pipe instead,
// and a thread gives what comes out of it CR LF on its way into the file: the document goes
// through in parts, as it is made, and is never held whole.
void emit_with_crlf(const vornel::Ref& root, output_file& file,
                    const std::optional<doctype>& line) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    throw failure("cannot write " + file.shown_name() + ": " + system_error_text(errno));
  }
  std::exception_ptr write_failure;
  std::thread copier([&file, &write_failure, from = ends[0]] {
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
      const ssize_t got = ::read(from, buffer.data(), buffer.size());
      if (got == 0) break;
      if (got < 0) {
        if (errno == EINTR) continue;
        if (!write_failure) {
          write_failure = std::make_exception_ptr(
              failure("cannot write " + file.shown_name() + ": " + system_error_text(errno)));
        }
        break;
      }
      // After a failure the rest is read and dropped, so that the module's writing ends.
      if (write_failure) continue;
      try {
        file.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      } catch (...) {
        write_failure = std::current_exception();
      }
    }
    ::close(from);
  });
  try {
    emit(root, "/dev/fd/" + std::to_string(ends[1]), file.shown_name(), line);
  } catch (...) {
    ::close(ends[1]);
    copier.join();
    throw;
  }
  ::close(ends[1]);
  copier.join();
  if (write_failure) std::rethrow_exception(write_failure);
}

}  // namespace

void write_document(const vornel::Ref& root, const std::string& output,
                    const write_options& options) {
  check_connections(root, options.before, options.read, options.force, output);
  if (options.ends == line_end_form::crlf) {
    output_file file(output, options.force, line_end_choice::crlf);
    emit_with_crlf(root, file, options.line);
    file.commit();
    return;
  }
  // The module writes through a descriptor of the new file (or of standard output, as the
  // document is made: every failure it can meet is met before the first byte goes out).
  output_file file(output, options.force);
  emit(root, file.descriptor_name(), file.shown_name(), options.line);
  file.commit();
}

std::string element_text(const vornel::Ref& object) {
  const int fd = scratch_file();
  std::string all;
  try {
    emit(object, "/dev/fd/" + std::to_string(fd), "the text of an object", std::nullopt);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size < 0) throw failure("cannot read the text of an object: " + system_error_text(errno));
    all.resize(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < all.size()) {
      const ssize_t got =
          ::pread(fd, all.data() + done, all.size() - done, static_cast<off_t>(done));
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        throw failure("cannot read the text of an object: " +
                      system_error_text(got < 0 ? errno : EIO));
      }
      done += static_cast<std::size_t>(got);
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  // The first line is the XML declaration; the element follows.
  const std::size_t line_end = all.find('\n');
  return line_end == std::string::npos ? all : all.substr(line_end + 1);
}

#endif

}  // namespace tavex::tool
