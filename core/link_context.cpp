#include "core/link_context.h"

#include "core/module_interface.h"

device_structure::~device_structure() {
    delete_modules();
}

bool device_structure::add_module(__zrb_module::CZRB_module_interface* module) {
    if (modules.isEmpty())
        modules.append(module);
    else
        modules.insert(modules.size() - 1, module);
    return true;
}

void device_structure::delete_modules() {
    while (!modules.isEmpty()) {
        __zrb_module::CZRB_module_interface* m = modules.takeLast();
        delete m;
    }
}
