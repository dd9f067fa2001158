zrb_add_fuzzer(fuzz_io_answer SOURCES fuzz_io_answer.cpp LIBS zrb_io_model)
