# SPDX-License-Identifier: Apache-2.0
# The resources of the Windows programs (icon, version, manifest), compiled
# by windres. Included from the folder that makes the programs, on Windows
# only.
set(XITI_RC_VERSION_PARTS ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND XITI_RC_VERSION_PARTS 0)
  else()
    list(APPEND XITI_RC_VERSION_PARTS ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN XITI_RC_VERSION_PARTS "," XITI_RC_VERSION_COMMAS)
list(JOIN XITI_RC_VERSION_PARTS "." XITI_RC_VERSION)

set(XITI_RC_DIR ${CMAKE_SOURCE_DIR}/packaging/windows)
set(XITI_RC_ICON ${XITI_RC_DIR}/xiti.ico)
set(XITI_RC_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/xiti.manifest)
configure_file(${XITI_RC_DIR}/xiti.manifest.in ${XITI_RC_MANIFEST} @ONLY)

# xiti_add_windows_resources(TARGET INTERNAL_NAME FILE_NAME): the resources
# for one program. FILE_NAME is written as windres reads it inside L"..."
# (non-ASCII characters as \x escapes).
function(xiti_add_windows_resources target internal_name file_name)
  set(XITI_RC_INTERNAL_NAME ${internal_name})
  set(XITI_RC_FILE_NAME ${file_name})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${XITI_RC_DIR}/xiti.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # windres does not see the files the script names: rebuild when they
  # change. The script's comments are UTF-8.
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${XITI_RC_ICON};${XITI_RC_MANIFEST}"
    COMPILE_OPTIONS "--codepage=65001")
endfunction()
