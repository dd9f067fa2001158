# The kit's answer stream with full packets, a tab that is not shown, and the two buttons between answers.
zrb_add_model_fuzzer(fuzz_func_remap HEADER modules/func_remap/func_remap.h
  CLASS __zrb_m_func_remap::CZRB_func_remap ARGS "0x0C05, ctx, 0, nullptr"
  BUTTONS apply_settings update_settings LIBS zrb_func_remap_model)
