# The virtual I/O model: parameter, settings and state answers against its ticks.
zrb_add_model_fuzzer(fuzz_virtual_io HEADER modules/virtual_io/virtual_io.h
  CLASS __zrb_m_virtual_io::CZRB_virtual_io ARGS "0x0B04, ctx, 0, nullptr" LIBS zrb_virtual_io_model)
