#pragma once

#include "core/submodule_base.h"
#include "core/wire.h"

namespace __zrb_sm_rs485_modbus {

#pragma pack(push, 1)
struct modbus_port_settings {
    quint8 mode;       // 0 slave, 1 master
    quint8 address;    // the port's own Modbus address
    quint16 timeout;   // request time-out, ms
    quint32 baud_rate; // bit/s
    quint8 parity;     // 0 even, 1 odd, 4 none (the device's coding)
    quint8 stop_bits;  // 0 one, 1 one and a half, 2 two
};
#pragma pack(pop)
ZRB_WIRE_BLOCK(modbus_port_settings, 10);

// One Modbus transaction as the console asks for it.
struct modbus_request {
    quint8 slave_address = 0;
    quint32 function = 0;
    quint16 start_address = 0;
    quint16 count = 0;
    quint8 auto_update = 0;
};

// The RS-485 port running Modbus: its settings block (commands 9 and 10), its error counter
// (60 read, 61 reset) and, as a master, transactions on the line run for the user:
//   1 send the frame (63) → 2 await acceptance → 3 ask the status (62) → 4 await it
//   → 5 fetch the slave's response (64) → 6 await it → 0, or 1 again with auto-update.
// Each waiting state gives up after 10 ticks; the two reads (status and response) are asked once
// more first. A step whose request is not taken into the packet stays due, within the same limit.
class CZRB_sm_rs485_modbus : public __zrb_submodule::CZRB_submodule_base {
public:
    static constexpr int element_capacity = 2000;
    static constexpr int wait_limit = 10;
    static constexpr qint32 success = 11;

    CZRB_sm_rs485_modbus(quint16 type_word, link_context* context, quint8 module_number, void* owner_data);

    void process_answer(const command_data& answer) override;
    void periodic_request() override;

    // Commands 60 (the 4-byte counter) and 61, logged as the window's commands.
    void request_error_counter();
    void reset_error_counter();

    // Stores the request, composes its frame and starts a new exchange (abandoning a running one).
    // A count the function cannot carry (its frame would pass 255 bytes or the table) is refused
    // with a log line and nothing changes; the result tells which.
    bool build_request(const modbus_request& r);
    // Ends a running exchange without a message; answers still on their way are ignored.
    void stop_exchange();
    // Checks the slave's response against the request and decodes read data into the elements.
    // A rejection leaves its reason in result_code.
    bool check_response(const quint8* response, int length);

    // The largest element count `function` carries (the table's size for codes without a count).
    static int count_limit(quint32 function);
    // The longest response the slave may give to `r` (its data, an echo or an exception);
    // 0 for a function whose response the program cannot foresee.
    static int response_size(const modbus_request& r);
    static bool is_write_function(quint32 function);
    // "Результат:\n<text>", or "Результат: неизвестен".
    static QString result_text(qint32 code);

    quint32 exchange_state = 0;
    modbus_request request;
    quint16 wait_counter = 0;
    modbus_port_settings settings{0, 247, 100, 115200, 4, 0};
    quint8 values_updated = 0;
    quint8 request_length = 0;
    quint8 request_pdu[255] = {};
    qint16 elements[element_capacity] = {};
    quint32 error_counter = 0;
    qint32 result_code = success;

private:
    void exchange_answer(const command_data& answer);
    void exchange_failed();
    // Queues a step's request: on success the exchange moves to `next`; a request left out stays
    // due and counts towards the wait limit.
    void exchange_step(quint8 command, const quint8* payload, quint8 length, int answer_size, quint32 next);
    // A waiting state's tick: the read `again` (0: none) is asked once more before the failure.
    void exchange_wait(quint32 again);
    int response_answer() const;

    bool read_resent = false;
};

} // namespace __zrb_sm_rs485_modbus
