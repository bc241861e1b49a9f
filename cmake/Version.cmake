# The release version: the project's VERSION, which WT_VERSION may replace
# for a test build of a later release. It goes into every shipped binary's
# version resource, the tools' start lines and the installer.
set(WT_VERSION "" CACHE STRING "Version stamped into the binaries and the installer; empty: the project's")
if(WT_VERSION STREQUAL "")
  set(WT_VERSION_USED ${PROJECT_VERSION})
else()
  set(WT_VERSION_USED ${WT_VERSION})
endif()
if(NOT WT_VERSION_USED MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "The version must be MAJOR.MINOR.PATCH, not '${WT_VERSION_USED}'")
endif()
set(WT_VERSION_MAJOR ${CMAKE_MATCH_1})
set(WT_VERSION_MINOR ${CMAKE_MATCH_2})
set(WT_VERSION_PATCH ${CMAKE_MATCH_3})

# The tools print it from this header.
set(WT_VERSION_INCLUDE ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${WT_VERSION_INCLUDE}/WtVersion.h
  CONTENT "// Written by the build from the project's version.\n#pragma once\n#define WT_VERSION_TEXT \"${WT_VERSION_USED}\"\n")

# Gives `target` a version resource with `description`.
function(wt_version_resource target description)
  get_target_property(type ${target} TYPE)
  set(WT_VERSION ${WT_VERSION_USED})
  set(WT_RC_DESCRIPTION "${description}")
  get_target_property(WT_RC_NAME ${target} OUTPUT_NAME)
  if(NOT WT_RC_NAME)
    set(WT_RC_NAME ${target})
  endif()
  if(type STREQUAL "SHARED_LIBRARY")
    set(WT_RC_FILE_TYPE VFT_DLL)
    set(WT_RC_FILE_NAME ${WT_RC_NAME}.dll)
  else()
    set(WT_RC_FILE_TYPE VFT_APP)
    set(WT_RC_FILE_NAME ${WT_RC_NAME}.exe)
  endif()
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
