# The icon artwork compiled in: the default window icon as pixels, the tray image as PNG.
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(icongen tools/icongen.cpp)
target_link_libraries(icongen PRIVATE PkgConfig::GDK_PIXBUF)

set(ICONS_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/icons.cpp)
add_custom_command(OUTPUT ${ICONS_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND icongen ${ICONS_CPP} ${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.png
          ${CMAKE_CURRENT_SOURCE_DIR}/icons/tray.png
  DEPENDS icongen icons/32x32.png icons/tray.png
  COMMENT "Embedding icons")
