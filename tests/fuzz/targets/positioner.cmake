# The positioner's answers and ticks; its discrete submodule's.
zrb_add_model_fuzzer(fuzz_positioner HEADER modules/positioner/positioner.h
  CLASS __zrb_m_positioner::CZRB_positioner ARGS "0x0B06, ctx, 0, nullptr" LIBS zrb_positioner_model)
zrb_add_model_fuzzer(fuzz_positioner_discrete HEADER submodules/positioner_discrete/positioner_discrete.h
  CLASS __zrb_sm_positioner_discrete::CZRB_sm_positioner_discrete ARGS "0x0B00, ctx, 0, nullptr"
  LIBS zrb_positioner_discrete_model)
