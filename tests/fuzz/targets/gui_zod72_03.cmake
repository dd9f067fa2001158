# The console GUI model: geometry and screen chunks against its ticks.
zrb_add_model_fuzzer(fuzz_gui_zod72_03 HEADER modules/gui_zod72_03/gui_zod72_03.h
  CLASS __zrb_m_gui::CZRB_gui_zod72_03 ARGS "0x0A0B, ctx, 0, nullptr" LIBS zrb_gui_zod72_03_model)
