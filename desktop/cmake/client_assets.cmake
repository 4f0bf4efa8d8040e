# The client build and the asset table generated from its output.
#
# npm ci runs when node_modules is missing or the lock file changed (its stamp
# lives inside node_modules, so deleting the folder brings it back); vite build
# runs when any client source changes; assetgen then turns the dist folder
# into constant data.

set(LARKSPIN_CLIENT_DIR ${PROJECT_SOURCE_DIR})
set(LARKSPIN_DIST_DIR ${LARKSPIN_CLIENT_DIR}/dist)

find_program(NPM_EXECUTABLE npm REQUIRED)

add_executable(assetgen ${CMAKE_CURRENT_LIST_DIR}/../tools/assetgen.cpp)
target_link_libraries(assetgen PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)

set(_npm_stamp ${LARKSPIN_CLIENT_DIR}/node_modules/.larkspin-npm-ci.stamp)
add_custom_command(
  OUTPUT ${_npm_stamp}
  COMMAND ${NPM_EXECUTABLE} ci --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${_npm_stamp}
  DEPENDS ${LARKSPIN_CLIENT_DIR}/package-lock.json ${LARKSPIN_CLIENT_DIR}/package.json
  WORKING_DIRECTORY ${LARKSPIN_CLIENT_DIR}
  COMMENT "Installing the client's packages"
  VERBATIM)

file(GLOB_RECURSE _client_sources CONFIGURE_DEPENDS
  ${LARKSPIN_CLIENT_DIR}/src/* ${LARKSPIN_CLIENT_DIR}/public/*)
set(LARKSPIN_CLIENT_STAMP ${CMAKE_CURRENT_BINARY_DIR}/client-build.stamp)
# dist/index.html is listed so that a deleted dist folder is built again.
add_custom_command(
  OUTPUT ${LARKSPIN_CLIENT_STAMP} ${LARKSPIN_DIST_DIR}/index.html
  COMMAND ${NPM_EXECUTABLE} run build
  COMMAND ${CMAKE_COMMAND} -E touch ${LARKSPIN_CLIENT_STAMP}
  DEPENDS ${_npm_stamp} ${_client_sources}
    ${LARKSPIN_CLIENT_DIR}/index.html
    ${LARKSPIN_CLIENT_DIR}/vite.config.ts
    ${LARKSPIN_CLIENT_DIR}/tsconfig.json
    ${LARKSPIN_CLIENT_DIR}/package.json
  WORKING_DIRECTORY ${LARKSPIN_CLIENT_DIR}
  COMMENT "Building the client"
  VERBATIM)
add_custom_target(client_dist DEPENDS ${LARKSPIN_CLIENT_STAMP})

# larkspin_asset_table(<target> <namespace>::<function> <dir>...)
#
# A static library holding one asset table built from the directories (a later
# one adds files and replaces those at the same path), reached through
# `const platform::AssetTable& <namespace>::<function>()` declared in
# "<target>.hpp". The dist folder, when listed, is built first.
function(larkspin_asset_table target symbol)
  if(ARGC LESS 3)
    message(FATAL_ERROR "larkspin_asset_table(${target}): no directory given")
  endif()
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(out_cpp ${out_dir}/${target}.cpp)

  string(FIND "${symbol}" "::" split REVERSE)
  if(split EQUAL -1)
    set(ns "")
    set(name "${symbol}")
  else()
    string(SUBSTRING "${symbol}" 0 ${split} ns)
    math(EXPR after "${split} + 2")
    string(SUBSTRING "${symbol}" ${after} -1 name)
  endif()
  if(NOT ns STREQUAL "")
    set(declaration "namespace ${ns} {\n\nconst platform::AssetTable& ${name}();\n\n}  // namespace ${ns}")
  else()
    set(declaration "const platform::AssetTable& ${name}();")
  endif()
  file(CONFIGURE OUTPUT ${out_dir}/include/${target}.hpp
    CONTENT "#pragma once\n// Generated for the asset table ${target}.\n\n#include \"platform/assets.hpp\"\n\n${declaration}\n")

  set(deps assetgen)
  set(dirs "")
  cmake_path(ABSOLUTE_PATH LARKSPIN_DIST_DIR NORMALIZE OUTPUT_VARIABLE abs_dist)
  foreach(dir IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH dir NORMALIZE OUTPUT_VARIABLE abs_dir)
    string(REGEX REPLACE "/$" "" abs_dir "${abs_dir}")
    list(APPEND dirs ${abs_dir})
    if(abs_dir STREQUAL abs_dist)
      list(APPEND deps client_dist ${LARKSPIN_CLIENT_STAMP})
    else()
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${abs_dir}/*)
      list(APPEND deps ${files})
    endif()
  endforeach()

  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND assetgen --symbol ${symbol} --include ${target}.hpp ${out_cpp} ${dirs}
    DEPENDS ${deps}
    COMMENT "Generating the asset table ${target}"
    VERBATIM)
  add_library(${target} STATIC ${out_cpp})
  target_include_directories(${target} PUBLIC ${out_dir}/include)
  target_link_libraries(${target} PUBLIC platform_core)
  # The compressed files are long string literals on purpose.
  target_compile_options(${target} PRIVATE -Wno-overlength-strings)
endfunction()

larkspin_asset_table(client_assets larkspin::client_assets ${LARKSPIN_DIST_DIR})
