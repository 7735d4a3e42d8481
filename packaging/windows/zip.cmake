# SPDX-License-Identifier: Apache-2.0
# The portable zip: xiti-<version>-windows-x64.zip in the build folder, with
# the stripped 习题.exe and xiti.exe and 说明.txt (scripts/make-windows-zip.py).
# Included from the folder that makes the programs, on Windows only.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The one time stamp of the zip and of the program's header in it, so that
# the same build gives the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(XITI_ZIP_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(XITI_ZIP_EPOCH 1767225600)  # 2026-01-01
endif()
set(XITI_ZIP ${CMAKE_BINARY_DIR}/xiti-${PROJECT_VERSION}-windows-x64.zip)
set(XITI_ZIP_EXE ${CMAKE_CURRENT_BINARY_DIR}/zip/xiti.exe)
set(XITI_ZIP_WINDOW_EXE ${CMAKE_CURRENT_BINARY_DIR}/zip/习题.exe)
add_custom_command(
  OUTPUT ${XITI_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/zip
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${XITI_ZIP_EPOCH} ${CMAKE_STRIP} -o ${XITI_ZIP_EXE} $<TARGET_FILE:xiti>
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${XITI_ZIP_EPOCH} ${CMAKE_STRIP} -o ${XITI_ZIP_WINDOW_EXE} $<TARGET_FILE:xiti_window>
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${XITI_ZIP_EPOCH} ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make-windows-zip.py ${XITI_ZIP}
          ${XITI_ZIP_WINDOW_EXE} ${XITI_ZIP_EXE} ${CMAKE_SOURCE_DIR}/packaging/windows/readme-zh.txt ${PROJECT_VERSION}
  DEPENDS xiti xiti_window ${CMAKE_SOURCE_DIR}/scripts/make-windows-zip.py
          ${CMAKE_SOURCE_DIR}/packaging/windows/readme-zh.txt
  VERBATIM)
add_custom_target(xiti_windows_zip ALL DEPENDS ${XITI_ZIP})
