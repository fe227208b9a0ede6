// tavex new: a new document to start a model from.
#include <sys/stat.h>

#include "command.hpp"
#include "document.hpp"
#include "failure.hpp"
#include "host_module.hpp"
#include "version.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;

namespace {

// Misuse and an existing output are refused first, by exceptions, before any object is created.
// The document is then built in memory through the module and reaches the output only in
// write_document, as the last step.
int run_new(const arguments& args) {
  if (!args.operands().empty()) throw usage_error("new takes no operands");
  const std::string output = args.value_or("output", "-");
  struct stat info {};
  // Standard output is not looked up, and --force skips the test. A stat that fails for whatever
  // reason counts as no existing file.
  if (output != "-" && !args.has("force") && ::stat(output.c_str(), &info) == 0) {
    throw failure(output + " exists; --force replaces it");
  }
  const host_module& module = host_module::get();
  // A new document root comes with its top subsystem.
  const Ref root = vornel::create(module.model_class("KinovarXMLFile"));
  vornel::set(root, "createdUsing", Value::from_text(std::string("tavex ") + version));
  const Ref subsystem = vornel::get(root, "subsystem").as_handle();
  vornel::set(subsystem, "name", Value::from_text("model"));
  // add_grounds returns the new ground, so it can be named without looking it up.
  const Ref ground = vornel::invoke(subsystem, "add_grounds", {}).as_handle();
  vornel::set(ground, "name", Value::from_text("ground"));
  write_document(root, output);
  return exit_success;
}

// run_new asks for these by their long names; a rename here must be made there too.
const option_info new_options[] = {
    {"output", 'o', 1, "OUT", "write to OUT (default and '-': standard output)"},
    {"force", 'f', 0, "", "replace OUT when it exists"},
};

}  // namespace

const command new_command = {
    "new",
    "write a new document to start a model from",
    "tavex new [-o OUT] [--force]",
    "Writes a new, valid document: a top subsystem \"model\" holding one ground\n"
    "\"ground\". An existing OUT is left alone unless --force is given.\n",
    new_options,
    run_new,
};

}  // namespace tavex::tool
