# The manual pages tavex(1) and tavex-COMMAND(1), made from the tool's help texts by
# help2man as part of the full build (target "man"), into build/man/, each also compressed
# as it is installed (gzip -9n, the same bytes from every build); not in a cross build, whose
# tool does not run here.
option(TAVEX_MAN "Make the manual pages (needs help2man)" ON)
if(TAVEX_MAN AND TARGET tavex_tool AND NOT CMAKE_CROSSCOMPILING)
  find_program(TAVEX_HELP2MAN help2man)
  find_program(TAVEX_SED sed)
  find_program(TAVEX_GZIP gzip)
  if(TAVEX_HELP2MAN AND TAVEX_SED AND TAVEX_GZIP)
    set(TAVEX_MAN_DIR ${PROJECT_BINARY_DIR}/man)
    add_custom_command(
      OUTPUT ${TAVEX_MAN_DIR}/tavex.1
      COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tavex_tool> -DHELP2MAN=${TAVEX_HELP2MAN}
              -DSED=${TAVEX_SED} -DGZIP=${TAVEX_GZIP} -DOUT_DIR=${TAVEX_MAN_DIR} -DVERSION=${PROJECT_VERSION}
              -P ${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake
      DEPENDS tavex_tool ${PROJECT_SOURCE_DIR}/cmake/man_pages.cmake
      COMMENT "Manual pages from the tool's help texts"
      VERBATIM)
    add_custom_target(man ALL DEPENDS ${TAVEX_MAN_DIR}/tavex.1)
  else()
    message(STATUS "help2man, sed or gzip not found: no manual pages")
  endif()
endif()
