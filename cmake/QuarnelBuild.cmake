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
endif()

# quarnel_object_library(<name> SOURCES ... [DEPS ...])
# One subsystem folder as an object library linked into quarnel50md. DEPS names the
# subsystems (and base) it may call, so that a call in the wrong direction fails to link.
function(quarnel_object_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_compile_definitions(${name} PRIVATE QUARNEL_BUILDING)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()
