# tavex_bundle_command(VAR DEST TARGET...): in VAR, the COMMAND of a custom command that puts
# the files of the given targets and the build's libraries they need into DEST, where they
# find each other (cmake/bundle.cmake): what the packages that ship this build's binaries
# hold. The custom command depends on the targets and on TAVEX_BUNDLE_SCRIPT.
set(TAVEX_BUNDLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/bundle.cmake)
function(tavex_bundle_command var dest)
  set(files "")
  foreach(target ${ARGN})
    list(APPEND files $<TARGET_FILE:${target}>)
  endforeach()
  list(JOIN files "$<SEMICOLON>" files)
  set(strip "")
  if(CMAKE_STRIP AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    set(strip -DSTRIP=${CMAKE_STRIP})
  endif()
  set(${var} COMMAND ${CMAKE_COMMAND} "-DFILES=${files}" -DDEST=${dest}
      -DBUILD_DIR=${PROJECT_BINARY_DIR} ${strip} -P ${TAVEX_BUNDLE_SCRIPT} PARENT_SCOPE)
endfunction()
