# cmake -DDIST=<dir> -DOUT=<file> -P gresource_listing.cmake
# Lists every file of the client build under the prefix /app, uncompressed.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DIST} ${DIST}/*)
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/app\">\n")
foreach(file IN LISTS files)
  string(REPLACE "&" "&amp;" file "${file}")
  string(REPLACE "<" "&lt;" file "${file}")
  string(APPEND xml "    <file>${file}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${OUT} "${xml}")
