# `make package` (cpack -G DEB in the build folder): one Debian package, tavex, of the tool,
# the module, the host stand-in's libraries and headers, the CMake and pkg-config files, the
# manual pages, the shell completion and the Python package (for Debian's python3, in
# /usr/lib/python3/dist-packages), installed under /usr, with the copyright notice and the
# changelog in /usr/share/doc/tavex. The Octave front end (component "octave") is left out:
# it would tie the package to one Octave version; its own package is octave-package/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavex)
set(CPACK_PACKAGE_VENDOR "tavex")
set(CPACK_PACKAGE_CONTACT "${TAVEX_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "object model and XML reader/writer of mechanical assemblies for Vornel")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "The tavex module for the Vornel host, with the command-line tool tavex to
inspect, check, query, edit, convert and draw model files, the host stand-in's
runtime and headers to drive the module from C++, and the Python package tavex.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from the libraries the binaries need
# A shlibs file for the libraries the package brings, so that packages built against them
# depend on this version or a later one.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "graphviz, bash-completion")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)
if(TARGET tavex_python)
  list(APPEND CPACK_COMPONENTS_ALL python_debian)
  # The compiled part is built for this interpreter's version only.
  set(major ${TAVEX_PYTHON_VERSION_MAJOR})
  math(EXPR next_minor "${TAVEX_PYTHON_VERSION_MINOR} + 1")
  # The extension calls numpy's C API, so it needs a numpy of the binary interface it was
  # built against: Debian's numpy names that interface as a virtual package.
  set(numpy_abi "")
  find_program(TAVEX_DPKG_QUERY dpkg-query)
  if(TAVEX_DPKG_QUERY)
    execute_process(COMMAND ${TAVEX_DPKG_QUERY} -W "-f=\${Provides}" python3-numpy
                    OUTPUT_VARIABLE numpy_provides ERROR_QUIET)
    string(REGEX MATCH "python3-numpy-abi[0-9]+" numpy_abi "${numpy_provides}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "python3 (>= ${major}.${TAVEX_PYTHON_VERSION_MINOR}), \
python3 (<< ${major}.${next_minor}), python3-numpy")
  if(numpy_abi)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${numpy_abi}")
  endif()
endif()

# The copyright notice and the changelog (gzip -9n, as Debian wants it), in every install.
if(NOT WIN32)
  find_program(TAVEX_GZIP gzip)
  set(debian_dir ${PROJECT_BINARY_DIR}/debian)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${debian_dir}/changelog @ONLY)
  install(FILES ${PROJECT_SOURCE_DIR}/COPYING RENAME copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(TAVEX_GZIP)
    execute_process(COMMAND ${TAVEX_GZIP} -9 -n -c ${debian_dir}/changelog
                    OUTPUT_FILE ${debian_dir}/changelog.gz RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip of ${debian_dir}/changelog failed (${status})")
    endif()
    install(FILES ${debian_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    message(STATUS "gzip not found: the changelog is not installed")
  endif()
  # The libraries in /usr/lib are made known to the dynamic linker by dpkg's trigger.
  file(WRITE ${debian_dir}/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_dir}/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
