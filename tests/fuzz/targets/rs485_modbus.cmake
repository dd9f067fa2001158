# The RS-485 Modbus port: answers 60 to 64 in any exchange state, requests started between them.
zrb_add_fuzzer(fuzz_rs485_modbus SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rs485_modbus.cpp
  LIBS zrb_rs485_modbus_model Qt5::Widgets)
