/*
 * Declares the abstract calls a module makes on each submodule: settings read and write, command
 * execution, answer dispatch, a periodic tick, GUI refresh and activation. Destruction through
 * this pointer is virtual.
 */
#pragma once

#include "core/packet.h"

#include <QString>

namespace __zrb_submodule {

// What a module knows of its submodules.
class CZRB_submodule_interface {
public:
    virtual ~CZRB_submodule_interface() = default;

    virtual void request_settings() = 0;
    virtual quint16 get_version() = 0;
    virtual void set_settings(const quint8* block, quint8 length) = 0;
    virtual void execute_command(const command_data& cmd) = 0;
    virtual void process_answer(const command_data& answer) = 0;
    virtual void periodic_request() = 0;
    virtual const QString& get_name() = 0;
    virtual void gui_update() = 0;
    virtual void activate() = 0;
    virtual void deactivate() = 0;
};

} // namespace __zrb_submodule
