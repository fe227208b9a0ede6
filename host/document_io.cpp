// parse and emit of the class "xml", below the host's calling conventions.
#include "host/document_io.hpp"

#include <fstream>
#include <optional>
#include <string>

#include "base/object_memory.hpp"
#include "files/file_replacement.hpp"
#include "host/failure_record.hpp"
#include "host/file_source.hpp"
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

[[noreturn]] void cannot_write(const char* path, const std::string& reason,
                               const write_status* status = nullptr) {
  failure_record& record = last_failure();
  record.operation = failure_operation::write;
  record.system_error = status != nullptr ? status->error : 0;
  record.refusal = status == nullptr                               ? failure_refusal::none
                   : status->refusal == write_refusal::read_only   ? failure_refusal::read_only
                   : status->refusal == write_refusal::other_links ? failure_refusal::other_links
                                                                   : failure_refusal::none;
  record.set_reason(reason);
  const std::string message = std::string("cannot write \"") + path + "\": " + reason;
  throw new GenericException(message.c_str());
}

}  // namespace

namespace {

// The callback a front end set for its thread's reads.
class callback_observer final : public read_observer {
 public:
  void observe(const read_event& event) override {
    if (callback != nullptr && (wanted & kind_bit(event.kind)) != 0) callback(context, &event);
  }
  // A document alone may be wanted: then no event is.
  read_event_kinds kinds() const override { return callback != nullptr ? wanted : 0; }
  bool wants_document() const override { return document_callback != nullptr; }
  void parsed(const packed_document& document) override {
    document_callback(document_context, &document);
  }
  bool any() const { return callback != nullptr || document_callback != nullptr; }
  read_callback callback = nullptr;
  void* context = nullptr;
  read_event_kinds wanted = all_read_events;
  tavex::document_callback document_callback = nullptr;
  void* document_context = nullptr;
};
thread_local callback_observer thread_observer;

#ifdef _WIN32
// Reading through a line_end_buffer, the parser meets LF where the file has CR LF: how the
// file's lines end is told as the buffer saw it.
class line_end_teller final : public read_observer {
 public:
  line_end_teller(read_observer& to, const line_end_buffer& text) : to_(to), text_(text) {}
  void observe(const read_event& event) override {
    const std::optional<bool> crlf = text_.first_line_end_crlf();
    if (event.kind != read_event_kind::line_ends || !crlf) return to_.observe(event);
    read_event told = event;
    told.detail = *crlf ? "\r\n" : "\n";
    to_.observe(told);
  }
  read_event_kinds kinds() const override { return to_.kinds(); }
  bool wants_document() const override { return to_.wants_document(); }
  void parsed(const packed_document& document) override { to_.parsed(document); }

 private:
  read_observer& to_;
  const line_end_buffer& text_;
};
#endif

}  // namespace

read_observer* reading_observer() {
  return thread_observer.any() ? &thread_observer : nullptr;
}

void observe_documents(document_callback callback, void* context) {
  thread_observer.document_callback = callback;
  thread_observer.document_context = callback != nullptr ? context : nullptr;
}

void observe_reading(read_callback callback, void* context, read_event_kinds kinds) {
  thread_observer.callback = callback;
  thread_observer.context = callback != nullptr ? context : nullptr;
  thread_observer.wanted = kinds;
}

tavex_base* read_document_file(const char* path, read_observer* observer) {
  last_failure() = {};
  if (path == nullptr) return nullptr;
#ifdef _WIN32
  // Read in binary mode: text mode would end the document at a byte 0x1A. Its other rule
  // is kept, so that a line end in a string reads as LF and is written as CR LF again.
  std::filebuf file;
  file.open(path, std::ios::in | std::ios::binary);
  line_end_buffer text(file, read_buffer_size);
  std::istream in(&text);
  std::optional<line_end_teller> teller;
  if (observer != nullptr) observer = &teller.emplace(*observer, text);
#else
  file_source file(path, read_buffer_size);
  std::istream in(&file);
#endif
  // The model's objects lie side by side in the order of the document: reading needs no
  // allocation per object.
  const object_reading_scope objects;
  xml_reader reader;
  // A stream that failed to open yields no bytes, so the parse fails and gives no root.
  try {
    return reader.read_document(in, observer);
  } catch (const module_error& e) {
    // A document the parser takes but the model does not read: objects nested too deep,
    // more items or names than a document counts.
    failure_record& record = last_failure();
    record.operation = failure_operation::read;
    record.set_reason(e.what());
    const std::string message = std::string("cannot read \"") + path + "\": " + e.what();
    throw new GenericException(message.c_str());
  }
}

void write_document_file(const tavex_base* root, const char* path, const char* doctype_name,
                         const char* doctype_word, const char* doctype_literal,
                         file_system& files) {
  last_failure() = {};
  if (path == nullptr) {
    last_failure().operation = failure_operation::write;
    last_failure().set_reason("no file name given");
    throw new GenericException("cannot write: no file name given");
  }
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
  // A file replaced keeps its line ends, LF or CR LF, on every system; a new one gets the
  // system's.
  write_policy policy;
  policy.ends = line_end_choice::keep;
  if (const write_status status = replace_file(path, text, files, policy); !status.ok()) {
    cannot_write(path, status.reason, &status);
  }
}

}  // namespace tavex
