# Installation: `cmake --install <build> --prefix <prefix>` lays out
#   bin/tavex                               the command-line tool
#   lib/libkdd.so, libvn.so,                the host stand-in's libraries and runtime
#       libvornel_runtime.so                  (in the platform's library folder), each
#                                             as libX.so -> libX.so.0 -> libX.so.0.1.0
#   lib/tavex/tavex.so                      the module, where the tool (../lib/tavex from
#                                             bin/) and the oct-file (one folder up) look
#   lib/tavex/octave/__tavex__.oct          the Octave front end's compiled part
#   share/tavex/octave/+tavex, PKG_ADD      its package; `addpath` of this folder is all
#                                             Octave needs (PKG_ADD adds the oct-file's)
#   include/vornel/{kdd,vn,runtime}/        the runtime's public headers
#   lib/cmake/tavex/                        find_package(tavex): tavex::tavex (the module),
#                                             tavex::vornel_runtime, tavex::kdd, tavex::vn
#   lib/pkgconfig/tavex.pc                  the same for pkg-config
#   share/man/man1/tavex.1.gz, tavex-*.1.gz the manual pages, from the full build
#   share/bash-completion/completions/tavex the shell completion, where bash-completion
#                                             looks under the prefix (its completionsdir)
# Installed binaries find their libraries through RPATHs relative to themselves, so the
# prefix can be moved.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TAVEX_INSTALL_MODULEDIR lib/tavex)
set(TAVEX_INSTALL_OCTFILEDIR ${TAVEX_INSTALL_MODULEDIR}/octave)
set(TAVEX_INSTALL_OCTAVEDIR ${CMAKE_INSTALL_DATADIR}/tavex/octave)
set(TAVEX_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vornel)
set(TAVEX_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavex)

# The absolute form of an install folder.
function(tavex_full_path out folder)
  if(IS_ABSOLUTE "${folder}")
    set(${out} "${folder}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()

# $ORIGIN-relative RPATH from an install folder to the library folder.
function(tavex_install_rpath target folder)
  tavex_full_path(from ${folder})
  file(RELATIVE_PATH to_libdir ${from} ${CMAKE_INSTALL_FULL_LIBDIR})
  if(to_libdir STREQUAL "")
    set(to_libdir ".")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_libdir}")
endfunction()

# The stand-in's targets name their source folder as include folder; installed, their users
# include from TAVEX_INSTALL_INCLUDEDIR instead.
function(tavex_install_includes target)
  get_target_property(dirs ${target} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT dirs OR dirs MATCHES "INSTALL_INTERFACE")
    return()
  endif()
  set(both "")
  foreach(dir IN LISTS dirs)
    list(APPEND both "$<BUILD_INTERFACE:${dir}>")
  endforeach()
  list(APPEND both "$<INSTALL_INTERFACE:${TAVEX_INSTALL_INCLUDEDIR}>")
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${both}")
endfunction()

set(exported "")
foreach(target vn kdd vornel_runtime)
  if(TARGET ${target})
    tavex_install_includes(${target})
    tavex_install_rpath(${target} ${CMAKE_INSTALL_LIBDIR})
    list(APPEND exported ${target})
  endif()
endforeach()
install(FILES vornel/vn/vn.h DESTINATION ${TAVEX_INSTALL_INCLUDEDIR}/vn)
install(FILES vornel/kdd/kdd.hpp DESTINATION ${TAVEX_INSTALL_INCLUDEDIR}/kdd)
if(TARGET vornel_runtime)
  install(FILES vornel/runtime/runtime.hpp DESTINATION ${TAVEX_INSTALL_INCLUDEDIR}/runtime)
endif()
install(TARGETS ${exported} EXPORT tavexTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(TARGET tavex)
  tavex_install_rpath(tavex ${TAVEX_INSTALL_MODULEDIR})
  install(TARGETS tavex EXPORT tavexTargets
          LIBRARY DESTINATION ${TAVEX_INSTALL_MODULEDIR}
          RUNTIME DESTINATION ${TAVEX_INSTALL_MODULEDIR})
endif()

if(TARGET tavex_tool)
  tavex_install_rpath(tavex_tool ${CMAKE_INSTALL_BINDIR})
  install(TARGETS tavex_tool EXPORT tavexTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES tools/tavex.bash RENAME tavex
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()
if(TAVEX_MAN_DIR)
  # Absent after a build of the tool alone (make demo); the full build makes them.
  install(DIRECTORY ${TAVEX_MAN_DIR}/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL
          FILES_MATCHING PATTERN "*.1.gz")
endif()

if(TARGET tavex_octave)
  tavex_install_rpath(tavex_octave ${TAVEX_INSTALL_OCTFILEDIR})
  install(TARGETS tavex_octave LIBRARY DESTINATION ${TAVEX_INSTALL_OCTFILEDIR} COMPONENT octave)
  get_target_property(octave_build_dir tavex_octave LIBRARY_OUTPUT_DIRECTORY)
  install(DIRECTORY ${octave_build_dir}/+tavex DESTINATION ${TAVEX_INSTALL_OCTAVEDIR}
          COMPONENT octave)
  tavex_full_path(package_dir ${TAVEX_INSTALL_OCTAVEDIR})
  tavex_full_path(octfile_dir ${TAVEX_INSTALL_OCTFILEDIR})
  file(RELATIVE_PATH TAVEX_OCTFILE_FROM_PACKAGE ${package_dir} ${octfile_dir})
  configure_file(${PROJECT_SOURCE_DIR}/octave/PKG_ADD.in
                 ${PROJECT_BINARY_DIR}/octave-install/PKG_ADD @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/octave-install/PKG_ADD
          DESTINATION ${TAVEX_INSTALL_OCTAVEDIR} COMPONENT octave)
endif()

install(EXPORT tavexTargets NAMESPACE tavex:: DESTINATION ${TAVEX_INSTALL_CMAKEDIR})
configure_package_config_file(cmake/tavexConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/tavexConfig.cmake
                              INSTALL_DESTINATION ${TAVEX_INSTALL_CMAKEDIR}
                              PATH_VARS TAVEX_INSTALL_MODULEDIR TAVEX_INSTALL_INCLUDEDIR
                                        TAVEX_INSTALL_OCTAVEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/tavexConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tavexConfig.cmake
              ${PROJECT_BINARY_DIR}/tavexConfigVersion.cmake
        DESTINATION ${TAVEX_INSTALL_CMAKEDIR})

# pkg-config: relocatable, the prefix found from the .pc file's own folder.
file(RELATIVE_PATH TAVEX_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" TAVEX_PC_TO_PREFIX "${TAVEX_PC_TO_PREFIX}")
set(TAVEX_MODULE_FILE tavex${CMAKE_SHARED_MODULE_SUFFIX})
configure_file(cmake/tavex.pc.in ${PROJECT_BINARY_DIR}/tavex.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tavex.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Python package: FOLDER/tavex, with _location.py naming the module relative to it. Of
# the two components, "python" goes to TAVEX_INSTALL_PYTHONDIR with every install;
# "python_debian" only into the Debian package, at /usr/lib/python3/dist-packages where
# Debian's Python packages go. The compiled part's RPATH is the one of its target, so the
# second folder must lie as deep below the prefix as the first.
function(tavex_install_python folder component)
  set(package_dir ${folder}/tavex)
  install(TARGETS tavex_python LIBRARY DESTINATION ${package_dir} COMPONENT ${component} ${ARGN})
  install(FILES ${PROJECT_SOURCE_DIR}/python/tavex/__init__.py
                ${PROJECT_BINARY_DIR}/python/tavex/__init__.pyi
                ${PROJECT_BINARY_DIR}/python/tavex/py.typed
          DESTINATION ${package_dir} COMPONENT ${component} ${ARGN})
  tavex_full_path(full_package_dir ${package_dir})
  tavex_full_path(module_dir ${TAVEX_INSTALL_MODULEDIR})
  file(RELATIVE_PATH module_from_package ${full_package_dir}
       ${module_dir}/tavex${CMAKE_SHARED_MODULE_SUFFIX})
  file(WRITE ${PROJECT_BINARY_DIR}/${component}-install/_location.py
       "# Where the tavex module is, relative to this folder or absolute (generated).\nMODULE = \"${module_from_package}\"\n")
  install(FILES ${PROJECT_BINARY_DIR}/${component}-install/_location.py
          DESTINATION ${package_dir} COMPONENT ${component} ${ARGN})
endfunction()
set(TAVEX_DEBIAN_PYTHONDIR lib/python3/dist-packages)
if(TARGET tavex_python)
  tavex_install_rpath(tavex_python ${TAVEX_INSTALL_PYTHONDIR}/tavex)
  tavex_install_python(${TAVEX_INSTALL_PYTHONDIR} python)
  string(REGEX REPLACE "[^/]+" "x" depth "${TAVEX_INSTALL_PYTHONDIR}")
  string(REGEX REPLACE "[^/]+" "x" debian_depth "${TAVEX_DEBIAN_PYTHONDIR}")
  if(NOT depth STREQUAL debian_depth)
    set(TAVEX_DEBIAN_PYTHONDIR ${TAVEX_INSTALL_PYTHONDIR})
  endif()
  tavex_install_python(${TAVEX_DEBIAN_PYTHONDIR} python_debian EXCLUDE_FROM_ALL)
endif()
