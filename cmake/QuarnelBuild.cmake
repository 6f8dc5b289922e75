# Compiler set-up shared by every target of the project.

find_program(QUARNEL_CCACHE ccache)
if(QUARNEL_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${QUARNEL_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${QUARNEL_CCACHE})
endif()

add_compile_options(-Wall -Wextra)

option(QUARNEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(QUARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzzing campaigns (clang only): every object gets libFuzzer's coverage instrumentation, and the
# targets in fuzz/ link libFuzzer itself.
option(QUARNEL_FUZZ "Instrument for libFuzzer and link the fuzz targets with it (clang only)" OFF)
if(QUARNEL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
  # Readers skip what only blocks mutated inputs (checksums); never set outside fuzzing builds.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
endif()

# Unity builds: each library compiles its sources in batches, so that the headers every source
# of a subsystem includes are parsed once per batch instead of once per file. A batch stays small
# enough for a two-core machine to keep both cores busy. Sources are written so that a batch
# means what the files mean alone: file-local helpers have names of their own, and a file that
# defines macros undefines them at its end. QUARNEL_UNITY=OFF builds file by file, which is what
# to use when looking for a name that a batch hides.
option(QUARNEL_UNITY "Compile the libraries in unity batches" ON)
set(QUARNEL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")

# quarnel_unity(<target>): compile a library target in unity batches.
function(quarnel_unity target)
  if(QUARNEL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                               UNITY_BUILD_BATCH_SIZE ${QUARNEL_UNITY_BATCH})
  endif()
endfunction()

# quarnel_object_library(<name> SOURCES ... [DEPS ...])
# One subsystem folder as an object library linked into quarnel50md. DEPS names the
# subsystems (and base) it may call, so that a call in the wrong direction fails to link.
function(quarnel_object_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_compile_definitions(${name} PRIVATE QUARNEL_BUILDING)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  quarnel_unity(${name})
endfunction()
