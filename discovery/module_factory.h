#pragma once

#include "core/module_interface.h"

// Asks the system module's window to show the device description. Only a module that is that
// window is asked; for any other module nothing happens and the result is false.
bool show_device_info(__zrb_module::CZRB_module_interface* module);
