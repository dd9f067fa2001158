# The kit's answer stream with full packets, a tab that is not shown, and the two buttons between answers.
zrb_add_model_fuzzer(fuzz_zone HEADER modules/zone/zone.h CLASS __zrb_m_zone::CZRB_zone
  ARGS "0x0B09, ctx, 0, nullptr" BUTTONS apply_settings request_settings LIBS zrb_zone_model)
