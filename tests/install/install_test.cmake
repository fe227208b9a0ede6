# cmake -P script: install BUILD_DIR into a fresh prefix under WORK_DIR and use the prefix
# from outside. Fails (FATAL_ERROR) at the first step that does not do what a user expects.
set(prefix ${WORK_DIR}/prefix)
set(consumer_build ${WORK_DIR}/consumer)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

# Runs a command; fails with its output unless it exits with 0. The output is left in OUT.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err WORKING_DIRECTORY ${WORK_DIR})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
endfunction()

function(expect what text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: expected to match '${pattern}', got:\n${text}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The usual places.
file(GLOB module ${prefix}/lib/tavex/tavex.so)
file(GLOB_RECURSE runtime ${prefix}/lib*/libvornel_runtime.so)
foreach(wanted module runtime)
  if(NOT ${wanted})
    message(FATAL_ERROR "the ${wanted} library was not installed under ${prefix}")
  endif()
endforeach()
foreach(file include/vornel/runtime/runtime.hpp include/vornel/kdd/kdd.hpp include/vornel/vn/vn.h)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "${file} was not installed")
  endif()
endforeach()

# Installed binaries must not lean on the build tree.
if(READELF)
  file(GLOB_RECURSE binaries ${prefix}/lib*/*.so ${prefix}/lib*/*.oct ${prefix}/bin/*)
  foreach(binary ${binaries})
    run("readelf ${binary}" ${READELF} -d ${binary})
    string(FIND "${OUT}" "${BUILD_DIR}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${binary} names the build tree in its dynamic section:\n${OUT}")
    endif()
  endforeach()
endif()

# A consumer built with find_package(tavex).
run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${consumer_build}
    -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run("building the consumer" ${CMAKE_COMMAND} --build ${consumer_build})
run("running the consumer" ${CMAKE_COMMAND} -E env --unset=TAVEX_MODULE
    ${consumer_build}/consumer ${WORK_DIR}/body.xml)
expect("the consumer" "${OUT}" "module ${prefix}/lib/tavex/tavex.so\nname link\nmass 2.5\nposition 1 2 3\n")

# The same program built with pkg-config's flags.
if(PKG_CONFIG)
  file(GLOB pc_dirs ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
  string(REPLACE ";" ":" pc_path "${pc_dirs}")
  set(ENV{PKG_CONFIG_PATH} "${pc_path}")
  run("pkg-config --variable=module" ${PKG_CONFIG} --variable=module tavex)
  string(STRIP "${OUT}" pc_module)
  file(REAL_PATH ${pc_module} pc_module)
  run("pkg-config --cflags --libs" ${PKG_CONFIG} --cflags --libs tavex)
  string(STRIP "${OUT}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
  run("compiling with pkg-config's flags" ${CXX} -std=c++20 ${extra} -o ${WORK_DIR}/consumer_pc
      "-DTAVEX_MODULE_PATH=\"${pc_module}\"" ${CONSUMER_DIR}/main.cpp ${flags})
  run("running the pkg-config consumer" ${WORK_DIR}/consumer_pc ${WORK_DIR}/body_pc.xml)
  expect("the pkg-config consumer" "${OUT}" "module ${prefix}/lib/tavex/tavex.so\nname link\nmass 2.5\n")
endif()

# The installed tool reads what the consumer wrote.
if(EXISTS ${prefix}/bin/tavex)
  run("tavex show" ${CMAKE_COMMAND} -E env --unset=TAVEX_MODULE
      ${prefix}/bin/tavex show ${WORK_DIR}/body.xml)
  expect("tavex show" "${OUT}" "link")
endif()

# The installed Octave front end, found with one addpath and no environment.
if(OCTAVE_CLI AND EXISTS ${prefix}/share/tavex/octave/+tavex)
  file(WRITE ${WORK_DIR}/installed_front_end.m
       "addpath('${prefix}/share/tavex/octave');\n"
       "b = tavex.parse('${WORK_DIR}/body.xml');\n"
       "printf('%s %s %g\\n', __tavex__('module'), b.name, b.mass);\n")
  run("the installed Octave front end" ${CMAKE_COMMAND} -E env --unset=TAVEX_MODULE
      ${OCTAVE_CLI} --no-history --norc --quiet ${WORK_DIR}/installed_front_end.m)
  expect("the installed Octave front end" "${OUT}" "^${prefix}/lib/tavex/tavex.so link 2.5\n$")
endif()
