# The Тессарон model's answer handling and ticks.
zrb_add_model_fuzzer(fuzz_tessaron HEADER modules/tessaron/tessaron.h
  CLASS __zrb_m_custom_zod64_tessaron::CZRB_tessaron ARGS "0x0A0D, ctx, 0, nullptr" LIBS zrb_tessaron_model)
