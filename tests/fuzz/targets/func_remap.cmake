# Answers and the two buttons in any order (fuzz_func_remap.cpp), and the kit's answer stream with
# full packets and a tab that is not shown.
zrb_add_fuzzer(fuzz_func_remap SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz_func_remap.cpp LIBS zrb_func_remap_model)
zrb_add_model_fuzzer(fuzz_func_remap_model HEADER modules/func_remap/func_remap.h
  CLASS __zrb_m_func_remap::CZRB_func_remap ARGS "0x0C05, ctx, 0, nullptr" LIBS zrb_func_remap_model)
