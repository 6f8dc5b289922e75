# The interface generator: the class tables (base/tables, api/tables) become the public class
# headers and the type-record sources of both libraries. It runs at configure time; a change of
# any table or of the generator itself configures again, and the generator rewrites only the
# files whose text changed.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(QUARNEL_CLANG_FORMAT clang-format)

set(KGEN_OUT ${CMAKE_BINARY_DIR}/generated)
file(GLOB KGEN_TABLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/base/tables/*.kdef
     ${PROJECT_SOURCE_DIR}/api/tables/*.kdef)
file(GLOB KGEN_SCRIPTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/kgen/*.py)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${KGEN_TABLES} ${KGEN_SCRIPTS})

set(KGEN_COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/kgen/kgen.py
    --root ${PROJECT_SOURCE_DIR} --out ${KGEN_OUT})
if(QUARNEL_CLANG_FORMAT)
  list(APPEND KGEN_COMMAND --clang-format ${QUARNEL_CLANG_FORMAT})
endif()
execute_process(COMMAND ${KGEN_COMMAND} RESULT_VARIABLE kgen_status OUTPUT_VARIABLE kgen_output
                ERROR_VARIABLE kgen_errors)
if(NOT kgen_status EQUAL 0)
  message(FATAL_ERROR "The interface tables have errors:\n${kgen_errors}")
endif()
message(STATUS "${kgen_output}")

# KGEN_BASE_SOURCES and KGEN_API_SOURCES: the generated sources of each library;
# KGEN_TEST_SOURCES: the test support (probes of every class), for the registry sweep only;
# KGEN_UNBUILT_CHECK_SOURCES: the check that every unbuilt base makes a concrete class.
include(${KGEN_OUT}/sources.cmake)
