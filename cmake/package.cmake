# `make package` (cpack -G DEB in the build folder): a Debian package of the tool, the module,
# the host stand-in's libraries and headers, the CMake and pkg-config files, the manual pages
# and the shell completion, installed under /usr. The Octave front end (component "octave")
# is left out: it would tie the package to one Octave version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavex)
set(CPACK_PACKAGE_VENDOR "tavex")
set(CPACK_PACKAGE_CONTACT "tavex developers <tavex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "object model and XML reader/writer of mechanical assemblies for Vornel")
set(CPACK_PACKAGE_DESCRIPTION
    "The tavex module for the Vornel host, with the command-line tool tavex to inspect,
check, query, edit, convert and draw model files, and the host stand-in's runtime
and headers to drive the module from C++.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends: from the libraries the binaries need
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "graphviz, bash-completion")
# Everything but the Octave and Python front ends, in one package.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
