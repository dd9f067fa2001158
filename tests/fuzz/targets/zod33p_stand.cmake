# The ЗОД-33П test-stand model's answer handling and ticks.
zrb_add_model_fuzzer(fuzz_zod33p_stand HEADER modules/zod33p_stand/zod33p_stand.h
  CLASS __zrb_m_custom_zod33p_stand::CZRB_custom_zod33p_stand ARGS "0x0A0D, ctx, 0, nullptr"
  LIBS zrb_zod33p_stand_model)
