# Helpers that give every target of the project the same warnings, test labels and layout.

function(kovali_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(KOVALI_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    if(KOVALI_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
endfunction()

# kovali_reject_unknown(function prefix): stops the configure when a call of the helper passed
# words it does not know, so that a mistyped option cannot drop out of a test's meaning unseen.
macro(kovali_reject_unknown function prefix)
    if(${prefix}_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${function}(${ARGV2}): unknown arguments: ${${prefix}_UNPARSED_ARGUMENTS}")
    endif()
endmacro()

# kovali_library(name SOURCES ... PUBLIC_LIBS ... PRIVATE_LIBS ...)
# A library whose public headers live under include/ of its folder.
function(kovali_library name)
    cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    kovali_reject_unknown(kovali_library L ${name})
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS})
    kovali_warnings(${name})
endfunction()

# GUI tests and end-to-end runs each run on a virtual display of their own
# (testing/own_display.sh), so they run side by side: no window, pointer or focus is shared.
# Mesa's software rasteriser gets a bounded number of threads in each, and CTest counts those
# threads as a run's processors, so `ctest -j N` keeps N cores busy without the runs starving
# one another. A GoogleTest case on a display mostly starts up and draws a few frames, which
# keeps about one core busy (on the processor and waiting for it, measured under load), so it
# counts as one.
set(KOVALI_GUI_TEST_THREADS 2 CACHE STRING
    "Software rasteriser threads (LP_NUM_THREADS) of each GUI test; a GUI run counts them as its processors")
set(KOVALI_OWN_DISPLAY ${CMAKE_SOURCE_DIR}/testing/own_display.sh)
set(KOVALI_RUN_THREADS 4 CACHE STRING
    "Rasteriser threads (and CTest processors) of each end-to-end run that must draw in time")
# kovali_gui_test_properties(out): the test properties of a GUI run beside others.
function(kovali_gui_test_properties out)
    set(${out} PROCESSORS ${KOVALI_GUI_TEST_THREADS}
        ENVIRONMENT LP_NUM_THREADS=${KOVALI_GUI_TEST_THREADS} PARENT_SCOPE)
endfunction()

# The headers that nearly every test program includes, GoogleTest and the standard library alone
# making up most of a test file's preprocessed lines: a test program of several files compiles
# them once into a precompiled header of its own (built with that program's flags, so no file
# gets a header made under other options) that its files load in place of parsing them again.
# A program of one or two files would spend more on the header than its files save.
set(KOVALI_TEST_PCH_MIN_SOURCES 3)
set(KOVALI_TEST_PCH_HEADERS
    <gtest/gtest.h>
    <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdlib> <deque> <expected>
    <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set> <span>
    <sstream> <string> <string_view> <thread> <unordered_map> <variant> <vector>)
# Most of a test file's compile time goes to optimising the test bodies and GoogleTest's
# templates; the libraries under test keep the build's -O2, the test files themselves get -Og.
set(KOVALI_TEST_OPTIMISE $<$<CONFIG:RelWithDebInfo>:-Og>)

# kovali_test(name LABEL module SOURCES ... LIBS ... [GUI] [PRELOAD library])
# One GoogleTest program; each of its tests registers with CTest under the module's label.
# With GUI, each test also carries the label gui and runs on a display of its own. PRELOAD
# loads the library into each test's process ahead of all others (LD_PRELOAD).
function(kovali_test name)
    if(KOVALI_PURE_ONLY)
        return()
    endif()
    cmake_parse_arguments(T "GUI" "LABEL;PRELOAD" "SOURCES;LIBS" ${ARGN})
    kovali_reject_unknown(kovali_test T ${name})
    if(NOT T_LABEL)
        message(FATAL_ERROR "kovali_test(${name}) needs a LABEL named after its module folder")
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} kovali_testing GTest::gtest_main GTest::gmock)
    kovali_warnings(${name})
    target_compile_options(${name} PRIVATE ${KOVALI_TEST_OPTIMISE})
    set(compiled ${T_SOURCES})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    list(LENGTH compiled source_count)
    if(source_count GREATER_EQUAL KOVALI_TEST_PCH_MIN_SOURCES)
        target_precompile_headers(${name} PRIVATE ${KOVALI_TEST_PCH_HEADERS})
    endif()
    # The properties of discovered tests pass through generated scripts, each of which takes
    # one level of escaping off a list separator; escaped like this, both labels arrive.
    set(labels ${T_LABEL})
    set(gui_properties)
    if(T_GUI)
        string(APPEND labels "\\\\\\\\\\\\\\\;gui")
        # The launcher CTest puts before each discovered test's command line.
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${KOVALI_OWN_DISPLAY})
        set(gui_properties ENVIRONMENT LP_NUM_THREADS=${KOVALI_GUI_TEST_THREADS})
    endif()
    if(T_PRELOAD)
        list(APPEND gui_properties ENVIRONMENT_MODIFICATION LD_PRELOAD=set:${T_PRELOAD})
    endif()
    gtest_discover_tests(${name}
        PROPERTIES LABELS "${labels}" TIMEOUT 300 ${gui_properties}
        DISCOVERY_TIMEOUT 60
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# A fresh build tree has no timings of its own for CTest to order the tests by (it keeps them in
# Testing/Temporary once a run has ended), and with none a long run may start last and leave the
# step waiting on it alone. testing/run_costs.txt (or the table KOVALI_RUN_COSTS names) gives the
# longer runs their COST, read here: KOVALI_RUN_COST_<name> for each row, and the rows no test
# used refused once every test exists.
if(NOT DEFINED KOVALI_RUN_COSTS)
    set(KOVALI_RUN_COSTS ${CMAKE_CURRENT_LIST_DIR}/../testing/run_costs.txt)
endif()
file(STRINGS ${KOVALI_RUN_COSTS} kovali_run_cost_rows REGEX "^[^#]")
set(kovali_run_cost_names)
foreach(row IN LISTS kovali_run_cost_rows)
    if(NOT row MATCHES "^([A-Za-z0-9_]+) ([0-9]+)$")
        message(FATAL_ERROR "${KOVALI_RUN_COSTS}: '${row}' is not a test name and a cost")
    endif()
    set(KOVALI_RUN_COST_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
    list(APPEND kovali_run_cost_names ${CMAKE_MATCH_1})
endforeach()
function(kovali_check_run_costs)
    get_property(costed GLOBAL PROPERTY KOVALI_COSTED_RUNS)
    set(unused ${kovali_run_cost_names})
    if(costed)
        list(REMOVE_ITEM unused ${costed})
    endif()
    if(unused)
        message(FATAL_ERROR "${KOVALI_RUN_COSTS} names runs that do not exist: ${unused}")
    endif()
endfunction()
# The libraries-only trees define no runs.
if(NOT KOVALI_PURE_ONLY)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kovali_check_run_costs)
endif()

# kovali_script_test(name LABEL module COMMAND ... [GUI [TIMED | ALONE]]): a test that runs a
# program or script. With GUI it also carries the label gui and runs on a display of its own,
# beside other GUI tests with the same bounded rasteriser. TIMED is for a run whose checks must
# catch what the game draws within a few seconds of the devserver's clock: it runs beside others
# with KOVALI_RUN_THREADS rasteriser threads, counted as its processors. ALONE is for a run whose
# checks hold only at a frame rate that a shared machine does not give: it runs after the others,
# its rasteriser free to use every core.
function(kovali_script_test name)
    if(KOVALI_PURE_ONLY)
        return()
    endif()
    cmake_parse_arguments(T "GUI;TIMED;ALONE" "LABEL" "COMMAND" ${ARGN})
    kovali_reject_unknown(kovali_script_test T ${name})
    set(command ${T_COMMAND})
    set(labels ${T_LABEL})
    set(gui_properties)
    if(T_GUI)
        set(command ${KOVALI_OWN_DISPLAY} ${T_COMMAND})
        list(APPEND labels gui)
        if(T_ALONE)
            set(gui_properties RUN_SERIAL TRUE ENVIRONMENT_MODIFICATION LP_NUM_THREADS=unset:)
        elseif(T_TIMED)
            # CTest starts the costliest tests first and fills the processors left with smaller
            # ones, so a run that claims more processors than the others would find enough of
            # them free only at the end: the high cost starts it first.
            set(gui_properties PROCESSORS ${KOVALI_RUN_THREADS}
                ENVIRONMENT LP_NUM_THREADS=${KOVALI_RUN_THREADS} COST 100000)
        else()
            kovali_gui_test_properties(gui_properties)
        endif()
    endif()
    add_test(NAME ${name} COMMAND ${command} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 300 ${gui_properties})
    if(DEFINED KOVALI_RUN_COST_${name})
        # A timed run stays ahead of the others, the costliest of them first.
        set(cost ${KOVALI_RUN_COST_${name}})
        if(T_TIMED)
            math(EXPR cost "100000 + ${cost}")
        endif()
        set_tests_properties(${name} PROPERTIES COST ${cost})
        set_property(GLOBAL APPEND PROPERTY KOVALI_COSTED_RUNS ${name})
    endif()
endfunction()

# kovali_fuzz(name SOURCES ... LIBS ... [SEEDS dir])
# A fuzz target: a file defining LLVMFuzzerTestOneInput, linked with our mutation driver. It is
# built only in the sanitizer tree (KOVALI_SANITIZE) into fuzzers/, with its seed folder named in
# fuzzers/NAME.seeds; scripts/test runs each for a fixed number of inputs.
# Every configure lists the fuzz targets anew, so a renamed or removed target leaves no seed list
# behind for scripts/test to run.
if(KOVALI_SANITIZE)
    file(GLOB kovali_old_seed_lists ${CMAKE_BINARY_DIR}/fuzzers/*.seeds)
    if(kovali_old_seed_lists)
        file(REMOVE ${kovali_old_seed_lists})
    endif()
endif()

function(kovali_fuzz name)
    if(NOT KOVALI_SANITIZE)
        return()
    endif()
    cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
    kovali_reject_unknown(kovali_fuzz F ${name})
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} kovali_fuzz_driver kovali_testing)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
    kovali_warnings(${name})
    file(WRITE ${CMAKE_BINARY_DIR}/fuzzers/${name}.seeds "${F_SEEDS}")
endfunction()

# kovali_bench(name SOURCES ... LIBS ...): a Google Benchmark program, built, never run by tests.
function(kovali_bench name)
    if(KOVALI_PURE_ONLY)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    kovali_reject_unknown(kovali_bench B ${name})
    add_executable(${name} ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
    kovali_warnings(${name})
endfunction()
