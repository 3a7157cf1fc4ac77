# Makes the program's data files as they stand beside the executables and are installed: a copy
# of the repository's data folder in which every script is joined with the shared parts it names.
# A line "// @join PATH" (PATH relative to the script's own folder) gives way to the file PATH,
# each of its lines indented as the "// @join" line is. The "common" folder below "viewers" holds
# those parts only and is not copied. The same input always gives the same bytes.
#
#   cmake -DSOURCE=<data folder> -DDESTINATION=<folder made afresh> -P StageData.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCE}" OR "${DESTINATION}" STREQUAL "")
  message(FATAL_ERROR "usage: cmake -DSOURCE=<data folder> -DDESTINATION=<folder> -P StageData.cmake")
endif()
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
get_filename_component(DESTINATION "${DESTINATION}" ABSOLUTE)

set(marker "\n([ ]*)// @join ([^\n]*)\n")

# join(OUT NAME): the text of the script NAME (relative to SOURCE), its "// @join" lines replaced.
function(join out name)
  file(READ "${SOURCE}/${name}" rest)
  get_filename_component(folder "${SOURCE}/${name}" DIRECTORY)
  set(text "")
  while(TRUE)
    string(REGEX MATCH "${marker}" found "${rest}")
    if(found STREQUAL "")
      break()
    endif()
    set(indent "${CMAKE_MATCH_1}")
    set(part_name "${CMAKE_MATCH_2}")
    get_filename_component(part "${folder}/${part_name}" ABSOLUTE)
    if(NOT EXISTS "${part}" OR IS_DIRECTORY "${part}")
      message(FATAL_ERROR "${SOURCE}/${name}: the part to join, ${part_name}, is not a file")
    endif()
    file(READ "${part}" piece)
    if("\n${piece}\n" MATCHES "${marker}")
      message(FATAL_ERROR "${part}: a part to join names another part; parts are joined one deep")
    endif()
    # Every line that holds text takes the indent; empty lines stay empty.
    string(REGEX REPLACE "\n+$" "" piece "${piece}")
    string(REGEX REPLACE "\n([^\n])" "\n${indent}\\1" piece "\n${piece}")

    # The line gives way to the part; the newline that ends it stays, to begin what follows.
    string(FIND "${rest}" "${found}" at)
    string(LENGTH "${found}" found_length)
    math(EXPR after "${at} + ${found_length} - 1")
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(APPEND text "${before}${piece}")
  endwhile()
  string(APPEND text "${rest}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${DESTINATION}")
file(COPY "${SOURCE}/" DESTINATION "${DESTINATION}" REGEX "/viewers/common$" EXCLUDE)

file(GLOB_RECURSE scripts RELATIVE "${DESTINATION}" "${DESTINATION}/*.js")
list(SORT scripts)
foreach(name IN LISTS scripts)
  file(READ "${SOURCE}/${name}" text)
  if(text MATCHES "${marker}")
    join(joined "${name}")
    file(WRITE "${DESTINATION}/${name}" "${joined}")
  endif()
endforeach()
