# Installs the build BUILD_DIR into WORK_DIR/prefix, compiles CLIENT_SOURCE with CXX against
# the installed headers only and links it with the installed libraries (no run-time path but the
# installed lib folder), then runs MODEL_FILE to write its files and the client on them. Any
# step that fails fails the test.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/files)
set(prefix ${WORK_DIR}/prefix)

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed: ${status}")
  endif()
endfunction()

run_step("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
if(EXISTS ${prefix}/include/quarnel/store OR EXISTS ${prefix}/include/quarnel/kernel)
  message(FATAL_ERROR "kernel headers were installed")
endif()
separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
run_step("compile" ${CXX} ${flags} -I${prefix}/include/quarnel ${CLIENT_SOURCE}
         -L${prefix}/lib -lquarnel50md -lqBase50md -Wl,-rpath,${prefix}/lib
         -o ${WORK_DIR}/session_client)
run_step("model_file" ${MODEL_FILE} ${WORK_DIR}/files)
run_step("session_client" ${WORK_DIR}/session_client ${WORK_DIR}/files)
