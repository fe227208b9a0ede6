# The layers, lowest first, as the one description both layer checks read: the link check
# (CMakeLists.txt here, at configure time) and the include check (check_includes.cmake, a
# test). Each layer is a folder of the tree and the library targets built from it, and names
# the layers it may use; a layer may always use itself.
#
#   tavex_layer(NAME FOLDER folder TARGETS target... USES layer...
#               DIAGNOSTIC_LINKS layer... DIAGNOSTIC_HEADERS header...)
#
# Above the host runtime nothing includes or links the module, except for diagnostics: the
# front-end layer calls the parser to explain why a document gives no model and to collect
# what the tool reports besides the model, and reads the classes' field descriptions. Those
# are the DIAGNOSTIC_ headers a layer may include (and the layers it may link for them),
# whatever else of their layers stays out of its reach.

set(tavex_layers "")

function(tavex_layer name)
  cmake_parse_arguments(L "" "FOLDER" "TARGETS;USES;DIAGNOSTIC_LINKS;DIAGNOSTIC_HEADERS" ${ARGN})
  foreach(used ${L_USES} ${L_DIAGNOSTIC_LINKS})
    if(NOT used IN_LIST tavex_layers)
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not a layer below it")
    endif()
  endforeach()
  set(tavex_layers ${tavex_layers} ${name} PARENT_SCOPE)
  set(tavex_layer_${name}_folder ${L_FOLDER} PARENT_SCOPE)
  set(tavex_layer_${name}_targets ${L_TARGETS} PARENT_SCOPE)
  set(tavex_layer_${name}_uses ${L_USES} PARENT_SCOPE)
  set(tavex_layer_${name}_diagnostic_links ${L_DIAGNOSTIC_LINKS} PARENT_SCOPE)
  set(tavex_layer_${name}_diagnostic_headers ${L_DIAGNOSTIC_HEADERS} PARENT_SCOPE)
endfunction()

# The parser, the element tree and values it gives back, the packed document it makes (with
# the places a linter asks for), and what it collects on the way.
set(parser_headers xml/parser.hpp xml/node.hpp xml/values.hpp xml/read_observer.hpp
                   xml/packed_document.hpp xml/doctype_parts.hpp)
# The classes' fields as plain data, and as the constants the front-end layer reads.
set(field_headers model/model_schema.hpp model/schema_constants.hpp core/field_info.hpp)

# The host's libraries and runtime know nothing of tavex.
tavex_layer(vn FOLDER vornel/vn TARGETS vn)
tavex_layer(kdd FOLDER vornel/kdd TARGETS kdd USES vn)
tavex_layer(runtime FOLDER vornel/runtime TARGETS vornel_runtime USES kdd vn)
# The one writer of whole files, nothing of tavex in it.
tavex_layer(files FOLDER files TARGETS tavex_files)
# The module, from the object base up to the host binding and the loadable module.
tavex_layer(base FOLDER base TARGETS tavex_object_base USES kdd vn)
tavex_layer(xml FOLDER xml TARGETS tavex_xml USES base files)
tavex_layer(core FOLDER core TARGETS tavex_core USES xml base kdd vn)
tavex_layer(model FOLDER model TARGETS tavex_model USES core xml base kdd vn)
tavex_layer(host FOLDER host TARGETS tavex_host tavex USES model core xml base files kdd vn)
# Above the runtime: the front-end layer, and the three front ends on it.
tavex_layer(frontend FOLDER frontend TARGETS tavex_frontend USES runtime files
            DIAGNOSTIC_LINKS xml DIAGNOSTIC_HEADERS ${parser_headers} ${field_headers})
# The tool reaches the parser through the front-end layer, except that its check walks the
# packed document the parser made, with the values it holds, for its one-pass diagnostics.
tavex_layer(tools FOLDER tools TARGETS tavex_tools USES frontend runtime files
            DIAGNOSTIC_LINKS xml DIAGNOSTIC_HEADERS xml/packed_document.hpp xml/values.hpp)
tavex_layer(octave FOLDER octave TARGETS tavex_octave USES frontend runtime files)
tavex_layer(python FOLDER python TARGETS tavex_python USES frontend runtime files)
