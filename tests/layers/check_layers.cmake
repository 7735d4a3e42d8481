# SPDX-License-Identifier: Apache-2.0
# Checks the include graph between the folders of src/ against the stack of
# layers: a file in src/A may include "B/..." only when B is A or a layer
# below A. Run as `cmake -DSRC=<folder holding the src folders> -P
# check_layers.cmake`; it fails naming every include that goes the wrong way.
#
# The stack, lowest first (the README states it too):
#   toolkit                  text, codec, files, random draws, desktop and fields interfaces
#   bank                     bank format, import, validation, presets, built-in bank
#   records                  what each generation run asked, kept for marking
#   generate                 exercise sheets
#   marking                  answer reading, marking, class statistics
#   linetools, update        duplicate-line tools; release check and download
#   feedback                 what a shell shows around each click
#   app                      the Qt window
#   winapp                   the Win32 window (beside app; neither includes the other)
#   cli                      the command line (and the program's entry)
set(allowed_toolkit toolkit)
set(allowed_bank toolkit bank)
set(allowed_records toolkit bank records)
set(allowed_generate toolkit bank records generate)
set(allowed_marking toolkit bank records generate marking)
set(allowed_linetools toolkit linetools)
set(allowed_update toolkit update)
set(allowed_feedback toolkit bank records generate marking linetools update feedback)
set(allowed_app toolkit bank records generate marking linetools update feedback app)
set(allowed_winapp toolkit bank records generate marking linetools update feedback winapp)
set(allowed_cli toolkit bank records generate marking linetools update feedback app winapp cli)

if(NOT SRC)
  message(FATAL_ERROR "usage: cmake -DSRC=<folder> -P check_layers.cmake")
endif()
get_filename_component(SRC "${SRC}" ABSOLUTE)
file(GLOB folders RELATIVE ${SRC} ${SRC}/*)
set(problems "")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SRC}/${folder})
    continue()
  endif()
  if(NOT DEFINED allowed_${folder})
    list(APPEND problems "src/${folder} is no layer of the stack; add it to check_layers.cmake")
    continue()
  endif()
  file(GLOB_RECURSE files ${SRC}/${folder}/*.h ${SRC}/${folder}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([a-z_]+)/.*$" "\\1" target "${line}")
      list(FIND allowed_${folder} ${target} found)
      if(found EQUAL -1 AND DEFINED allowed_${target})
        file(RELATIVE_PATH shown ${SRC} ${f})
        list(APPEND problems "src/${shown} includes ${target}/, a layer above ${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "wrong-way includes:\n  ${text}")
endif()
message(STATUS "the include graph follows the stack of layers")
