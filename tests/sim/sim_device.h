#pragma once

#include "tests/sim/sim_behaviour.h"
#include "tests/sim/sim_profile.h"

#include <QByteArray>
#include <QHash>
#include <QVariantMap>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

// The simulated ZRB device: one request packet in, one answer packet out.
namespace zrb_sim {

constexpr quint8 accept_byte = 0xF0;
constexpr quint8 refuse_byte = 0x01;
constexpr quint8 not_supported_flag = 0x80; // answer code of a query the device does not know

// Largest answer packet each link carries.
constexpr int serial_ceiling = 250; // serial line and TCP protocol 0
constexpr int tcp_ceiling = 246;    // TCP protocol 1
constexpr int usb_ceiling = 250;    // one USB report

struct request_record {
    quint8 module = 0;
    quint8 command = 0;
    QByteArray payload;
};
bool operator==(const request_record& a, const request_record& b);

// [count][L][module][command][payload]... ; parse_packet is strict: the records must fill the packet exactly.
QByteArray build_packet(const QVector<request_record>& records);
bool parse_packet(const QByteArray& packet, QVector<request_record>& out);

enum class fault {
    no_answer,     // the answer (or the matching records of it) is not sent
    late,          // the answer frame goes out just before the answer to the next request
    wrong_length,  // the answer payload is one byte too long (one too short when it cannot grow)
    refuse,        // the request is not carried out and answered with the refusal byte
    duplicate,     // the answer frame is written twice
    bad_crc,       // the frame check is corrupted (protocol 1, which has none: the length field)
    split,         // the answer frame is written in two parts, the second with the next answer
    wrong_address, // the answer carries another device address
};
// "no_answer" ... "wrong_address"; false for an unknown name.
bool fault_from_name(const QString& name, fault& out);
QString fault_name(fault f);

// Effects for the link layer: what the server must do to the answer frame.
struct frame_effects {
    bool late = false;
    bool duplicate = false;
    bool bad_crc = false;
    bool split = false;
    bool wrong_address = false;
    bool any() const { return late || duplicate || bad_crc || split || wrong_address; }
};

// Live state of one module. Starts as the module's profile; stored copies are what
// commands 11 and 12 save and load.
struct module_state : module_profile {
    int number = 0;
    QByteArray stored_settings;
    QVector<QByteArray> stored_submodule_settings;
    quint8 stored_mode = 0;
    quint32 variant = 0; // the device's model code for type 11, the custom id for type 13, else 0
    std::shared_ptr<module_behaviour> behaviour;                     // null: profile only
    QVector<std::shared_ptr<module_behaviour>> submodule_behaviours; // by submodule index

    // The block of commands 9/10: that of the active submodule; null when the mode selects none.
    QByteArray* active_submodule_settings();
    // The active submodule's behaviour; null when the mode selects none or it has none.
    module_behaviour* active_submodule_behaviour();
};

class device {
public:
    using fault = zrb_sim::fault;
    using request_record = zrb_sim::request_record;

    explicit device(const device_profile& profile);

    // The device's logic: the answer packet to one request packet, never longer than `ceiling`
    // (answer records that do not fit are left out). Empty: nothing to send. Frame faults are
    // reported in `effects` for the link layer to apply.
    QByteArray process(const QByteArray& request_packet, int ceiling, frame_effects& effects);
    // The same without the frame faults (for callers that carry packets bare).
    QByteArray handle_packet(const QByteArray& request_packet, int ceiling);

    // Every request record received in well-formed packets, in order.
    const QVector<request_record>& received() const { return received_; }
    void clear_received() { received_.clear(); }
    void set_recording(bool on) { recording_ = on; } // off for long runs

    // Frames and packets counted and ignored (the servers add the frames they drop).
    int malformed() const { return malformed_; }
    // Answer records left out of their packet for lack of room (each also written on stderr): a
    // program that asks for more than one answer packet carries. Tests fail on any unless they want it.
    int left_out() const { return left_out_; }
    void clear_left_out() { left_out_ = 0; }
    void add_malformed(int n = 1) { malformed_ += n; }
    // Request packets handed to process() so far (the index of the next one).
    quint64 frames() const { return frames_; }

    // A fault for the answers to requests for `module` and `command` (-1: any), for `times`
    // answers (-1: for ever). no_answer, refuse and wrong_length touch the matching records only
    // (no_answer for any module and command drops the whole answer); the others act on the
    // whole answer frame that holds a matching record.
    void set_fault(fault f, int module = -1, int command = -1, int times = -1);
    void clear_faults(); // the rules and the schedule
    // The fault for the answer to the N-th request packet (0-based), on the whole answer.
    void set_frame_schedule(std::function<std::optional<fault>(quint64 frame_index)> schedule);

    module_state& module(int number) { return modules_[number]; }
    const module_state& module(int number) const { return modules_[number]; }
    int module_count() const { return modules_.size(); }
    device_profile& profile() { return profile_; } // the description items of module 0

    // One behaviour shared by every module of a type, seen before the modules' own (tests).
    void set_behaviour(quint8 module_type_code, std::shared_ptr<module_behaviour> behaviour);
    // Gives every module and submodule a new behaviour of its own from the registry (replacing
    // what it had; none where the registry has none).
    void install(const behaviour_registry& registry);
    // A module's (submodule < 0) or submodule's behaviour as its own class; null when it is not one.
    template <class B> B* behaviour_as(int module, int submodule = -1) {
        if (module < 0 || module >= modules_.size())
            return nullptr;
        module_state& m = modules_[module];
        if (submodule < 0)
            return dynamic_cast<B*>(m.behaviour.get());
        if (submodule >= m.submodule_behaviours.size())
            return nullptr;
        return dynamic_cast<B*>(m.submodule_behaviours[submodule].get());
    }

    // Sees every request packet and the answer packet given for it (empty: none).
    void set_observer(std::function<void(const QByteArray& request, const QByteArray& answer)> observer);

private:
    struct rule {
        fault kind;
        int module;
        int command;
        int times;
        bool matches(const request_record& r) const {
            return (module < 0 || module == r.module) && (command < 0 || command == r.command);
        }
        bool any_traffic() const { return module < 0 && command < 0; }
    };
    struct answer_record {
        quint8 module;
        quint8 command;
        QByteArray payload;
    };

    std::optional<answer_record> execute(const request_record& r);
    std::optional<answer_record> device_query(module_state& m, const request_record& r);
    std::optional<answer_record> canned(module_state& m, const request_record& r);
    QByteArray answer_packet(const QVector<answer_record>& answers, int ceiling);

    device_profile profile_;
    QVector<module_state> modules_;
    QHash<quint8, std::shared_ptr<module_behaviour>> behaviours_;
    QVector<request_record> received_;
    QVector<rule> rules_;
    std::function<std::optional<fault>(quint64)> schedule_;
    std::function<void(const QByteArray&, const QByteArray&)> observer_;
    int malformed_ = 0;
    int left_out_ = 0;
    quint64 frames_ = 0;
    bool recording_ = true;
};

} // namespace zrb_sim
