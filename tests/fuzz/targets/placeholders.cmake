# The placeholder module window: common answers, state and mode, its submodule pages.
zrb_add_model_fuzzer(fuzz_placeholder_module HEADER core/discovery/placeholder_windows.h
  CLASS placeholder_module_wnd ARGS "nullptr, QStringLiteral(\"fuzz\"), 10, 0x0A01, ctx, 0, nullptr" LIBS zrb_discovery)
