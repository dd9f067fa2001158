# The radio synchronisation model: answers of any length (n up to 255 from its own block), ticks
# with the debug page on and off, the counters reset.
zrb_add_model_fuzzer(fuzz_radio_sync HEADER submodules/radio_sync/radio_sync.h
  CLASS __zrb_sm_radio_sync::CZRB_sm_radio_sync ARGS "0x0A00, ctx, 0, nullptr"
  BUTTONS toggle_debug_page reset_error_counters request_settings LIBS zrb_radio_sync_model)
