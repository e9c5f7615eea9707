# Unit tests sit beside the code they test as *_test.cc and form one
# binary; the black-box tests of the built program live in tests/.
# Debian's libgtest is built for libstdc++ and glibc: the builds on another
# standard library or C library build GoogleTest from its source (Debian's
# googletest package) with their own compiler, without our warning flags.
set(TABRAKE_GTEST_SOURCE "" CACHE PATH
  "GoogleTest's source folder, to build it with this toolchain")
if(TABRAKE_GTEST_SOURCE)
  get_directory_property(tabrake_compile_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
  set(BUILD_GMOCK OFF CACHE BOOL "")
  set(INSTALL_GTEST OFF CACHE BOOL "")
  add_subdirectory(${TABRAKE_GTEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS "${tabrake_compile_options}")
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Optional data beside the checkout (see README): the tests that read it
# skip without it, and say so in their output; said here too, where the
# test command shows it.
foreach(data jsontestsuite realworld realworld-lock)
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/../shared/${data})
    message(STATUS "../shared/${data} is absent: the tests that read it "
                   "will be skipped")
  endif()
endforeach()

file(GLOB TABRAKE_UNIT_TESTS CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/base/*_test.cc
  ${PROJECT_SOURCE_DIR}/json/*_test.cc
  ${PROJECT_SOURCE_DIR}/composer/*_test.cc
  ${PROJECT_SOURCE_DIR}/command_line/*_test.cc
  ${PROJECT_SOURCE_DIR}/plain/*_test.cc
  ${PROJECT_SOURCE_DIR}/program/*_test.cc)
# Built on its own below, linked as the executable is.
list(FILTER TABRAKE_UNIT_TESTS EXCLUDE REGEX "exception_allocation_test")
add_executable(tabrake_tests ${TABRAKE_UNIT_TESTS} tests/test_util.cc
  tests/render_value.cc)
target_link_libraries(tabrake_tests PRIVATE tabrake_program GTest::gtest_main)
target_compile_definitions(tabrake_tests PRIVATE
  TABRAKE_JSONTESTSUITE_DIR="${PROJECT_SOURCE_DIR}/../shared/jsontestsuite/test_parsing")
gtest_discover_tests(tabrake_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

# The static executable's own allocation of thrown exceptions, linked
# statically with it as in the executable.
if(TABRAKE_EXCEPTION_ALLOCATION)
  add_executable(exception_allocation_test
    program/exception_allocation_test.cc program/exception_allocation.cc)
  target_link_libraries(exception_allocation_test PRIVATE GTest::gtest_main)
  target_link_options(exception_allocation_test PRIVATE -static)
  gtest_discover_tests(exception_allocation_test DISCOVERY_TIMEOUT 60)
endif()

file(GLOB TABRAKE_CLI_TESTS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*_test.cc)
add_executable(tabrake_cli_tests ${TABRAKE_CLI_TESTS} tests/test_util.cc)
# GCC 12 warns, under the sanitizers' optimisation, that libstdc++'s own
# <regex> may read a std::function before it is set: a false alarm inside
# the library, which -Werror would make a failed build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(tests/readme_claims_test.cc PROPERTIES
    COMPILE_OPTIONS -Wno-maybe-uninitialized)
endif()
target_link_libraries(tabrake_cli_tests PRIVATE tabrake_command_line GTest::gtest_main)
target_include_directories(tabrake_cli_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(tabrake_cli_tests PRIVATE
  TABRAKE_BINARY="$<TARGET_FILE:tabrake>"
  TABRAKE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(tabrake_cli_tests tabrake)
if(TABRAKE_OWN_ALLOCATION)
  target_compile_definitions(tabrake_cli_tests PRIVATE TABRAKE_OWN_ALLOCATION=1)
endif()
gtest_discover_tests(tabrake_cli_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
target_sources(tabrake_cli_tests PRIVATE tests/run_process.cc)

# The real-shell tests drive bash, zsh and fish through a pseudo-terminal;
# the package test builds the Debian package of this build tree with cpack.
target_sources(tabrake_cli_tests PRIVATE tests/pty_session.cc tests/shell_session.cc)
target_compile_definitions(tabrake_cli_tests PRIVATE
  TABRAKE_BUILD_DIR="${PROJECT_BINARY_DIR}"
  TABRAKE_CPACK="${CMAKE_CPACK_COMMAND}")
# The zsh and fish tables run in one Composer project; their install tests
# install this build tree under a temporary DESTDIR.
target_sources(tabrake_cli_tests PRIVATE tests/composer_project.cc)
target_compile_definitions(tabrake_cli_tests PRIVATE
  TABRAKE_CMAKE="${CMAKE_COMMAND}")

# Install and uninstall from source. The install notes its files and
# folders in the build directory, which the tests that install share.
add_test(NAME SourceUninstallRemovesWhatItCreated
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/uninstall_test.sh ${CMAKE_COMMAND}
    ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(SourceUninstallRemovesWhatItCreated PROPERTIES RUN_SERIAL TRUE)
add_test(NAME SourceInstallSaysEachShellsLine
  COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_messages_test.sh
    ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR})
set_tests_properties(SourceInstallSaysEachShellsLine PROPERTIES RUN_SERIAL TRUE)

# The differential test of the decoder: a second decoder in Python decodes
# thousands of generated texts, and decode_batch decodes the same texts with
# decode_manifest in one process; the two outputs must agree byte for byte.
find_package(Python3 COMPONENTS Interpreter)
add_executable(decode_batch tests/decode_batch.cc tests/render_value.cc)
target_link_libraries(decode_batch PRIVATE tabrake_composer)
if(Python3_Interpreter_FOUND)
  # The compiled-in command table against the machine's Composer: a
  # Composer with other commands or options needs the table generated
  # again. It depends on the machine, not on the code, so it is labelled
  # optional: the presets' test runs leave it out, and .ci/run runs it on
  # its own (skipped, and said so, without Composer).
  add_test(NAME ComposerCommandsTableIsCurrent
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/gen_composer_commands.py
      --check ${PROJECT_SOURCE_DIR}/command_line/composer_commands.inc)
  set_tests_properties(ComposerCommandsTableIsCurrent PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS optional)
  add_test(NAME DecodeManifestDifferential
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/reference_decoder.py
      --batch $<TARGET_FILE:decode_batch> --seed 1 --seeds 2 --count 2500)
  set_tests_properties(DecodeManifestDifferential PROPERTIES TIMEOUT 120)

  # The built program on real manifests against the same reference; the
  # corpus is optional data beside the repository (skipped when absent).
  add_test(NAME RealWorldCorpus
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/realworld_test.py
      --tabrake $<TARGET_FILE:tabrake>
      --corpus ${PROJECT_SOURCE_DIR}/../shared/realworld)
  set_tests_properties(RealWorldCorpus PROPERTIES TIMEOUT 900
                       SKIP_RETURN_CODE 77)

  # The order the link follows against the executable it made: a stale
  # order only costs speed, so nothing else would notice it. Skipped
  # without valgrind; on failure it prints the command that remakes it.
  if(TABRAKE_LINK_ORDER_FILE)
    add_test(NAME LinkOrderIsCurrent
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/link_order.py
        --check $<TARGET_FILE:tabrake>)
    set_tests_properties(LinkOrderIsCurrent PROPERTIES TIMEOUT 300
                         SKIP_RETURN_CODE 77)
  endif()

  # The names index against the machine's Composer and a repository the
  # test serves on 127.0.0.1 (skipped without Composer).
  add_test(NAME NamesIndexRefresh
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/names_index_test.py
      --tabrake $<TARGET_FILE:tabrake>)
  set_tests_properties(NamesIndexRefresh PROPERTIES TIMEOUT 900
                       SKIP_RETURN_CODE 77)

  # The built program's names on real projects with their locks against
  # what Composer's own completion offered there (composer-own.json in the
  # optional lock corpus, and tests/data/composer-own-points.json for the
  # other completion points, in each shell's output; skipped when the
  # corpus is absent).
  add_test(NAME ComposerOwnNames
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/composer_own_test.py
      --tabrake $<TARGET_FILE:tabrake>
      --corpus ${PROJECT_SOURCE_DIR}/../shared/realworld-lock)
  set_tests_properties(ComposerOwnNames PROPERTIES TIMEOUT 900
                       SKIP_RETURN_CODE 77)
else()
  message(STATUS "no python3: the Python tests (among them the names "
                 "index's, NamesIndexRefresh) are not registered")
endif()
