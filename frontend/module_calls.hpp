// Reading and writing documents through the module's class "xml", with what a failure was
// beside its message: the module keeps a record of each failed parse or emit (the operation,
// the system's error number, a refusal, the reason without the file's name), exported beside
// the host interface, which the front ends read rather than taking the message apart.
#pragma once

#include <optional>
#include <string>

#include "failure.hpp"
#include "runtime/runtime.hpp"

namespace tavex::frontend {

enum class failed_operation { none, read, write };
// Why a write was refused before anything was written, when it was.
enum class write_refused { no, read_only, other_links };

// A parse or emit the module refused. what() is the module's message as it stands.
class module_failure : public failure {
 public:
  module_failure(const std::string& message, failed_operation operation, int system_error,
                 write_refused refusal, std::string reason)
      : failure(message),
        operation_(operation),
        system_error_(system_error),
        refusal_(refusal),
        reason_(std::move(reason)) {}
  // none when the module kept no record (a call the runtime refused, a wrong argument).
  failed_operation operation() const { return operation_; }
  // The errno of a failure of the system, 0 for one of the module's own (a value the file
  // cannot hold, a document nested too deep).
  int system_error() const { return system_error_; }
  write_refused refusal() const { return refusal_; }
  // The message without "cannot read "NAME": " or "cannot write "NAME": " in front; empty
  // when there is no record.
  const std::string& reason() const { return reason_; }

 private:
  failed_operation operation_;
  int system_error_;
  write_refused refusal_;
  std::string reason_;
};

// The DOCTYPE line's three parts: <!DOCTYPE NAME WORD "LITERAL" >.
struct doctype_parts {
  std::string name, word, literal;
};

// The root object of the document in the file, or an empty Ref when the reader accepts no
// document from it; module_failure when the module refuses the document.
vornel::Ref parse_file(const std::string& path);

// Writes the object and everything it owns to the file, with the DOCTYPE line when given;
// module_failure when the module refuses.
void emit_file(const vornel::Ref& root, const std::string& path,
               const std::optional<doctype_parts>& doctype = std::nullopt);

}  // namespace tavex::frontend
