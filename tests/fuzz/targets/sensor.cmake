zrb_add_model_fuzzer(fuzz_sensor_answer HEADER modules/sensor/module_sensor.h CLASS __zrb_m_sensor::CZRB_sensor
  ARGS "0x0F01, ctx, 0, nullptr" LIBS zrb_sensor_model)
