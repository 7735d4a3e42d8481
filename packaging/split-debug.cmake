# SPDX-License-Identifier: Apache-2.0
# Run by CPack once the files are staged, before the package is made: the
# programs' debug symbols go into xiti.debug and xiti-window.debug beside the
# package, and the packaged programs are stripped, each keeping a link to its
# file (by name and checksum; its build id names it too). gdb finds the
# symbols when the file is put in /usr/lib/debug/ under the program's own
# path (/usr/lib/debug/usr/bin/, /usr/lib/debug/usr/libexec/xiti/) or next
# to the program.
set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
foreach(relative bin/xiti libexec/xiti/xiti-window)
  set(program "${staged}/${relative}")
  get_filename_component(name "${program}" NAME)
  set(symbols "${CPACK_PACKAGE_DIRECTORY}/${name}.debug")
  if(NOT EXISTS "${program}")
    message(FATAL_ERROR "split-debug: ${program} is not staged")
  endif()
  execute_process(
    COMMAND "${CPACK_XITI_OBJCOPY}" --only-keep-debug --compress-debug-sections
            "${program}" "${symbols}"
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND "${CPACK_XITI_OBJCOPY}" --strip-all --remove-section=.comment
            "--add-gnu-debuglink=${symbols}" "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
  message(STATUS "Debug symbols of ${name}: ${symbols}")
endforeach()
