# The G-code machine model: parameter, status and transfer answers against its ticks.
zrb_add_model_fuzzer(fuzz_gmachine HEADER modules/gmachine/gmachine.h
  CLASS __zrb_m_gmachine::CZRB_gmachine ARGS "0x6E07, ctx, 0, nullptr" LIBS zrb_gmachine_model)
