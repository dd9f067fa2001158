# The zod41m GUI model: geometry, counts, settings block, chunk answers against its ticks.
zrb_add_model_fuzzer(fuzz_gui_zod41m HEADER modules/gui_zod41m/gui_zod41m.h
  CLASS __zrb_m_gui::CZRB_gui_zod41m ARGS "0x0A0B, ctx, 0, nullptr" LIBS zrb_gui_zod41m_model)
