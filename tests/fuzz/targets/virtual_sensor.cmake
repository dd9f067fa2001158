# The kit's answer stream with full packets, a tab that is not shown, and the two requests without an axis.
zrb_add_model_fuzzer(fuzz_virtual_sensor HEADER modules/virtual_sensor/virtual_sensor.h
  CLASS __zrb_m_virtual_sensor::CZRB_virtual_sensor ARGS "0x0A0F, ctx, 0, nullptr"
  BUTTONS set_origin request_settings LIBS zrb_virtual_sensor_model)
