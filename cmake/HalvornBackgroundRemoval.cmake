# Background removal needs two third-party files beside the programs: the neural-network
# runtime (libonnxruntime.so.1) and the segmentation model (u2net.onnx). scripts/fetch-model.sh
# downloads and checks them once into a cache folder outside the build trees; every build then
# copies them into the staging folder. Without network the build still succeeds (with a
# warning): the program works without them, and the tests that need them fail and say why.

# Whether the build has the feature, for the code: the command and the option are offered only
# then (session/core/build_features.h).
include(GNUInstallDirs)
target_compile_definitions(halvorn_session_core PUBLIC
    HALVORN_BACKGROUND_REMOVAL_BUILT=$<BOOL:${HALVORN_BACKGROUND_REMOVAL}>)
target_compile_definitions(halvorn_session_core PRIVATE
    HALVORN_PRIVATE_LIBRARY_FOLDER="${CMAKE_INSTALL_LIBDIR}/halvorn/")
if(NOT HALVORN_BACKGROUND_REMOVAL)
    return()
endif()

set(HALVORN_MODEL_CACHE "${PROJECT_SOURCE_DIR}/.cache/background-removal" CACHE PATH
    "Folder the background-removal runtime and model are downloaded into")
set(HALVORN_BACKGROUND_RUNTIME ${HALVORN_STAGE_DIR}/libonnxruntime.so.1)
set(HALVORN_BACKGROUND_MODEL ${HALVORN_STAGE_DIR}/u2net.onnx)
set(HALVORN_THIRD_PARTY_NOTICES ${HALVORN_STAGE_DIR}/THIRD-PARTY-NOTICES.txt)

add_custom_target(halvorn_background_removal_files ALL
    COMMAND ${CMAKE_COMMAND}
        -DFETCH_SCRIPT=${PROJECT_SOURCE_DIR}/scripts/fetch-model.sh
        -DCACHE_DIR=${HALVORN_MODEL_CACHE}
        -DRUNTIME=${HALVORN_BACKGROUND_RUNTIME}
        -DMODEL=${HALVORN_BACKGROUND_MODEL}
        -P ${PROJECT_SOURCE_DIR}/cmake/StageBackgroundRemoval.cmake
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
        ${PROJECT_SOURCE_DIR}/resources/THIRD-PARTY-NOTICES.txt ${HALVORN_THIRD_PARTY_NOTICES}
    COMMENT "Background-removal runtime and model"
    VERBATIM)

# Installed layout (for the packaging): the model and the notices in the application folder,
# the runtime as a private library in LIBDIR/halvorn/, where the program looks for it when it
# is not beside the program.
install(FILES ${HALVORN_BACKGROUND_MODEL} ${HALVORN_THIRD_PARTY_NOTICES}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/halvorn OPTIONAL COMPONENT background_removal)
install(FILES ${HALVORN_BACKGROUND_RUNTIME} DESTINATION ${CMAKE_INSTALL_LIBDIR}/halvorn
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
    OPTIONAL COMPONENT background_removal)
