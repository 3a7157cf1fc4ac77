# Helpers shared by every folder's CMakeLists.txt.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# albarix_library(NAME SOURCES ... [LIBS ...]): one static library per source folder.
function(albarix_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  albarix_link_own_libraries(${name} ${A_LIBS})
endfunction()

# Stops the configuration when `name` would link an albarix_* library that is not one of the
# project's (ALBARIX_LIBRARIES in the top CMakeLists.txt, lowest layer first) or that stands
# above it there: a misspelt name is never dropped silently, and calls go downward only.
function(albarix_check_own_libraries name)
  list(FIND ALBARIX_LIBRARIES ${name} own)
  if(own EQUAL -1)
    message(FATAL_ERROR "${name} is not one of the project's libraries (ALBARIX_LIBRARIES)")
  endif()
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^albarix_")
      list(FIND ALBARIX_LIBRARIES ${lib} index)
      if(index EQUAL -1)
        message(FATAL_ERROR "${name} links ${lib}, which is not one of the project's libraries "
                            "(ALBARIX_LIBRARIES in the top CMakeLists.txt)")
      endif()
      if(NOT index LESS own)
        message(FATAL_ERROR "${name} links ${lib}, which stands above it: calls go downward only")
      endif()
    endif()
  endforeach()
endfunction()

# Links `name` with `libs`; one of our libraries whose folder holds no source yet is skipped.
function(albarix_link_own_libraries name)
  albarix_check_own_libraries(${name} ${ARGN})
  foreach(lib IN LISTS ARGN)
    if(NOT lib MATCHES "^albarix_" OR TARGET ${lib})
      target_link_libraries(${name} PUBLIC ${lib})
    endif()
  endforeach()
endfunction()

# albarix_test(NAME SOURCES ... [LIBS ...] [ENV VAR=value ...] [OWN_MAIN]): one GoogleTest executable per test
# folder. Its main is the shared one that runs the program's start-up around the tests; with
# OWN_MAIN the sources bring their own (tests of the start-up itself).
# Tests are discovered when CTest runs, so a build never runs test code.
function(albarix_test name)
  cmake_parse_arguments(A "OWN_MAIN" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_OWN_MAIN)
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} albarix_test_main Threads::Threads)
  endif()
  albarix_embed_version(${name})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES TIMEOUT 300)
  # The environment is set by a script of its own that CTest runs after the discovery: a list
  # handed through the discovery's PROPERTIES loses all but its first entry.
  set(environment "QT_QPA_PLATFORM=offscreen;ALBARIX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  list(APPEND environment "ALBARIX_BINARY_DIR=${PROJECT_BINARY_DIR}" ${A_ENV})
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(GENERATE OUTPUT "${script}" CONTENT "if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# albarix_embed_version(TARGET): every executable carries the program's version data in an
# ELF section of its own, which the version reader finds in any file it is pointed at.
function(albarix_embed_version target)
  if(TARGET albarix_version_data)
    target_link_libraries(${target} PRIVATE albarix_version_data)
  endif()
endfunction()

# The version data object: the project's version and names, generated once per configuration.
# An object library, so that every executable linking it keeps the section.
function(albarix_make_version_data)
  set(v ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} ${PROJECT_VERSION_TWEAK})
  foreach(i RANGE 3)
    list(GET v ${i} n)
    if(n STREQUAL "")
      list(REMOVE_AT v ${i})
      list(INSERT v ${i} 0)
    endif()
  endforeach()
  list(GET v 0 major)
  list(GET v 1 minor)
  list(GET v 2 release)
  list(GET v 3 build)
  math(EXPR ALBARIX_FILE_MS "(${major} << 16) | ${minor}" OUTPUT_FORMAT HEXADECIMAL)
  math(EXPR ALBARIX_FILE_LS "(${release} << 16) | ${build}" OUTPUT_FORMAT HEXADECIMAL)
  set(strings
    CompanyName "Corvantis"
    FileDescription "Albarix"
    FileVersion "${PROJECT_VERSION}"
    InternalName "Albarix"
    OriginalFilename "albarix"
    ProductName "Albarix"
    ProductVersion "${PROJECT_VERSION}")
  # Each piece its own literal, so that a "\0" is never read together with a following digit.
  set(ALBARIX_VERSION_STRINGS "")
  foreach(s IN LISTS strings)
    string(APPEND ALBARIX_VERSION_STRINGS " \"${s}\" \"\\0\"")
  endforeach()
  string(APPEND ALBARIX_VERSION_STRINGS " \"\\0\"")
  set(out ${CMAKE_BINARY_DIR}/generated/albarix_version_data.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_data.cpp.in ${out} @ONLY)
  add_library(albarix_version_data OBJECT ${out})
endfunction()
albarix_make_version_data()

if(ALBARIX_TESTS)
  find_package(GTest REQUIRED)
endif()

# albarix_glob_library(NAME [LIBS ...]): a library of every .cpp in the folder (folders that
# several areas share). Nothing is made while the folder holds no source yet.
function(albarix_glob_library name)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # The headers are sources too: AUTOMOC looks only at the headers it is given (and at those
  # beside a source of the same name as it stood when the build was configured), and the glob
  # configures the build again when a header is added, so a new header with Q_OBJECT is always
  # moc'ed, whichever source includes it.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # The names are checked even while the folder is empty.
  albarix_check_own_libraries(${name} ${A_LIBS})
  if(sources)
    albarix_library(${name} SOURCES ${sources} ${headers} LIBS ${A_LIBS})
  endif()
endfunction()

# albarix_glob_test(NAME [LIBS ...] [OWN_MAIN]): a test executable of every *_test.cpp in the
# folder.
function(albarix_glob_test name)
  cmake_parse_arguments(A "OWN_MAIN" "" "LIBS;ENV" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(own_main)
  if(A_OWN_MAIN)
    set(own_main OWN_MAIN)
  endif()
  if(sources)
    albarix_test(${name} SOURCES ${sources} LIBS ${A_LIBS} ENV ${A_ENV} ${own_main})
  endif()
endfunction()

# The program's data files as it uses them, made once in the build tree from the repository's
# data/ (cmake/StageData.cmake): a copy in which each viewer is joined with the reading part the
# viewers share, without the folder of shared parts. Made again whenever a file below data/
# changes. What albarix_data_beside puts beside the executables and the install installs.
function(albarix_make_data)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/*)
  set(script ${PROJECT_SOURCE_DIR}/cmake/StageData.cmake)
  set(stamp ${CMAKE_BINARY_DIR}/generated/data.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/data -DDESTINATION=${ALBARIX_DATA_DIR}
            -P ${script}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${files} ${script}
    COMMENT "Making the program's data files"
    VERBATIM)
  add_custom_target(albarix_data_files DEPENDS ${stamp})
  set(ALBARIX_DATA_STAMP ${stamp} PARENT_SCOPE)
endfunction()
set(ALBARIX_DATA_DIR ${CMAKE_BINARY_DIR}/generated/data)
albarix_make_data()

# albarix_data_beside(TARGET): the program's data files (templates, viewers, the start page)
# in a "data" folder beside the executable, where publication looks for them. Copied again
# whenever they are made again.
function(albarix_data_beside target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}-data.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ALBARIX_DATA_DIR} $<TARGET_FILE_DIR:${target}>/data
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${ALBARIX_DATA_STAMP}
    COMMENT "Copying the data files beside ${target}"
    VERBATIM)
  add_custom_target(${target}_data DEPENDS ${stamp})
  add_dependencies(${target}_data albarix_data_files)
  add_dependencies(${target} ${target}_data)
endfunction()
