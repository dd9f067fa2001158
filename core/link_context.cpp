#include "core/link_context.h"

#include "core/module_interface.h"
#include "link/link_base.h"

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

void link_context::start_request() {
    int capacity = packet_buffer::max_size;
    if (link)
        capacity = qBound(1, link->max_request_size(), int(packet_buffer::max_size));
    tx.attach(tx_bytes, quint16(capacity), true);
}
