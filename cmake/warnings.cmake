# Warnings for the project's own targets.
add_library(tavex_warnings INTERFACE)
target_compile_options(tavex_warnings INTERFACE -Wall -Wextra)
