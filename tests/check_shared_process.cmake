# cmake -DFILES=<a;b;...> -P check_shared_process.cmake
# The files of a shared test executable must leave the process as they found it before any test
# runs: none installs a global test environment or brings its own main.
set(bad)
foreach(file ${FILES})
  if(NOT EXISTS ${file})
    continue()
  endif()
  file(STRINGS ${file} hits REGEX "AddGlobalTestEnvironment|^int main\\(")
  if(hits)
    list(APPEND bad ${file})
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n  " bad "${bad}")
  message(FATAL_ERROR "These files change every test of their shared executable; configure again "
                      "so that each gets an executable of its own:\n  ${bad}")
endif()
