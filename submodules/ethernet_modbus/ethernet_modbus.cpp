/*
 * Holds the settings, counters and commands shared by the Ethernet module's Modbus framings. The
 * shared constructor starts from the default settings and sets the size expected for a settings
 * answer. process_answer sorts each answer by its command number into the settings block, the
 * error counter or the global counter. The three request methods queue logged commands without
 * payload through send_command. The four framings differ only in their name and in the class they
 * give fetch_settings_paced from periodic_request.
 */
#include "submodules/ethernet_modbus/ethernet_modbus.h"

namespace __zrb_sm_ethernet_modbus {

ethernet_interface_settings default_settings() {
    ethernet_interface_settings s{};
    s.modbus_address = 247;
    s.port = 90;
    return s;
}

CZRB_sm_ethernet_modbus::CZRB_sm_ethernet_modbus(const QString& name, quint16 type_word,
                                                 link_context* context, quint8 module_number,
                                                 void* owner_data)
    : CZRB_submodule_base(name, type_word, 10, context, module_number, owner_data),
      settings(default_settings()) {
    // The size of the packed block, 22 bytes.
    settings_answer_size = sizeof(ethernet_interface_settings);
}

void CZRB_sm_ethernet_modbus::process_answer(const command_data& answer) {
    switch (answer.command) {
    case 9:
        // Copies the settings answer into `settings`, limited to the block's size.
        take_settings(answer, &settings, sizeof settings);
        break;
    case 10:
        standard_answer(answer);
        break;
    case 60:
        // The log line is written only when take_block reports the block taken.
        if (take_block(answer, error_counter))
            log(QStringLiteral("значение счетчика ошибок обновлено"), 2);
        break;
    case 61:
        // The count shown stays until it is read again.
        report_answer(answer, QStringLiteral("счетчик ошибок сброшен"),
                      QStringLiteral("в сбросе счетчика ошибок отказано"));
        break;
    case 63:
        // Virtual: the plain framings' base version returns false and ignores the answer; the IP
        // framings store the counter.
        global_answer(answer);
        break;
    // Any other command number is ignored.
    default:
        break;
    }
}

void CZRB_sm_ethernet_modbus::send_command(quint8 command, int answer_size) {
    // nullptr and 0 mean the command carries no payload; the second text is logged when the link
    // buffer is full and the command is put off.
    queue_logged(command, nullptr, 0, QStringLiteral("запрос выполнения команды..."),
                 QStringLiteral("запрос выполнения команды отложен, т.к. буфер связи переполнен"),
                 answer_size);
}

void CZRB_sm_ethernet_modbus::request_error_counter() {
    // Expects 4 bytes back, the size of the quint32 counter.
    send_command(60, sizeof error_counter);
}

void CZRB_sm_ethernet_modbus::reset_error_counter() {
    // A reset brings back only the short acknowledgement, no counter.
    send_command(61, zrb_records::short_answer);
}

void CZRB_sm_ethernet_modbus::request_global_problem_counter() {
    // Expects 2 bytes, the size of global_problem_counter.
    send_command(63, sizeof(quint16)); // the global problem counter
}

bool CZRB_sm_ethernet_modbus_ip::global_answer(const command_data& answer) {
    // A refused block returns false without logging.
    if (!take_block(answer, global_problem_counter))
        return false;
    log(QStringLiteral("счетчик глобальных проблем обновлен"), 2);
    return true;
}

} // namespace __zrb_sm_ethernet_modbus

namespace __zrb_sm_ethernet_modbus_rtu_tcp {
CZRB_sm_ethernet_modbus_rtu_tcp::CZRB_sm_ethernet_modbus_rtu_tcp(quint16 type_word, link_context* context,
                                                                 quint8 module_number, void* owner_data)
    : CZRB_sm_ethernet_modbus(QStringLiteral("Modbus RTU over TCP/IP"), type_word, context, module_number,
                              owner_data) {}

void CZRB_sm_ethernet_modbus_rtu_tcp::periodic_request() {
    // Passes its own class to fetch_settings_paced; the rtu_udp, tcp and udp framings do the same
    // with their own classes.
    fetch_settings_paced<CZRB_sm_ethernet_modbus_rtu_tcp>();
}
} // namespace __zrb_sm_ethernet_modbus_rtu_tcp

namespace __zrb_sm_ethernet_modbus_tcp {
CZRB_sm_ethernet_modbus_tcp::CZRB_sm_ethernet_modbus_tcp(quint16 type_word, link_context* context,
                                                         quint8 module_number, void* owner_data)
    : CZRB_sm_ethernet_modbus_ip(QStringLiteral("Modbus TCP/IP"), type_word, context, module_number,
                                 owner_data) {}

void CZRB_sm_ethernet_modbus_tcp::periodic_request() {
    fetch_settings_paced<CZRB_sm_ethernet_modbus_tcp>();
}
} // namespace __zrb_sm_ethernet_modbus_tcp

namespace __zrb_sm_ethernet_modbus_rtu_udp {
CZRB_sm_ethernet_modbus_rtu_udp::CZRB_sm_ethernet_modbus_rtu_udp(quint16 type_word, link_context* context,
                                                                 quint8 module_number, void* owner_data)
    : CZRB_sm_ethernet_modbus(QStringLiteral("Modbus RTU over UDP/IP"), type_word, context, module_number,
                              owner_data) {}

void CZRB_sm_ethernet_modbus_rtu_udp::periodic_request() {
    fetch_settings_paced<CZRB_sm_ethernet_modbus_rtu_udp>();
}
} // namespace __zrb_sm_ethernet_modbus_rtu_udp

namespace __zrb_sm_ethernet_modbus_udp {
CZRB_sm_ethernet_modbus_udp::CZRB_sm_ethernet_modbus_udp(quint16 type_word, link_context* context,
                                                         quint8 module_number, void* owner_data)
    : CZRB_sm_ethernet_modbus_ip(QStringLiteral("Modbus UDP/IP"), type_word, context, module_number,
                                 owner_data) {}

void CZRB_sm_ethernet_modbus_udp::periodic_request() {
    fetch_settings_paced<CZRB_sm_ethernet_modbus_udp>();
}
} // namespace __zrb_sm_ethernet_modbus_udp
