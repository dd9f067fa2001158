zrb_add_fuzzer(fuzz_math_model SOURCES fuzz_math_model.cpp LIBS zrb_math_model)
zrb_add_model_fuzzer(fuzz_math HEADER modules/math/math_module.h CLASS __zrb_m_math::CZRB_math
  ARGS "0x0A0C, ctx, 0, nullptr" LIBS zrb_math_model)
