# The distribution's hardening flags, as dpkg-buildflags gives them with every hardening
# feature on (fortified functions, stack protector, read-only relocations, immediate binding;
# position-independent executables are the compiler's default on Debian). On by default for
# Release builds, which the package is made from. The optimisation, debug and file-prefix flags
# of dpkg-buildflags are left out: the build type gives the first two, and the last is meant for
# a package's own source tree.

set(halvorn_hardening_default OFF)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT HALVORN_SANITIZE AND NOT HALVORN_FUZZ)
    set(halvorn_hardening_default ON)
endif()
option(HALVORN_HARDENING "Build with the hardening flags of dpkg-buildflags (Release: ON)"
    ${halvorn_hardening_default})

if(HALVORN_HARDENING)
    find_program(HALVORN_DPKG_BUILDFLAGS dpkg-buildflags)
    if(NOT HALVORN_DPKG_BUILDFLAGS)
        message(FATAL_ERROR "HALVORN_HARDENING needs dpkg-buildflags (Debian package dpkg-dev); "
            "configure with -DHALVORN_HARDENING=OFF to build without the hardening flags")
    endif()
    set(halvorn_hardening_compile)
    set(halvorn_hardening_link)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${HALVORN_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-O|^-g|^-ffile-prefix-map=|^-fdebug-prefix-map=")
        if(kind STREQUAL "LDFLAGS")
            list(APPEND halvorn_hardening_link ${flags})
        else()
            list(APPEND halvorn_hardening_compile ${flags})
        endif()
    endforeach()
    message(STATUS "Hardening flags: ${halvorn_hardening_compile} ${halvorn_hardening_link}")
    target_compile_options(halvorn_options INTERFACE ${halvorn_hardening_compile})
    target_link_options(halvorn_options INTERFACE ${halvorn_hardening_link})
endif()
