// tavex new: a new document to start a model from.
#include "files/file_system.hpp"
#include "tools/command.hpp"
#include "tools/document.hpp"
#include "tools/failure.hpp"
#include "tools/host_module.hpp"
#include "tools/version.hpp"

namespace tavex::tool {

using vornel::Ref;
using vornel::Value;

namespace {

// The texts of the ground's frame, as the example models give them.
const std::pair<const char*, const char*> template_frame[] = {
    {"name", "world"},
    {"positionOrigin", "world"},
    {"positionReferenceFrame", "world"},
    {"positionUnits", "m"},
    {"orientationType", "3x3 Transform"},
    {"orientationUnits", "deg"},
    {"orientationReferenceFrame", "world"},
};

int run_new(const arguments& args) {
  if (!args.operands().empty()) throw usage_error("new takes no operands");
  const std::string output = args.value_or("output", "-");
  // Only a file would be replaced; a descriptor, terminal, pipe or device is written in place.
  if (output != "-" && !args.has("force") &&
      system_files().inspect(output).kind == target_kind::regular) {
    throw failure(output + " exists; --force replaces it");
  }
  const module_link& module = host_module::get();
  // A new document root comes with its top subsystem.
  const Ref root = vornel::create(module.model_class("KinovarXMLFile"));
  vornel::set(root, "formatVersion", Value::from_text("1.0"));
  vornel::set(root, "createdUsing", Value::from_text(std::string("tavex ") + version));
  vornel::set(root, "modelName", Value::from_text("model"));
  const Ref subsystem = vornel::get(root, "subsystem").as_handle();
  vornel::set(subsystem, "name", Value::from_text("model"));
  const Ref ground = vornel::invoke(subsystem, "add_grounds", {}).as_handle();
  vornel::set(ground, "name", Value::from_text("ground"));
  // The ground's frame is the world: at the origin, not turned.
  const Ref world = vornel::get(ground, "frame").as_handle();
  for (const auto& [property, text] : template_frame) {
    vornel::set(world, property, Value::from_text(text));
  }
  vornel::set(world, "orientation", Value::from_doubles(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}));
  write_options options;
  options.force = args.has("force");
  write_document(root, output, options);
  return exit_success;
}

const option_info new_options[] = {
    {"output", 'o', 1, "OUT", "write to OUT (default and '-': standard output)"},
    {"force", 'f', 0, "", "replace OUT when it exists (even read-only, or with other names)"},
};

}  // namespace

const command new_command = {
    "new",
    "write a new document to start a model from",
    "tavex new [-o OUT] [--force]",
    "Writes a new, valid document to start a model from: formatVersion \"1.0\",\n"
    "createdUsing this tool, modelName \"model\", and a top subsystem \"model\" holding\n"
    "one ground \"ground\", whose frame \"world\" stands at the origin with the identity\n"
    "as its orientation (orientationType \"3x3 Transform\", positions in \"m\"). Add\n"
    "bodies and joints with 'tavex add', e.g.\n"
    "  tavex add model.xml subsystem.bodies 'name=\"link\"' mass=1\n"
    "An existing OUT is left alone unless --force is given.\n",
    new_options,
    run_new,
};

}  // namespace tavex::tool
