# The window: a Qt 6 Widgets front end over the sensor link.
add_library(krt_window STATIC
  ${CMAKE_CURRENT_LIST_DIR}/form1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/form1.h
  ${CMAKE_CURRENT_LIST_DIR}/operations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cell_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/address_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application.cpp
)
set_target_properties(krt_window PROPERTIES AUTOMOC ON)
target_link_libraries(krt_window PUBLIC Qt6::Widgets krt_device krt_settings krt_log PRIVATE fmt::fmt)

add_executable(krt-n56-setup ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(krt-n56-setup PRIVATE krt_window krt_sim)

# The installed folder runs on its own; the log and the settings file are
# written beside the executable.
install(TARGETS krt-n56-setup RUNTIME DESTINATION bin)
