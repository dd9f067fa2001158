# The BiSS-C sensor type: answers in every register step, Read/Write and width edits between them.
zrb_add_fuzzer(fuzz_sensor_biss_c SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sensor_biss_c.cpp
  LIBS zrb_sensor_biss_c_model Qt5::Widgets)
