# The start page and the help pages, built into the window libraries; the
# windows write them into the program folder when they are missing.
qt_add_resources(dr_ui_client client_pages
  PREFIX /client
  BASE ${CMAKE_SOURCE_DIR}/resources/client
  FILES ${CMAKE_SOURCE_DIR}/resources/client/blank.htm
        ${CMAKE_SOURCE_DIR}/resources/client/help-dr-client.html)
qt_add_resources(dr_ui_roll roll_pages
  PREFIX /dirroll
  BASE ${CMAKE_SOURCE_DIR}/resources/dirroll
  FILES ${CMAKE_SOURCE_DIR}/resources/dirroll/help-dirroll.html)
