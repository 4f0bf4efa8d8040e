# What an install adds besides the program and its web-process extension: the
# desktop entry (which also makes the shell the handler of larkspin: links)
# and the icons in the hicolor theme's sizes, all named by the application id.
set(LARKSPIN_APP_ID com.kestrelux.larkspin)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/${LARKSPIN_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

foreach(icon IN ITEMS "32x32:32x32" "128x128:128x128" "128x128@2x:256x256")
  string(REPLACE ":" ";" parts "${icon}")
  list(GET parts 0 file)
  list(GET parts 1 size)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/../icons/${file}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
    RENAME ${LARKSPIN_APP_ID}.png)
endforeach()
