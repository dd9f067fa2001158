# The system module's model: state, settings, store/load answers and its settings pacing.
zrb_add_model_fuzzer(fuzz_system HEADER modules/system/system.h
  CLASS __zrb_m_system::CZRB_system ARGS "0x0C00, ctx, 0, nullptr, nullptr" LIBS zrb_system_model)
