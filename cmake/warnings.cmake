# Warnings for the project's own targets.
add_library(tavex_warnings INTERFACE)
target_compile_options(tavex_warnings INTERFACE -Wall -Wextra)
# CI turns warnings into errors, so that none creeps in unseen.
if(TAVEX_WERROR)
  target_compile_options(tavex_warnings INTERFACE -Werror)
endif()
