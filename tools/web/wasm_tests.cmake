# The engine's headless suites compiled to WebAssembly and run under Node, so a difference
# between the desktop's compiler and emscripten's shows as a failing case. The suites'
# own CMakeLists are used as they are; siegeline_test here makes a Node program of each.
find_program(SIEGELINE_NODE node REQUIRED)
enable_testing()
add_custom_target(web-tests)

# Cases about the host's file system itself, which Node's file layer under emscripten does not
# reproduce: a file size limit (setrlimit) that stops a write, a FIFO in place of a save, the
# umask and permission bits of a replaced file. The browser's store has none of these either.
set(SIEGELINE_WASM_HOST_ONLY "StorageTest.AFailedWriteKeepsThePreviousSave:StorageTest.AnythingButARegularFileIsRefusedAndLeftAlone:StorageTest.AReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask")

function(siegeline_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS} ${PROJECT_SOURCE_DIR}/tools/web/no_mount.c)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One file to load (Node's own fetch cannot read a .wasm beside the script in this emscripten);
  # NODERAWFS lets the suites use the machine's temporary folder as on the desktop.
  target_link_options(${name} PRIVATE -sSINGLE_FILE=1 -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
    -sEXIT_RUNTIME=1)
  set_target_properties(${name} PROPERTIES SUFFIX .js)
  add_test(NAME wasm_${name} COMMAND ${SIEGELINE_NODE} ${CMAKE_CURRENT_BINARY_DIR}/${name}.js
    --gtest_filter=-${SIEGELINE_WASM_HOST_ONLY})
  set_tests_properties(wasm_${name} PROPERTIES ENVIRONMENT "SIEGELINE_CONTENT=${PROJECT_SOURCE_DIR}/content")
  add_dependencies(web-tests ${name})
endfunction()

foreach(_suite core scene physics save)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/platform/${_suite} ${CMAKE_BINARY_DIR}/wasm-tests/${_suite})
endforeach()

# The headless match runner for Node, so its state hashes can be set beside the desktop's
# (tools/determinism.sh --wasm): the machine's files through NODERAWFS, as the desktop reads
# them, and the content from $SIEGELINE_CONTENT or the source tree. The renderer is linked
# in but never called headless; WebGL2's library only resolves its GL calls.
target_link_options(siegeline-sim PRIVATE -sSINGLE_FILE=1 -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node
  -sEXIT_RUNTIME=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
set_target_properties(siegeline-sim PROPERTIES SUFFIX .js)
add_dependencies(web-tests siegeline-sim)
