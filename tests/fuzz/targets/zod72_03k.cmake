# The hydraulic-wrench model's answer handling and its read/write machine, with Set and Def pressed.
zrb_add_model_fuzzer(fuzz_zod72_03k HEADER modules/zod72_03k/zod72_03k.h
  CLASS __zrb_m_custom_zod72_03k::CZRB_custom_zod72_03k ARGS "0x0A0D, ctx, 0, nullptr"
  BUTTONS save_all set_defaults LIBS zrb_zod72_03k_model)
