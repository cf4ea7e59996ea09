# Compile settings shared by every target of the project.

add_library(halvorn_options INTERFACE)
target_compile_options(halvorn_options INTERFACE -Wall -Wextra -Wpedantic)
if(HALVORN_WERROR)
    target_compile_options(halvorn_options INTERFACE -Werror)
    # GCC 12's optimiser reports overlapping copies inside std::string's inlined code that
    # cannot happen (GCC bug 105329 and its kin, at -O3 only): there a warning, not an error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(halvorn_options INTERFACE -Wno-error=restrict)
    endif()
endif()
# The engine's single-precision chains are exact to the last bit: no fused multiply-add,
# no fast-math, no target-specific code generation.
target_compile_options(halvorn_options INTERFACE -ffp-contract=off -fno-fast-math)
if(HALVORN_FUZZ)
    target_compile_options(halvorn_options INTERFACE
        -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer -gline-tables-only)
    target_link_options(halvorn_options INTERFACE -fsanitize=address,undefined)
elseif(HALVORN_SANITIZE)
    target_compile_options(halvorn_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(halvorn_options INTERFACE -fsanitize=address,undefined)
endif()

# halvorn_library(NAME SOURCES... [PUBLIC_LINKS ...] [PRIVATE_LINKS ...])
function(halvorn_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LINKS;PRIVATE_LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC halvorn_options ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# Test programs that load Qt's image plug-ins (every program that decodes a JPEG or TIFF, or
# asks Qt which format some bytes are in): in a sanitizer build the leak checker's scan of the
# threads' dynamic TLS at exit can crash in them once the plug-ins are unloaded, which ends a
# run with a failure by chance (about one run in five on two cores). They are run without the
# leak check (set as a test property, so that any ctest run gets it); their memory errors are
# still found, and the same code's leaks are checked by the programs that load no plug-in.
set(HALVORN_IMAGE_PLUGIN_TEST_ENVIRONMENT "LSAN_OPTIONS=detect_leaks=0")

# halvorn_test(NAME SOURCES... LINKS ... [IMAGE_PLUGINS]): one GoogleTest program, its cases
# discovered by ctest. IMAGE_PLUGINS: the program loads Qt's image plug-ins (see above).
function(halvorn_test name)
    cmake_parse_arguments(ARG "IMAGE_PLUGINS" "" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE halvorn_options GTest::gtest GTest::gtest_main ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        HALVORN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        HALVORN_STAGE_DIR="${HALVORN_STAGE_DIR}")
    # The tests run (and are listed) through `cmake -E env`, which sets their environment; a
    # list-valued ENVIRONMENT property would not survive the hand-over to the discovery.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}")
    if(ARG_IMAGE_PLUGINS)
        gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
            PROPERTIES ENVIRONMENT "${HALVORN_IMAGE_PLUGIN_TEST_ENVIRONMENT}")
    else()
        gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
    endif()
endfunction()

# halvorn_qt_test(NAME SOURCES... LINKS ... [ENVIRONMENT ...] [IMAGE_PLUGINS]): one Qt Test
# program run by ctest on the offscreen platform (a 1920 x 1080 screen at 96 dpi).
function(halvorn_qt_test name)
    cmake_parse_arguments(ARG "IMAGE_PLUGINS" "TIMEOUT" "SOURCES;LINKS;ENVIRONMENT" ${ARGN})
    if(ARG_IMAGE_PLUGINS)
        list(APPEND ARG_ENVIRONMENT ${HALVORN_IMAGE_PLUGIN_TEST_ENVIRONMENT})
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE halvorn_options Qt6::Test ${ARG_LINKS})
    set_target_properties(${name} PROPERTIES AUTOMOC ON
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_compile_definitions(${name} PRIVATE
        HALVORN_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        HALVORN_STAGE_DIR="${HALVORN_STAGE_DIR}")
    set(screen ${CMAKE_BINARY_DIR}/tests/offscreen-screen.json)
    if(NOT EXISTS ${screen})
        file(WRITE ${screen} [=[{"screens":[{"name":"s","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}]=])
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${screen};${ARG_ENVIRONMENT}")
endfunction()
