# The ЯНЦ control model's answer handling and status poll, with its commands pressed.
zrb_add_model_fuzzer(fuzz_zod72_03k_control HEADER modules/zod72_03k_control/zod72_03k_control.h
  CLASS __zrb_m_custom_zod72_03k_ctrl::module_custom_zod72_03k_control ARGS "0x0A0D, ctx, 0, nullptr"
  BUTTONS request_stop request_key_list_update LIBS zrb_zod72_03k_control_model)
