# kotobane_add_test(NAME SOURCES... LIBS...): one GoogleTest executable per unit, registered with CTest.
if(WIN32 AND CMAKE_CROSSCOMPILING AND EXISTS /usr/src/googletest/CMakeLists.txt)
  # No GoogleTest is packaged for mingw-w64: it is built here from Debian's sources (googletest),
  # without our warning options.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  get_directory_property(kotobane_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${kotobane_options}")
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Every test program is registered here, and named test_<unit>: the name of its source file without
# "Test", in lower case (FooBarTest.cpp -> test_foobar). A second run of a program under the Japanese
# locale is the test test_<unit>_ja. Test sources include the project's headers as their libraries
# pass them on, and their own helpers as "tests/<folder>/File.h".
kotobane_include_root(kotobane_tests_root tests)

# kotobane_add_test(NAME SOURCES... LIBS... [ENVIRONMENT VAR=VALUE]): one GoogleTest executable per
# unit, each of its tests a CTest test; the environment is the offscreen Qt platform unless given.
function(kotobane_add_test name)
  cmake_parse_arguments(T "" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  if(NOT DEFINED T_ENVIRONMENT)
    set(T_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kotobane_testsupport GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${kotobane_tests_root})
  target_compile_definitions(${name} PRIVATE KOTOBANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
endfunction()

# kotobane_add_qtest(NAME SOURCES... LIBS...): one Qt Test executable, run on the offscreen platform.
function(kotobane_add_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kotobane_testsupport_qt Qt6::Test)
  target_include_directories(${name} PRIVATE ${kotobane_tests_root})
  target_compile_definitions(${name} PRIVATE KOTOBANE_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kotobane_add_ja_run(NAME [ENVIRONMENT VAR=VALUE...]): the Qt Test program NAME once more, as the
# test NAME_ja, under ja_JP.UTF-8 with the further variables given. The window's programs keep their
# settings file beside the one program: the two runs never run at the same time.
function(kotobane_add_ja_run name)
  cmake_parse_arguments(T "" "" "ENVIRONMENT" ${ARGN})
  set(environment QT_QPA_PLATFORM=offscreen LC_ALL=ja_JP.UTF-8 ${T_ENVIRONMENT})
  add_test(NAME ${name}_ja COMMAND ${name})
  set_tests_properties(${name}_ja PROPERTIES ENVIRONMENT "${environment}")
  set_tests_properties(${name} ${name}_ja PROPERTIES RESOURCE_LOCK ${name})
endfunction()

# kotobane_add_layer_checks(): the layers, checked in the sources (the test layers,
# cmake/CheckLayers.cmake) and by the compiler: for each layer (and cli) a source that includes one of
# its own headers and then one of the layer above it, which must fail on the second (tests
# layers_<layer>; the sources are built by these tests, not by the build).
function(kotobane_add_layer_checks)
  add_test(NAME layers COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
                               -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
  # Every layer this tree builds, but the top one, and the batch tool.
  set(probed textutil rewrite)
  if(KOTOBANE_GUI)
    set(probed ${KOTOBANE_LAYERS})
    list(POP_BACK probed)
  endif()
  foreach(layer ${probed} cli)
    if(layer STREQUAL "cli")
      set(below ${KOTOBANE_CLI_LAYERS})
      list(LENGTH below index)
    else()
      list(FIND KOTOBANE_LAYERS ${layer} index)
      math(EXPR index "${index} + 1")
      set(below ${layer})
    endif()
    list(GET KOTOBANE_LAYERS ${index} above)
    list(GET below -1 own)
    file(GLOB own_headers RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${own}/*.h)
    file(GLOB above_headers RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/${above}/*.h)
    list(GET own_headers 0 own_header)
    list(GET above_headers 0 above_header)
    set(probe ${CMAKE_CURRENT_BINARY_DIR}/layers/${layer}.cpp)
    file(CONFIGURE OUTPUT ${probe} CONTENT
         "// Built by the test layers_${layer}: the second header must not be found.\n#include \"${own_header}\"\n#include \"${above_header}\"\n")
    add_library(layers_${layer} OBJECT EXCLUDE_FROM_ALL ${probe})
    target_link_libraries(layers_${layer} PRIVATE ${below})
    add_test(NAME layers_${layer} COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target layers_${layer})
    string(REPLACE "." "\\." pattern ${above_header})
    # GCC: "a/B.h: No such file or directory"; clang: "'a/B.h' file not found" (the compilers' own
    # words, so under the C locale whatever the locale of the test run).
    set_tests_properties(layers_${layer} PROPERTIES
      PASS_REGULAR_EXPRESSION "${pattern}: No such file|'${pattern}' file not found"
      ENVIRONMENT "LC_ALL=C;LANGUAGE=C"
      RESOURCE_LOCK kotobane_build_tree)
  endforeach()
endfunction()
