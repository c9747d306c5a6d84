# Fails unless the program PROGRAM names no shared library but the C library
# (and the dynamic loader), as READELF shows its dynamic section: a program
# that loads libstdc++ (or libgcc_s, or libm) spends most of a run on a small
# board in the loader.
#   cmake -DREADELF=readelf -DPROGRAM=build/test/bin/brdpatch -P tests/loads_only_libc.cmake
execute_process(COMMAND ${READELF} --dynamic ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed_lines "${dynamic}")
set(needed "")
foreach(line IN LISTS needed_lines)
  string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" library "${line}")
  list(APPEND needed "${library}")
endforeach()
# The dynamic loader itself loads every program, whether named or not.
list(FILTER needed EXCLUDE REGEX "^ld-linux-[a-z0-9_-]+\\.so\\.[0-9]+$")
if(NOT needed STREQUAL "libc.so.6")
  message(FATAL_ERROR "${PROGRAM} loads ${needed}; it must load libc.so.6 alone")
endif()
