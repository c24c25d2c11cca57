# Interface target carrying the project's warning flags; every target links it PRIVATE.
option(LUMEN_WERROR "Treat the project's warnings as errors (CI builds with it)" OFF)
add_library(lumen_warnings INTERFACE)
target_compile_options(lumen_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wshadow -Wno-unused-parameter -Wno-missing-field-initializers>)
if(LUMEN_WERROR)
  # GCC 12 reports out-of-bounds copies inside libstdc++'s inlined string code that cannot happen
  # (a known false positive at -O2); they stay visible as warnings.
  target_compile_options(lumen_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Werror $<$<CXX_COMPILER_ID:GNU>:-Wno-error=array-bounds -Wno-error=stringop-overflow -Wno-error=restrict>>)
endif()
