/*
 * Reads and writes documents by invoking methods of the module's xml object, and turns an error
 * the runtime throws there into a module_failure. The module's failure record is emptied before a
 * call and read straight after a failed one, so what is read belongs to that call. The record
 * comes through an exported function looked up by name; where that is null, the exception carries
 * the message without details.
 */
#include "module_calls.hpp"

#include <cstddef>

#include "module_link.hpp"

namespace tavex::frontend {

namespace {

using take_failure_function = int (*)(int*, int*, char*, std::size_t);

take_failure_function take_failure() {
  return reinterpret_cast<take_failure_function>(
      module_link::get().module().symbol("tavex_take_failure"));
}

// The module's record of the failure just met, as an exception with the host's message.
module_failure failure_of(const vornel::Error& error) {
  const take_failure_function take = take_failure();
  int system_error = 0;
  int refusal = 0;
  char reason[4096] = {};
  const int operation = take == nullptr ? 0 : take(&system_error, &refusal, reason, sizeof reason);
  const auto op = operation == 1   ? failed_operation::read
                  : operation == 2 ? failed_operation::write
                                   : failed_operation::none;
  const auto refused = refusal == 1   ? write_refused::read_only
                       : refusal == 2 ? write_refused::other_links
                                      : write_refused::no;
  // With no read or write on record, the system error becomes 0 and the reason empty, whatever the
  // outputs hold.
  return module_failure(error.what(), op, op == failed_operation::none ? 0 : system_error, refused,
                        op == failed_operation::none ? std::string() : reason);
}

vornel::Value call(const char* method, const std::vector<vornel::Value>& args) {
  // A record left by a failure no one asked about must not stand for this call's.
  if (const take_failure_function take = take_failure()) take(nullptr, nullptr, nullptr, 0);
  try {
    return vornel::invoke(module_link::get().xml(), method, args);
  } catch (const vornel::Error& e) {
    throw failure_of(e);
  }
}

}  // namespace

vornel::Ref parse_file(const std::string& path) {
  const vornel::Value root = call("parse", {vornel::Value::from_text(path)});
  // A result that is not a handle becomes an empty Ref; a refusal throws instead, so callers can
  // tell the two apart.
  return root.kind() == vornel::ValueKind::handle ? root.as_handle() : vornel::Ref();
}

void emit_file(const vornel::Ref& root, const std::string& path,
               const std::optional<doctype_parts>& doctype) {
  std::vector<vornel::Value> args{vornel::Value::from_handle(root), vornel::Value::from_text(path)};
  // The three DOCTYPE parts go in together or not at all: emit gets two arguments or five.
  if (doctype) {
    args.push_back(vornel::Value::from_text(doctype->name));
    args.push_back(vornel::Value::from_text(doctype->word));
    args.push_back(vornel::Value::from_text(doctype->literal));
  }
  call("emit", args);
}

}  // namespace tavex::frontend
