// parse and emit of the class "xml", below the host's calling conventions.
#include "host/document_io.hpp"

#include <fstream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "core/object_memory.hpp"
#include "files/file_replacement.hpp"
#include "host/line_end_buffer.hpp"
#include "kdd/kdd.hpp"
#include "xml/module_error.hpp"
#include "xml/parser.hpp"
#include "xml/reader.hpp"
#include "xml/writer.hpp"

namespace tavex {

namespace {

// Model files run to hundreds of megabytes: read them in large blocks.
constexpr std::size_t read_buffer_size = std::size_t{1} << 20;

#ifndef _WIN32
// The bytes of a regular file no larger than one block, in one read of its known size,
// or nothing (the caller then reads the file as a stream): most model files are small,
// and a block-sized buffer for them would cost more than reading them.
std::optional<std::string> small_file_bytes(const char* path) {
  // Only what names a regular file is opened here, and without waiting, so that a pipe or
  // a device is opened once, by the stream.
  struct stat named {};
  if (::stat(path, &named) != 0 || !S_ISREG(named.st_mode)) return std::nullopt;
  const int file = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file < 0) return std::nullopt;
  struct file_closer {
    int file;
    ~file_closer() { ::close(file); }
  } closer{file};
  struct stat info {};
  if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
      static_cast<std::size_t>(info.st_size) >= read_buffer_size) {
    return std::nullopt;
  }
  // One byte more than the file holds: a file that grew meanwhile is read as a stream.
  std::string bytes(static_cast<std::size_t>(info.st_size) + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == bytes.size()) return std::nullopt;
  bytes.resize(got);
  return bytes;
}

// An input stream's buffer over bytes held elsewhere.
class bytes_buffer : public std::streambuf {
 public:
  explicit bytes_buffer(std::string& bytes) {
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }
};
#endif

[[noreturn]] void cannot_write(const char* path, const std::string& reason) {
  const std::string message = std::string("cannot write \"") + path + "\": " + reason;
  throw new GenericException(message.c_str());
}

}  // namespace

tavex_base* read_document_file(const char* path) {
  if (path == nullptr) return nullptr;
#ifdef _WIN32
  // Read in binary mode: text mode would end the document at a byte 0x1A. Its other rule
  // is kept, so that a line end in a string reads as LF and is written as CR LF again.
  std::filebuf file;
  file.open(path, std::ios::in | std::ios::binary);
  line_end_buffer text(file, read_buffer_size);
  std::istream in(&text);
#else
  std::optional<std::string> small = small_file_bytes(path);
  std::unique_ptr<char[]> buffer;
  std::optional<bytes_buffer> bytes;
  std::ifstream file;
  std::istream in(nullptr);
  if (small) {
    in.rdbuf(&bytes.emplace(*small));
  } else {
    buffer = std::make_unique_for_overwrite<char[]>(read_buffer_size);
    file.rdbuf()->pubsetbuf(buffer.get(), static_cast<std::streamsize>(read_buffer_size));
    file.open(path, std::ios::in);
    in.rdbuf(file.rdbuf());
  }
#endif
  // The model's objects lie side by side in the order of the document: reading needs no
  // allocation per object, and the writer numbers shared objects in that order, so the
  // document read and written again gets the same numbers in every process.
  const object_reading_scope objects;
  xml_reader reader;
  // A stream that failed to open yields no bytes, so the parse fails and gives no root.
  try {
    return reader.read_document(in);
  } catch (const module_error& e) {
    // A document the parser takes but the model does not read: objects nested too deep,
    // more items or names than a document counts.
    const std::string message = std::string("cannot read \"") + path + "\": " + e.what();
    throw new GenericException(message.c_str());
  }
}

void write_document_file(const tavex_base* root, const char* path, const char* doctype_name,
                         const char* doctype_word, const char* doctype_literal,
                         file_system& files) {
  if (path == nullptr) throw new GenericException("cannot write: no file name given");
  if (root == nullptr) cannot_write(path, "there is no object to write");
  xml_writer writer;
  try {
    // The document is numbered first and then written straight into the file as it is
    // made: a model of hundreds of megabytes needs no copy of its text in memory. What the
    // file cannot hold (DOCTYPE parts, a NaN, objects nested too deep) is met here, before
    // the file is touched.
    writer.number_document(root, 2, doctype_name, doctype_word, doctype_literal);
  } catch (const module_error& e) {
    cannot_write(path, e.what());
  }

  // The model bounds the nesting it writes; this makes sure of the parser's own limit
  // whatever the layout of the classes, counted from the elements the writer met.
  if (writer.parser_stack_need() > parser_stack::entries) {
    cannot_write(path, "the document would nest " + std::to_string(writer.deepest_nesting()) +
                           " elements deep, too deep to be read back");
  }

  // The text goes straight into the file as it is made; a failed write stops the writer,
  // and its errno goes back to the file's replacement.
  const text_producer text = [&writer](const text_sink& put) {
    return writer.stream_document(put);
  };
  if (const write_status status = replace_file(path, text, files); !status.ok()) {
    cannot_write(path, status.reason);
  }
}

}  // namespace tavex
