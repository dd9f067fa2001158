# The sensor model with its four sensor-type pages (answers 5, 9, 10, 21, 60, 62, 63 and ticks).
zrb_add_fuzzer(fuzz_sensor_types SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_sensor_types.cpp
  LIBS zrb_sensor_model zrb_sensor_inc zrb_sensor_ssi zrb_sensor_analog zrb_sensor_biss_b)
