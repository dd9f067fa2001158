# Answers and the two buttons in any order (fuzz_zone.cpp), and the kit's answer stream with full
# packets and a tab that is not shown.
zrb_add_fuzzer(fuzz_zone SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz_zone.cpp LIBS zrb_zone_model)
zrb_add_model_fuzzer(fuzz_zone_model HEADER modules/zone/zone.h CLASS __zrb_m_zone::CZRB_zone
  ARGS "0x0B09, ctx, 0, nullptr" LIBS zrb_zone_model)
