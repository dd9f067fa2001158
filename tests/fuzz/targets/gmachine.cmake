# The G-code machine model: parameter, status and transfer answers against its ticks, and program
# writes over the geometry the answers gave.
zrb_add_fuzzer(fuzz_gmachine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gmachine.cpp
  LIBS zrb_gmachine_model Qt5::Widgets)
