/*
 * The abstract interface through which the poll loop, discovery and the remapping window drive any
 * module. Through it they read its identity, version, state and submodules, send the common
 * requests, feed received answers to process_answer, and call periodic_request and gui_update on
 * their own schedule.
 */
#pragma once

#include "core/packet.h"

#include <QString>

namespace __zrb_submodule {
class CZRB_submodule_interface;
}

namespace __zrb_module {

// What the poll loop, discovery and the function remapping window know of a module.
class CZRB_module_interface {
public:
    // The virtual destructor lets an owner delete a concrete module through an interface pointer.
    virtual ~CZRB_module_interface() = default;

    virtual quint8 get_state() = 0;
    virtual quint8 get_active_submodule() = 0;
    virtual void request_settings() = 0;
    virtual void load_settings() = 0;
    virtual void save_settings() = 0;
    virtual quint16 get_version() = 0;
    virtual quint16 get_submodule_version(quint8 index) = 0;
    virtual quint8 get_module_number() = 0;
    virtual void set_state(quint8 state) = 0;
    virtual void set_mode(quint8 mode) = 0;
    virtual void set_settings(const quint8* block, quint8 length) = 0;
    virtual void execute_command(const command_data& cmd) = 0;
    virtual void process_answer(const command_data& answer) = 0;
    virtual void periodic_request() = 0;
    virtual const QString& get_name() = 0;
    virtual const QString& get_submodule_name(quint8 index) = 0;
    virtual void gui_update() = 0;
    virtual void add_submodule(__zrb_submodule::CZRB_submodule_interface* submodule) = 0;
    virtual quint8 get_submodule_count() = 0;
    virtual const QString& input_function_name(quint8 code) = 0;
    virtual const QString& output_function_name(quint8 code) = 0;
};

} // namespace __zrb_module
