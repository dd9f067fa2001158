# The ЖВА radio link's answers, ticks and sensor commands.
zrb_add_model_fuzzer(fuzz_radio_zhva_link HEADER submodules/radio_zhva_link/radio_zhva_link.h
  CLASS __zrb_sm_radio_zhva_link::CZRB_sm_radio_zhva_link ARGS "0x0A01, ctx, 0, nullptr"
  BUTTONS reset_error_counters power_off_sensors switch_to_relative switch_to_absolute request_settings
  LIBS zrb_radio_zhva_link_model)
