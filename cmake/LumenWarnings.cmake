# Interface target carrying the project's warning flags; every target links it PRIVATE.
add_library(lumen_warnings INTERFACE)
target_compile_options(lumen_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers>)
