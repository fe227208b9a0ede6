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

# Shared libraries as a system installs them: libX.so -> libX.so.MAJOR (the SONAME) ->
# libX.so.VERSION; the module and the tool record the SONAMEs, not the bare names.
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
foreach(library vn kdd vornel_runtime)
  file(GLOB_RECURSE found ${prefix}/lib*/lib${library}.so)
  list(GET found 0 found)
  get_filename_component(libdir ${found} DIRECTORY)
  foreach(name lib${library}.so lib${library}.so.${major})
    if(NOT IS_SYMLINK ${libdir}/${name})
      message(FATAL_ERROR "${libdir}/${name} is not a link to the versioned library")
    endif()
  endforeach()
  file(REAL_PATH ${libdir}/lib${library}.so real)
  if(NOT real STREQUAL "${libdir}/lib${library}.so.${VERSION}")
    message(FATAL_ERROR "lib${library}.so leads to ${real}, not lib${library}.so.${VERSION}")
  endif()
  if(READELF)
    run("readelf lib${library}" ${READELF} -d ${real})
    expect("the SONAME of lib${library}" "${OUT}" "\\(SONAME\\)[^\n]*\\[lib${library}\\.so\\.${major}\\]")
  endif()
endforeach()
if(READELF)
  foreach(binary ${module} ${prefix}/bin/tavex)
    if(EXISTS ${binary})
      run("readelf ${binary}" ${READELF} -d ${binary})
      expect("${binary}'s needs" "${OUT}" "\\[libkdd\\.so\\.${major}\\]")
      if(OUT MATCHES "\\[lib(kdd|vn|vornel_runtime)\\.so\\]")
        message(FATAL_ERROR "${binary} needs a library by its bare name:\n${OUT}")
      endif()
    endif()
  endforeach()
endif()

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

# The installing guide's smallest program, built with its command (its compiler swapped for
# the build's) against the prefix, prints what the guide says it prints.
if(PKG_CONFIG)
  file(READ ${SOURCE_DIR}/docs/installing.md readme)
  string(FIND "${readme}" "```cpp\n" code_start)
  string(FIND "${readme}" "\n$ g++ " command_start)
  string(FIND "${readme}" "\n$ ./mass examples/fourbar.xml\n" run_start)
  if(code_start EQUAL -1 OR command_start EQUAL -1 OR run_start EQUAL -1)
    message(FATAL_ERROR "docs/installing.md shows no C++ program with its g++ command and ./mass run")
  endif()
  math(EXPR code_start "${code_start} + 7")
  string(SUBSTRING "${readme}" ${code_start} -1 code)
  string(FIND "${code}" "\n```" code_end)
  string(SUBSTRING "${code}" 0 ${code_end} code)
  file(WRITE ${WORK_DIR}/mass.cpp "${code}\n")
  math(EXPR command_start "${command_start} + 3")
  math(EXPR command_length "${run_start} - ${command_start}")
  string(SUBSTRING "${readme}" ${command_start} ${command_length} command)
  string(REGEX REPLACE "^g\\+\\+" "\"${CXX}\" ${CXX_FLAGS}" command "${command}")
  run("the guide's build command" sh -c "${command}")
  math(EXPR run_start "${run_start} + 31")
  string(SUBSTRING "${readme}" ${run_start} -1 shown)
  string(FIND "${shown}" "```" shown_end)
  string(SUBSTRING "${shown}" 0 ${shown_end} shown)
  execute_process(COMMAND ${WORK_DIR}/mass examples/fourbar.xml WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out STREQUAL shown)
    message(FATAL_ERROR "the guide's program (exit ${status}) printed\n${out}${err}\n"
                        "where the guide shows\n${shown}")
  endif()
endif()

# The installed tool reads what the consumer wrote.
if(EXISTS ${prefix}/bin/tavex)
  run("tavex show" ${CMAKE_COMMAND} -E env --unset=TAVEX_MODULE
      ${prefix}/bin/tavex show ${WORK_DIR}/body.xml)
  expect("tavex show" "${OUT}" "link")
endif()

# A manual page for the tool and one for each command its help lists; each renders, the
# one in the build tree too, and man finds them under the prefix.
if(MAN_PAGES)
  if(NOT MAN)
    message(FATAL_ERROR "man (package man-db) is needed to check the manual pages")
  endif()
  run("tavex --help" ${prefix}/bin/tavex --help)
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*  " listed "${OUT}")
  set(pages tavex)
  foreach(line ${listed})
    string(STRIP "${line}" name)
    list(APPEND pages tavex-${name})
  endforeach()
  foreach(page ${pages})
    set(file ${prefix}/share/man/man1/${page}.1.gz)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "no manual page ${page}(1) was installed")
    endif()
    run("man -l ${page}.1.gz" ${CMAKE_COMMAND} -E env MANWIDTH=80 MAN_KEEP_FORMATTING= ${MAN} -l ${file})
    string(TOUPPER "${page}" title)
    expect("man -l ${page}.1.gz" "${OUT}" "^${title}\\(1\\).*\nNAME\n +${page} +- .*\nSYNOPSIS\n +tavex.*\nDESCRIPTION\n")
    if(NOT page STREQUAL "tavex")
      expect("man -l ${page}.1.gz" "${OUT}" "\nOPTIONS\n.*--help")
    endif()
  endforeach()
  run("man -l build/man/tavex.1" ${CMAKE_COMMAND} -E env MANWIDTH=80 ${MAN} -l ${BUILD_DIR}/man/tavex.1)
  expect("man -l build/man/tavex.1" "${OUT}" "\nSEE ALSO\n +tavex-[a-z]+\\(1\\)")
  run("man tavex-get" ${CMAKE_COMMAND} -E env MANPATH=${prefix}/share/man MANWIDTH=80 ${MAN} tavex-get)
  expect("man tavex-get" "${OUT}" "tavex get FILE PATH")
  # The help's examples stay one to a line, as the help shows them.
  expect("man tavex-get" "${OUT}"
         "\n +subsystem\\.bodies\\[2\\]\\.mass\n +subsystem\\.bodies\\[\"link1\"\\]")
endif()

# The shell completion, where bash-completion finds it for a tool under the prefix, asks
# the installed tool for paths in a document.
set(completion /usr/share/bash-completion/bash_completion)
if(NOT BASH OR NOT EXISTS ${completion})
  message(FATAL_ERROR "bash and bash-completion are needed to check the shell completion")
endif()
run("bash completion" ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${prefix}/share
    "PATH=${prefix}/bin:$ENV{PATH}" --unset=TAVEX_MODULE
    ${BASH} --norc --noprofile ${SOURCE_DIR}/tests/install/completion_check.sh body.xml ma)
expect("bash completion" "${OUT}" "^complete -F _tavex tavex\nmass\\|massUnits\\|$")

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

# The installed Python package, found where it was installed, with no environment.
if(PYTHON)
  foreach(file __init__.py __init__.pyi py.typed)
    if(NOT EXISTS ${prefix}/${PYTHON_DIR}/tavex/${file})
      message(FATAL_ERROR "the Python package's ${file} was not installed in ${prefix}/${PYTHON_DIR}")
    endif()
  endforeach()
  # A sanitized build's extension loads only with the sanitizers' runtimes preloaded.
  set(preload "")
  if(PYTHON_PRELOAD)
    set(preload "LD_PRELOAD=${PYTHON_PRELOAD}" ASAN_OPTIONS=detect_leaks=0)
  endif()
  run("the installed Python front end" ${CMAKE_COMMAND} -E env --unset=TAVEX_MODULE ${preload}
      PYTHONPATH=${prefix}/${PYTHON_DIR} ${PYTHON} -c
      "import tavex\nb = tavex.parse('${WORK_DIR}/body.xml')\nprint(tavex._tavex.module_path(), b.name, b.mass)")
  expect("the installed Python front end" "${OUT}" "^${prefix}/lib/tavex/tavex.so link 2.5\n$")
endif()
