#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

// The four Modbus framings of the Ethernet module. They configure the same network interface
// through one 22-byte block and read and reset its error counter; the TCP/IP and UDP/IP framings
// also read a counter of global problems. Each framing is a class of its own with its own tick
// counter; everything else lives in the shared base.
namespace __zrb_sm_ethernet_modbus {

#pragma pack(push, 1)
struct ethernet_interface_settings {
    quint8 modbus_address;
    quint8 gateway_ip[4];
    quint8 subnet_mask[4];
    quint8 mac_address[6];
    quint8 device_ip[4];
    quint16 port;
    quint8 relay_to_rs485;
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(ethernet_interface_settings, 22);

// Modbus address 247, zero addresses, port 90, no relay.
ethernet_interface_settings default_settings();

class CZRB_sm_ethernet_modbus : public __zrb_submodule::CZRB_submodule_base {
public:
    // Answers 9, 10, 60 and 61; 63 only where the framing has the global counter.
    void process_answer(const command_data& answer) override;

    // Commands 60, 61 and 63 (logged, no payload).
    void request_error_counter();
    void reset_error_counter();
    void request_global_problem_counter();

    ethernet_interface_settings settings;
    quint32 error_counter = 0;

protected:
    CZRB_sm_ethernet_modbus(const QString& name, quint16 type_word, link_context* context,
                            quint8 module_number, void* owner_data);
    // Answer 63 of the framings that have the counter; false: not taken.
    virtual bool global_answer(const command_data&) { return false; }

    // Logged as the window's commands; `answer_size`: what the command brings back.
    void send_command(quint8 command, int answer_size);
};

// The TCP/IP and UDP/IP framings' part: the global problem counter.
class CZRB_sm_ethernet_modbus_ip : public CZRB_sm_ethernet_modbus {
public:
    quint16 global_problem_counter = 0;

protected:
    using CZRB_sm_ethernet_modbus::CZRB_sm_ethernet_modbus;
    bool global_answer(const command_data& answer) override;
};

} // namespace __zrb_sm_ethernet_modbus

namespace __zrb_sm_ethernet_modbus_rtu_tcp {
class CZRB_sm_ethernet_modbus_rtu_tcp : public __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus {
public:
    CZRB_sm_ethernet_modbus_rtu_tcp(quint16 type_word, link_context* context, quint8 module_number,
                                    void* owner_data);
    void periodic_request() override;
};
} // namespace __zrb_sm_ethernet_modbus_rtu_tcp

namespace __zrb_sm_ethernet_modbus_tcp {
class CZRB_sm_ethernet_modbus_tcp : public __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus_ip {
public:
    CZRB_sm_ethernet_modbus_tcp(quint16 type_word, link_context* context, quint8 module_number,
                                void* owner_data);
    void periodic_request() override;
};
} // namespace __zrb_sm_ethernet_modbus_tcp

namespace __zrb_sm_ethernet_modbus_rtu_udp {
class CZRB_sm_ethernet_modbus_rtu_udp : public __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus {
public:
    CZRB_sm_ethernet_modbus_rtu_udp(quint16 type_word, link_context* context, quint8 module_number,
                                    void* owner_data);
    void periodic_request() override;
};
} // namespace __zrb_sm_ethernet_modbus_rtu_udp

namespace __zrb_sm_ethernet_modbus_udp {
class CZRB_sm_ethernet_modbus_udp : public __zrb_sm_ethernet_modbus::CZRB_sm_ethernet_modbus_ip {
public:
    CZRB_sm_ethernet_modbus_udp(quint16 type_word, link_context* context, quint8 module_number,
                                void* owner_data);
    void periodic_request() override;
};
} // namespace __zrb_sm_ethernet_modbus_udp
