# cmake -DDIR=<folder of .js files> -DOUT=<file.cpp> -P embed_page_scripts.cmake
#
# Writes the platform's page scripts into one source file as string constants
# of platform::page_scripts, each named after its file (link_clicks.js →
# link_clicks). The scripts stay plain files so that the client's test runner
# can load and exercise them.
file(GLOB scripts ${DIR}/*.js)
list(SORT scripts)
set(delimiter "PAGE_SCRIPT")
set(body "")
foreach(script IN LISTS scripts)
  get_filename_component(name ${script} NAME_WE)
  string(MAKE_C_IDENTIFIER "${name}" name)
  file(READ ${script} text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${script} holds the text that ends the raw string: )${delimiter}\"")
  endif()
  string(APPEND body "extern const std::string_view ${name};\nconst std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n\n")
endforeach()
set(content "// Generated from ${DIR} by embed_page_scripts.cmake.\n\n#include <string_view>\n\nnamespace platform::page_scripts {\n\n${body}}  // namespace platform::page_scripts\n")
# Rewritten only when it changes, so that an unchanged script costs no rebuild.
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
