# Shared build rules: warnings, sanitizers, test registration.

set(CORVEX_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(CORVEX_ROOT ${CORVEX_ROOT} ABSOLUTE)
set(CORVEX_RIG ${CORVEX_ROOT}/tests/netns/rig)
# Leaks inside third-party libraries (caches kept until exit) that
# LeakSanitizer must not report; never our own code.
set(CORVEX_LSAN_SUPP ${CORVEX_ROOT}/scripts/lsan.supp)
set(CORVEX_TSAN_SUPP ${CORVEX_ROOT}/scripts/tsan.supp)
# One variable per build (a list would not survive test discovery's properties).
if(CORVEX_SANITIZE MATCHES thread)
  set(CORVEX_TEST_ENV "TSAN_OPTIONS=suppressions=${CORVEX_TSAN_SUPP}:halt_on_error=1:second_deadlock_stack=1")
else()
  set(CORVEX_TEST_ENV "LSAN_OPTIONS=suppressions=${CORVEX_LSAN_SUPP}")
endif()

# Fuzz builds instrument all code for libFuzzer's coverage (fuzz/CMakeLists.txt).
if(CORVEX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(CORVEX_SANITIZE)
  add_compile_options(-fsanitize=${CORVEX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${CORVEX_SANITIZE})
endif()

# Warnings for the system's own targets.
function(corvex_warnings target)
  # GCC's -Wshadow=local is clang's -Wshadow-uncaptured-local (fuzz builds use clang).
  target_compile_options(${target} PRIVATE -Wall -Wextra
    $<IF:$<OR:$<C_COMPILER_ID:Clang>,$<CXX_COMPILER_ID:Clang>>,-Wshadow-uncaptured-local,-Wshadow=local> -Wformat=2 -Wno-missing-field-initializers
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>
    # GCC 12 at -O3 reports overlapping copies inside std::string's own
    # inlined code (GCC bug 105329); the warning stays on for other compilers.
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
  if(CORVEX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${CORVEX_ROOT})
endfunction()

# corvex_library(name [C] SOURCES ... [LIBS ...])
function(corvex_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  corvex_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} PUBLIC ${A_PUBLIC_LIBS})
endfunction()

# corvex_gtest(name SOURCES ... [LIBS ...] [RIG [LINKS n] [NETWORK mode]] [CASES filter] [THREADS] [TIMEOUT s])
# RIG: every test case runs inside a private network of its own (tests/netns/rig):
# a computer namespace, a camera namespace and n veth links between them
# (default 1); NETWORK: the rig's network mode (links, default-route, none;
# tests/netns/README.md). The rig stops a case 5 s before its time-out, so that
# it can still tear its network down.
# CASES: only the cases this GoogleTest filter names are registered. A source
# whose cases need different network modes is built once per mode, each
# program registered with the cases of its mode only (a suite per mode), so
# that no case is registered where it would have to skip.
# THREADS: the program also runs under ThreadSanitizer (label "threads"; the
# target threaded_tests builds every such program).
if(NOT TARGET threaded_tests)
  add_custom_target(threaded_tests)
endif()
function(corvex_gtest name)
  cmake_parse_arguments(A "RIG;THREADS" "TIMEOUT;LINKS;NETWORK;CASES" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  if(NOT A_LINKS)
    set(A_LINKS 1)
  endif()
  if(NOT A_NETWORK)
    set(A_NETWORK links)
  endif()
  add_executable(${name} ${A_SOURCES})
  corvex_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # One label: gtest_discover_tests cannot hand a list to a test property.
  # ctest's -L and -LE take regular expressions, so "rig_threads" counts for
  # both "rig" and "threads".
  set(labels "")
  if(A_THREADS)
    add_dependencies(threaded_tests ${name})
    set(labels threads)
  endif()
  if(A_RIG AND A_THREADS)
    set(labels rig_threads)
  elseif(A_RIG)
    set(labels rig)
  endif()
  set(filter "")
  if(A_CASES)
    set(filter TEST_FILTER "${A_CASES}")
  endif()
  if(A_RIG)
    math(EXPR rig_timeout "${A_TIMEOUT} - 5")
    if(rig_timeout LESS 5)
      set(rig_timeout ${A_TIMEOUT})
    endif()
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${CORVEX_RIG};run;--links;${A_LINKS};--network;${A_NETWORK};--timeout;${rig_timeout};--")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter}
      PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${CORVEX_TEST_ENV}" LABELS "${labels}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${filter}
      PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${CORVEX_TEST_ENV}" LABELS "${labels}")
  endif()
endfunction()

# corvex_screen_test(NAME name COMMAND program [args...] [RIG] [TIMEOUT s] [ENV var=value...])
# A test in real SDL2 windows on a virtual X server of its own
# (scripts/on-xvfb, 1280x800x24: each server claims its display number by its
# own lock file, so tests started together never share one, nor one keymap
# file; nothing is registered without Xvfb). RIG: inside a private network of
# its own too (label rig; the rig stops it 5 s before its time-out). X, SDL
# and D-Bus keep process-long allocations behind stacks that end in their
# libraries, so leaks are not checked here: the headless tests check the
# code for leaks. The server keeps running when its last client goes
# (-noreset): a test's short connections of its own cannot reset it while a
# program it started is still connecting.
find_program(CORVEX_XVFB Xvfb)
if(CORVEX_XVFB)
  set(XVFB_RUN ${CMAKE_SOURCE_DIR}/scripts/on-xvfb)  # takes xvfb-run's -a and -s
endif()
function(corvex_screen_test)
  cmake_parse_arguments(A "RIG" "NAME;TIMEOUT" "COMMAND;ENV" ${ARGN})
  if(NOT XVFB_RUN)
    return()
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(command ${XVFB_RUN} -s "-screen 0 1280x800x24 -noreset" ${A_COMMAND})
  if(A_RIG)
    math(EXPR rig_timeout "${A_TIMEOUT} - 5")
    set(command ${CORVEX_RIG} run --timeout ${rig_timeout} -- ${command})
  endif()
  add_test(NAME ${A_NAME} COMMAND ${command})
  set(env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" ${A_ENV})
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${env}")
  if(A_RIG)
    set_tests_properties(${A_NAME} PROPERTIES LABELS rig)
  endif()
endfunction()

# corvex_fuzz_target(name SOURCES ... [LIBS ...]): a libFuzzer target (a file
# defining LLVMFuzzerTestOneInput) with its seed inputs in fuzz/corpus/<name>/.
# With CORVEX_FUZZ=ON (scripts/build fuzz: clang, ASan + UBSan) it is a
# libFuzzer program: build/fuzz/bin/<name> NEW_DIR fuzz/corpus/<name> runs it
# (libFuzzer adds the inputs it finds to the first folder: keep it out of git).
# Otherwise it is linked with fuzz/replay_main.cpp, which feeds it every seed
# file, and ctest runs that as the test fuzz_replay.<name> under the build's
# sanitizers. The target fuzz_targets builds them all.
if(NOT TARGET fuzz_targets)
  add_custom_target(fuzz_targets)
endif()
function(corvex_fuzz_target name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(CORVEX_FUZZ)
    add_executable(${name} ${A_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${A_SOURCES} ${CORVEX_ROOT}/fuzz/replay_main.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${CORVEX_ROOT}/fuzz/corpus/${name})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endif()
  corvex_warnings(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_dependencies(fuzz_targets ${name})
endfunction()
