# SPDX-License-Identifier: Apache-2.0
# Run by CPack once the files are staged, before the package is made: the
# program's debug symbols go into xiti.debug beside the package, and the
# packaged program is stripped, keeping a link to that file (by name and
# checksum; its build id names it too). gdb finds the symbols when the file
# is put in /usr/lib/debug/usr/bin/ or next to the program.
set(program "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/xiti")
set(symbols "${CPACK_PACKAGE_DIRECTORY}/xiti.debug")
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
message(STATUS "Debug symbols of xiti: ${symbols}")
