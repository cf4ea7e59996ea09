# Installation into any prefix and the Debian package.
#
# PREFIX/bin/                 halvorn, halvorn-cli
# PREFIX/share/halvorn/       the application folder: languages.xml, the language libraries,
#                             the material and machine libraries, MATERIAL/, the model,
#                             the third-party notices, the guide (help/LANGUAGE/)
# PREFIX/LIBDIR/halvorn/      the background-removal runtime library (loaded on demand;
#                             LIBDIR is lib/x86_64-linux-gnu for the Debian package)
# PREFIX/share/...            desktop file, metainfo, MIME types, icons, man pages, completion

include(GNUInstallDirs)

set(HALVORN_DESKTOP_ID org.halvorn.Halvorn)
set(HALVORN_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)
set(HALVORN_ICON_SOURCE ${PROJECT_SOURCE_DIR}/resources/icons/halvorn.svg CACHE FILEPATH
    "The program icon (scalable) from which the icon theme's sizes are rendered")
set(HALVORN_ICON_SIZES 16 22 24 32 48 64 128 256 512)

foreach(program IN ITEMS halvorn halvorn-cli)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()

install(DIRECTORY ${HALVORN_STAGE_DIR}/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/halvorn
    FILES_MATCHING
        PATTERN "languages.xml"
        PATTERN "*.lng"
        PATTERN "*.mtl"
        PATTERN "*.mch"
        PATTERN "*.BMP"
        PATTERN "*.bmp"
        PATTERN "*.html"
        PATTERN "UserData" EXCLUDE
        PATTERN "TEMP" EXCLUDE)
# The background-removal model, runtime and notices are installed with their staging
# (HalvornBackgroundRemoval.cmake).
install(FILES ${HALVORN_DESKTOP_DIR}/halvorn.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME halvorn)

# Desktop integration. The metainfo's release is the project's version.
set(HALVORN_VERSION ${PROJECT_VERSION})
configure_file(${HALVORN_DESKTOP_DIR}/${HALVORN_DESKTOP_ID}.metainfo.xml
    ${CMAKE_BINARY_DIR}/desktop/${HALVORN_DESKTOP_ID}.metainfo.xml @ONLY)
install(FILES ${HALVORN_DESKTOP_DIR}/${HALVORN_DESKTOP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${HALVORN_DESKTOP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${HALVORN_DESKTOP_DIR}/halvorn-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME halvorn.xml)
install(FILES ${HALVORN_DESKTOP_DIR}/halvorn-cli.bash-completion
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME halvorn-cli)

if(EXISTS ${HALVORN_ICON_SOURCE} AND TARGET halvorn_icon_render)
    set(icon_stamp ${CMAKE_BINARY_DIR}/icons/rendered.stamp)
    add_custom_command(OUTPUT ${icon_stamp}
        COMMAND halvorn_icon_render ${HALVORN_ICON_SOURCE} ${CMAKE_BINARY_DIR}/icons/hicolor
                ${HALVORN_DESKTOP_ID} ${HALVORN_ICON_SIZES}
        COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
        DEPENDS halvorn_icon_render ${HALVORN_ICON_SOURCE}
        COMMENT "Rendering the program icon"
        VERBATIM)
    add_custom_target(halvorn_icons ALL DEPENDS ${icon_stamp})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons FILES_MATCHING PATTERN "*.png")
    install(FILES ${HALVORN_ICON_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${HALVORN_DESKTOP_ID}.svg)
endif()

# Manual pages, compressed as Debian wants them.
foreach(page IN ITEMS halvorn.1 halvorn-cli.1)
    set(source ${HALVORN_DESKTOP_DIR}/${page})
    if(EXISTS ${source})
        set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
        add_custom_command(OUTPUT ${compressed}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
            COMMAND sh -c "gzip -9 -n -c '${source}' > '${compressed}'"
            DEPENDS ${source} VERBATIM)
        list(APPEND man_pages ${compressed})
    endif()
endforeach()
if(man_pages)
    add_custom_target(halvorn_man_pages ALL DEPENDS ${man_pages})
    install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Documentation: copyright (with the third-party notices) and the changelog.
set(changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
    COMMAND sh -c "gzip -9 -n -c '${HALVORN_DESKTOP_DIR}/changelog' > '${changelog}'"
    DEPENDS ${HALVORN_DESKTOP_DIR}/changelog VERBATIM)
add_custom_target(halvorn_changelog ALL DEPENDS ${changelog})
# The copyright file names the background-removal files by their paths in the package.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
string(REGEX REPLACE "^/" "" halvorn_package_prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
file(READ ${HALVORN_DESKTOP_DIR}/copyright halvorn_copyright)
if(HALVORN_BACKGROUND_REMOVAL)
    set(HALVORN_COPYRIGHT_MODEL ${halvorn_package_prefix}/${CMAKE_INSTALL_DATADIR}/halvorn/u2net.onnx)
    set(HALVORN_COPYRIGHT_RUNTIME
        ${halvorn_package_prefix}/${CMAKE_INSTALL_LIBDIR}/halvorn/libonnxruntime.so.1)
    configure_file(${HALVORN_DESKTOP_DIR}/copyright-background-removal.in
        ${CMAKE_BINARY_DIR}/doc/copyright-background-removal @ONLY)
    file(READ ${CMAKE_BINARY_DIR}/doc/copyright-background-removal halvorn_copyright_more)
    string(APPEND halvorn_copyright "${halvorn_copyright_more}")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/doc/copyright CONTENT "${halvorn_copyright}" @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/halvorn)

# The Debian package: cpack -G DEB in the build folder (or scripts/package).
set(CPACK_PACKAGE_NAME halvorn)
set(CPACK_PACKAGE_VENDOR "The Halvorn developers")
set(CPACK_PACKAGE_CONTACT "The Halvorn developers <developers@halvorn.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn photographs into bitmaps ready for laser engraving")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Halvorn prepares photographs for laser engraving: open a photo, choose the
laser machine and the material, tune tone, edge enhancement, an
error-diffusion screen and a threshold while the previews follow, and see a
simulation of the engraving on the material. It saves the 1-bit engraved
bitmap, a one-page report, sessions and parameter files.

The package holds the desktop program halvorn and the command-line engraver
halvorn-cli.")
if(NOT HALVORN_BACKGROUND_REMOVAL)
    string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "

This build leaves out background removal (the command Remove Simple
Background): it carries neither the neural-network runtime nor the model it
needs.")
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://halvorn.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the programs load without linking it: the report's font, Qt's image plug-ins (TIFF,
# WebP) and libheif (HEIC, AVIF; with its decoders on Debian 12). The libraries they link
# (libqt6svg6 among them) come from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-image-formats-plugins, libheif1 (>= 1.15)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
# The background-removal runtime is private to the program and loaded on demand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_FULL_LIBDIR}/halvorn)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A package with background removal needs its runtime and model, which the build fetches: a
# build without network refuses to make one rather than leave the feature out silently.
if(HALVORN_BACKGROUND_REMOVAL)
    set(HALVORN_PACKAGE_NEEDS ${HALVORN_STAGE_DIR}/libonnxruntime.so.1 ${HALVORN_STAGE_DIR}/u2net.onnx)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/CheckPackageFiles.cmake.in
        ${CMAKE_BINARY_DIR}/CheckPackageFiles.cmake @ONLY)
    set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/CheckPackageFiles.cmake)
endif()
include(CPack)
