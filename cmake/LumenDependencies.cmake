# Third-party packages, all from Debian 12 (see scripts/bootstrap.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(PNG REQUIRED)
find_package(libjpeg-turbo CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The backend's storage for several server processes (libpqxx 6.4 and libpq).
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
# The backend's event-driven HTTP server (Asio and Beast, header-only).
find_package(Boost 1.74 REQUIRED)
if(LUMEN_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(LUMEN_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The JSON library is the heaviest header of the project: the targets that use it most compile it
# once as their own precompiled header. PRIVATE, so no target leans on another's for its includes.
function(lumen_json_pch target)
  target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <string> <vector> <memory> <functional>)
endfunction()

# Adds a GoogleTest executable for one subsystem; tests are listed at test time so a
# crashing suite shows up as a failed test instead of a failed build. ONE_PROCESS: the cases
# share what is costly to start (a database server), so the program runs whole as one test.
function(lumen_add_test_suite name)
  cmake_parse_arguments(ARG "ONE_PROCESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} lumen_test_support GTest::gmock GTest::gtest_main lumen_warnings)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  lumen_json_pch(${name})
  target_compile_definitions(${name} PRIVATE
    LUMEN_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    LUMEN_BIN_DIR="${PROJECT_BINARY_DIR}/bin"
    LUMEN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Each test carries its suite's name as a label (ctest -L lumen_server_tests).
  if(ARG_ONE_PROCESS)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 LABELS ${name})
  endif()
endfunction()
