# Small helpers so every folder declares its library and tests the same way.

set(PLADENO_WARNINGS -Wall -Wextra)
if(PLADENO_WERROR)
  list(APPEND PLADENO_WARNINGS -Werror)
endif()

if(PLADENO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Leaks that system libraries keep until exit are not ours (see the file).
set(PLADENO_TEST_SANITIZER_ENV "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# A fuzz build instruments every library for coverage and the sanitizers, so
# that the fuzz targets see into the code they drive and catch its faults.
if(PLADENO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# pladeno_library(NAME SOURCES ... DEPENDS ...)
function(pladeno_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${PLADENO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
endfunction()

# pladeno_program(NAME SOURCES ... DEPENDS ...)
# One of the programs: built into bin/, warnings as for the libraries.
function(pladeno_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PLADENO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
endfunction()

# pladeno_test(NAME SOURCES ... DEPENDS ... [LABELS unit|e2e] [GUI])
# GUI tests run on Qt's offscreen platform; e2e tests start their own X server.
function(pladeno_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PLADENO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} pladeno_testsupport GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES AUTOMOC ON RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set(env "QT_QPA_PLATFORM=offscreen" "PLADENO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "PLADENO_BINARY_DIR=${CMAKE_BINARY_DIR}"
      "${PLADENO_TEST_SANITIZER_ENV}")
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
