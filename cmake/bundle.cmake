# cmake -P script: a folder of binaries that needs nothing of the build tree. FILES (a list)
# are copied into DEST together with every shared library of the build tree they need,
# directly or through each other, each under its SONAME; every copied binary then looks for
# its libraries in its own folder ($ORIGIN) only, and is stripped when STRIP names a strip
# program. Libraries of the system (the C and C++ runtimes) are left to the system.
# Given: FILES, DEST, BUILD_DIR, optionally STRIP.
foreach(required FILES DEST BUILD_DIR)
  if(NOT ${required})
    message(FATAL_ERROR "bundle: ${required} is not set")
  endif()
endforeach()
file(REAL_PATH ${BUILD_DIR} build_dir)
file(MAKE_DIRECTORY ${DEST})

file(GET_RUNTIME_DEPENDENCIES
     LIBRARIES ${FILES}
     RESOLVED_DEPENDENCIES_VAR resolved
     UNRESOLVED_DEPENDENCIES_VAR unresolved
     CONFLICTING_DEPENDENCIES_PREFIX conflicting)
if(unresolved)
  message(FATAL_ERROR "bundle: libraries not found for ${FILES}: ${unresolved}")
endif()

set(copied "")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(COPY_FILE ${file} ${DEST}/${name})
  list(APPEND copied ${DEST}/${name})
endforeach()
foreach(library IN LISTS resolved)
  file(REAL_PATH ${library} real)
  string(FIND "${real}" "${build_dir}/" at)
  if(NOT at EQUAL 0)
    continue()  # the system's
  endif()
  # Under the name programs ask for (libkdd.so.0), not the versioned file it leads to.
  get_filename_component(name ${library} NAME)
  file(COPY_FILE ${real} ${DEST}/${name})
  list(APPEND copied ${DEST}/${name})
endforeach()

foreach(binary IN LISTS copied)
  # RPATH_SET rewrites the entry in place; the build tree's absolute RPATH leaves room.
  file(RPATH_SET FILE ${binary} NEW_RPATH "$ORIGIN")
  if(STRIP)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${binary} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "bundle: ${STRIP} failed on ${binary}")
    endif()
  endif()
endforeach()
