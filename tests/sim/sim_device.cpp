/*
 * Simulates the device side of the packet protocol. process parses one request packet into records
 * and ticks every module's behaviours. It then works out which configured faults hit this frame,
 * answers each record and packs the answers into one packet no longer than the link's ceiling. A
 * record is offered first to the behaviour shared by the module's type, then to the module's own
 * behaviour, then to its active submodule's behaviour. Only after those come the built-in
 * commands, the module-0 description queries and the profile's canned answers. Fault rules and the
 * schedule persist between calls; rules with a positive count are used up and removed.
 */
#include "tests/sim/sim_device.h"

#include <cstdio>

#include <QStringList>
#include <algorithm>

namespace zrb_sim {

namespace {

// Indexed by the fault enumerator's value, so the order here must stay that of the enum;
// fault_from_name and fault_name both rely on it.
const char* const fault_names[] = {"no_answer", "late",    "wrong_length", "refuse",
                                   "duplicate", "bad_crc", "split",        "wrong_address"};

// Little-endian: 0x1234 gives the bytes 0x34, 0x12.
QByteArray word_le(quint16 w) {
    QByteArray b(2, '\0');
    b[0] = char(w & 0xFF);
    b[1] = char(w >> 8);
    return b;
}

// Lowest byte first: 0x01020304 gives 04 03 02 01.
QByteArray dword_le(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}

// Fixed-size text field: cut to size, then zero-filled; "AB" at size 4 gives 'A', 'B', 0, 0.
QByteArray padded(const QByteArray& text, int size) {
    QByteArray b = text.left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

QByteArray one(quint8 b) {
    return QByteArray(1, char(b));
}

// The faults that act on single answer records; every other kind acts on the whole answer frame
// through frame_effects.
bool is_record_fault(fault f) {
    return f == fault::no_answer || f == fault::refuse || f == fault::wrong_length;
}

// Record faults fall to the default branch and leave the effects untouched; process handles them
// per record.
void set_effect(frame_effects& fx, fault f) {
    switch (f) {
    case fault::late:
        fx.late = true;
        break;
    case fault::duplicate:
        fx.duplicate = true;
        break;
    case fault::bad_crc:
        fx.bad_crc = true;
        break;
    case fault::split:
        fx.split = true;
        break;
    case fault::wrong_address:
        fx.wrong_address = true;
        break;
    default:
        break;
    }
}

// A 251-byte payload already makes a 254-byte record (payload plus length, module and command
// bytes), the most answer_packet keeps. Growing it would get the record left out, so it shrinks by
// one instead and the wrong length still reaches the program.
void lengthen(QByteArray& payload) {
    if (payload.size() < 251)
        payload.append('\0');
    else
        payload.chop(1);
}

} // namespace

bool operator==(const request_record& a, const request_record& b) {
    return a.module == b.module && a.command == b.command && a.payload == b.payload;
}

// Writes the record count, then per record a length byte that counts itself, the module and
// command bytes and the payload. One record for module 2, command 7 with payload 10 11 gives 01 05
// 02 07 10 11.
QByteArray build_packet(const QVector<request_record>& records) {
    QByteArray p(1, char(records.size()));
    for (const request_record& r : records) {
        p.append(char(r.payload.size() + 3));
        p.append(char(r.module));
        p.append(char(r.command));
        p.append(r.payload);
    }
    return p;
}

// Rejects an empty packet, a packet over 255 bytes, a record shorter than three bytes or running
// past the end, and bytes left after the last counted record. out is cleared first, so on failure
// it may hold the records read so far. For example, 01 03 00 05 gives module 0, command 5, empty
// payload, while 01 03 00 05 FF fails on the trailing byte.
bool parse_packet(const QByteArray& packet, QVector<request_record>& out) {
    out.clear();
    if (packet.isEmpty() || packet.size() > 255)
        return false;
    const auto* b = reinterpret_cast<const quint8*>(packet.constData());
    const int count = b[0];
    int pos = 1;
    for (int i = 0; i < count; ++i) {
        // The count byte may claim more records than the packet holds.
        if (pos >= packet.size())
            return false;
        const int length = b[pos];
        if (length < 3 || pos + length > packet.size())
            return false;
        out.append(request_record{b[pos + 1], b[pos + 2], packet.mid(pos + 3, length - 3)});
        pos += length;
    }
    return pos == packet.size();
}

bool fault_from_name(const QString& name, fault& out) {
    // Linear search; the position of the matching name is the enumerator value.
    for (int i = 0; i < int(sizeof fault_names / sizeof *fault_names); ++i) {
        if (name == QLatin1String(fault_names[i])) {
            out = fault(i);
            return true;
        }
    }
    return false;
}

QString fault_name(fault f) {
    return QString::fromLatin1(fault_names[int(f)]);
}

// The block sits in submodule_settings at the index given by mode; a mode at or beyond the
// submodule count selects no submodule and gives null.
QByteArray* module_state::active_submodule_settings() {
    if (mode >= submodule_count())
        return nullptr;
    // Grown with empty blocks when shorter than the submodule count so that indexing by mode stays
    // in range; the returned pointer points into the vector and lapses when the vector is resized
    // or reassigned.
    if (submodule_settings.size() < submodule_count())
        submodule_settings.resize(submodule_count());
    return &submodule_settings[mode];
}

// mode indexes the behaviours install created per submodule; null when mode is past them or the
// slot holds none.
module_behaviour* module_state::active_submodule_behaviour() {
    if (mode >= submodule_behaviours.size())
        return nullptr;
    return submodule_behaviours[mode].get();
}

device::device(const device_profile& profile) : profile_(profile) {
    modules_.reserve(profile.modules.size());
    for (int i = 0; i < profile.modules.size(); ++i) {
        module_state m;
        // Copies only the profile part; number, the stored copies and the behaviours are set below
        // or by install.
        static_cast<module_profile&>(m) = profile.modules.at(i);
        m.number = i;
        // One block per submodule, empty at the start.
        m.submodule_settings.resize(m.submodule_count());
        // The stored copies start equal to the live values, so command 12 sent before any 11
        // restores the profile's values.
        m.stored_settings = m.settings;
        m.stored_submodule_settings = m.submodule_settings;
        m.stored_mode = m.mode;
        modules_.append(m);
    }
}

// A count of zero adds nothing; a negative count never runs out, since process decrements only
// positive counts.
void device::set_fault(fault f, int module, int command, int times) {
    if (times != 0)
        rules_.append(rule{f, module, command, times});
}

// Drops the frame schedule as well as the rules.
void device::clear_faults() {
    rules_.clear();
    schedule_ = nullptr;
}

void device::set_frame_schedule(std::function<std::optional<fault>(quint64)> schedule) {
    schedule_ = std::move(schedule);
}

// A null behaviour removes the type's shared behaviour.
void device::set_behaviour(quint8 module_type_code, std::shared_ptr<module_behaviour> behaviour) {
    if (behaviour)
        behaviours_.insert(module_type_code, std::move(behaviour));
    else
        behaviours_.remove(module_type_code);
}

void device::install(const behaviour_registry& registry) {
    // A device without a model code gives its type-11 modules variant 0.
    const quint16 model = profile_.model_code ? *profile_.model_code : 0;
    for (module_state& m : modules_) {
        m.variant = m.type_code() == 11 ? model : m.type_code() == 13 ? m.custom_id : 0;
        m.behaviour = registry.make_module(m.type_code(), m.variant);
        if (m.behaviour)
            m.behaviour->owner = this;
        // Earlier submodule behaviours are replaced. There is one slot per entry of
        // submodule_types, null where the registry has none, so slot indexes match the submodule
        // indexes that mode selects.
        m.submodule_behaviours.clear();
        for (quint16 word : m.submodule_types) {
            m.submodule_behaviours.append(
                registry.make_submodule(m.type_code(), m.variant, quint8(word & 0xFF)));
            if (m.submodule_behaviours.last())
                m.submodule_behaviours.last()->owner = this;
        }
    }
    // installed runs in a second pass, after every module and submodule has its behaviour, so a
    // module's installed can already reach the other modules' behaviours.
    for (module_state& m : modules_)
        if (m.behaviour)
            m.behaviour->installed(*this, m);
}

void device::set_observer(std::function<void(const QByteArray&, const QByteArray&)> observer) {
    observer_ = std::move(observer);
}

QByteArray device::handle_packet(const QByteArray& request_packet, int ceiling) {
    frame_effects ignored;
    return process(request_packet, ceiling, ignored);
}

QByteArray device::process(const QByteArray& request_packet, int ceiling, frame_effects& effects) {
    effects = frame_effects{};
    // The index is taken before parsing, so malformed packets also advance the frame index the
    // schedule sees.
    const quint64 index = frames_++;
    QVector<request_record> records;
    // A malformed packet gets no ticks, no faults and no answer, and uses up no rule.
    if (!parse_packet(request_packet, records)) {
        ++malformed_;
        if (observer_)
            observer_(request_packet, QByteArray());
        return QByteArray();
    }
    if (recording_)
        received_ += records;

    // Each module's behaviours tick once per well-formed packet, before any record runs, in the
    // same order execute consults them.
    for (module_state& m : modules_) {
        const auto b = behaviours_.constFind(m.type_code());
        if (b != behaviours_.constEnd())
            b.value()->tick(m);
        if (m.behaviour)
            m.behaviour->tick(m);
        if (module_behaviour* sub = m.active_submodule_behaviour())
            sub->tick(m);
    }

    // Which faults hit this answer: the schedule's on everything, each rule on the records it matches.
    bool scheduled = false;
    fault scheduled_kind = fault::no_answer;
    if (schedule_) {
        if (const std::optional<fault> f = schedule_(index)) {
            scheduled = true;
            scheduled_kind = *f;
        }
    }
    // A refuse bit means the record is not executed; a no_answer bit means it is executed but its
    // answer is dropped; a wrong_length bit alters the answer's size.
    QVector<quint8> record_faults(records.size(), 0); // bit per record fault kind
    auto bit = [](fault f) { return quint8(1u << int(f)); };
    bool drop_all = false;
    // A scheduled record fault marks every record, and a scheduled frame fault sets its flag; a
    // scheduled no_answer also drops the whole answer, which covers a packet with no records.
    if (scheduled) {
        if (is_record_fault(scheduled_kind))
            record_faults.fill(bit(scheduled_kind));
        else
            set_effect(effects, scheduled_kind);
        drop_all = scheduled_kind == fault::no_answer;
    }
    for (rule& r : rules_) {
        bool hit = false;
        for (int i = 0; i < records.size(); ++i) {
            if (r.matches(records.at(i))) {
                hit = true;
                if (is_record_fault(r.kind))
                    record_faults[i] |= bit(r.kind);
            }
        }
        // An empty request packet is traffic too, for the faults that act on the whole answer.
        if (!hit && r.any_traffic() && records.isEmpty() &&
            (r.kind == fault::no_answer || !is_record_fault(r.kind)))
            hit = true;
        // A rule that matched nothing keeps its count.
        if (!hit)
            continue;
        if (is_record_fault(r.kind)) {
            // For an any-traffic no_answer rule, drop_all also covers the empty packet, where
            // there is no record to mark.
            if (r.kind == fault::no_answer && r.any_traffic())
                drop_all = true;
        } else {
            set_effect(effects, r.kind);
        }
        // One use per frame, however many records the rule matched; negative counts stay.
        if (r.times > 0)
            --r.times;
    }
    // Exhausted rules are removed after the pass, not while iterating over rules_.
    rules_.erase(std::remove_if(rules_.begin(), rules_.end(), [](const rule& r) { return r.times == 0; }),
                 rules_.end());

    QVector<answer_record> answers;
    answers.reserve(records.size());
    int silenced = 0;
    for (int i = 0; i < records.size(); ++i) {
        const request_record& r = records.at(i);
        std::optional<answer_record> a;
        // A refused record is not executed; it gets the refusal byte only when the module exists,
        // matching execute, which answers nothing for a missing module.
        if (record_faults[i] & bit(fault::refuse)) {
            if (r.module < modules_.size())
                a = answer_record{r.module, r.command, one(refuse_byte)};
        } else {
            a = execute(r);
        }
        // Silenced records were still executed above, so their changes to module state happen;
        // only their answers are dropped.
        if (record_faults[i] & bit(fault::no_answer)) {
            ++silenced;
            continue;
        }
        // execute gives none for a module number past the last module.
        if (!a)
            continue;
        // Applied after execution, so a refusal answer can be lengthened too.
        if (record_faults[i] & bit(fault::wrong_length))
            lengthen(a->payload);
        answers.append(*a);
    }
    // When every record is silenced, nothing is sent, rather than a packet holding only a zero
    // count.
    if (!records.isEmpty() && silenced == records.size())
        drop_all = true;

    // Otherwise zero answers still give a packet: the single count byte 00.
    const QByteArray answer = drop_all ? QByteArray() : answer_packet(answers, ceiling);
    // With nothing sent, there is no frame for the link layer to alter.
    if (drop_all)
        effects = frame_effects{};
    if (observer_)
        observer_(request_packet, answer);
    return answer;
}

QByteArray device::answer_packet(const QVector<answer_record>& answers, int ceiling) {
    ceiling = qBound(1, ceiling, 255);
    QByteArray p(1, '\0');
    int count = 0;
    for (const answer_record& a : answers) {
        const int length = a.payload.size() + 3;
        // A record that does not fit is skipped and the loop goes on, so a later, smaller one may
        // still fit. With ceiling 250 and only the count byte used, a 247-byte payload makes
        // length 250 and 1 + 250 > 250, so it is left out, while a following 2-byte payload
        // (length 5) still goes in.
        if (length > 254 || p.size() + length > ceiling) {
            // A device leaves out what does not fit; here it is said, for the program asked for it.
            ++left_out_;
            std::fprintf(
                stderr,
                "zrb_sim: answer of module %d to command %d left out: %d bytes do not fit (%d of %d used)\n",
                a.module, a.command, length, int(p.size()), ceiling);
            continue;
        }
        p.append(char(length));
        p.append(char(a.module));
        p.append(char(a.command));
        p.append(a.payload);
        ++count;
    }
    // The count is written last, once it is known how many records fit.
    p[0] = char(count);
    return p;
}

std::optional<device::answer_record> device::execute(const request_record& r) {
    if (r.module >= modules_.size())
        return std::nullopt; // no such module: nobody answers
    module_state& m = modules_[r.module];
    const auto behaviour = behaviours_.constFind(m.type_code());
    // Each behaviour may decline by returning false, passing the record on; the first one that
    // takes it answers with whatever payload it wrote.
    if (behaviour != behaviours_.constEnd()) {
        QByteArray payload;
        if (behaviour.value()->handle(m, r, payload))
            return answer_record{r.module, r.command, payload};
    }
    if (m.behaviour) {
        QByteArray payload;
        if (m.behaviour->handle(m, r, payload))
            return answer_record{r.module, r.command, payload};
    }
    if (module_behaviour* sub = m.active_submodule_behaviour()) {
        QByteArray payload;
        if (sub->handle(m, r, payload))
            return answer_record{r.module, r.command, payload};
    }
    const auto answer = [&](const QByteArray& payload) {
        return answer_record{r.module, r.command, payload};
    };
    const auto accepted = [&](bool ok) { return answer(one(ok ? accept_byte : refuse_byte)); };
    const int size = r.payload.size();
    switch (r.command) {
    case 0:
        return answer(word_le(m.type_word));
    case 1:
        return answer(one(quint8(m.submodule_count())));
    // Needs exactly one byte naming an existing submodule; anything else is answered as not
    // supported.
    case 2:
        if (size == 1 && quint8(r.payload[0]) < m.submodule_count())
            return answer(word_le(m.submodule_types.at(quint8(r.payload[0]))));
        break;
    case 3:
        return answer(one(m.state));
    // Only a state listed in valid_states is taken; a refusal leaves the state unchanged.
    case 4: {
        const bool ok = size == 1 && m.valid_states.contains(quint8(r.payload[0]));
        if (ok)
            m.state = quint8(r.payload[0]);
        return accepted(ok);
    }
    case 5:
        return answer(one(m.mode));
    // A submodule index or any listed mode is taken; a listed mode at or past the submodule count
    // selects no submodule, so commands 9 and 10 then find no block.
    case 6: {
        const bool ok = size == 1 && (quint8(r.payload[0]) < m.submodule_count() ||
                                      m.modes.contains(quint8(r.payload[0])));
        if (ok)
            m.mode = quint8(r.payload[0]);
        return accepted(ok);
    }
    case 7:
        return answer(m.settings);
    case 8: {
        // A module without a block has nothing to set.
        const bool ok = !m.settings.isEmpty() && size == m.settings.size();
        if (ok)
            m.settings = r.payload;
        return accepted(ok);
    }
    // With no active submodule, 9 is answered as not supported, while 10 answers the refusal byte.
    case 9:
        if (QByteArray* block = m.active_submodule_settings())
            return answer(*block);
        break;
    case 10: {
        QByteArray* block = m.active_submodule_settings();
        const bool ok = block && !block->isEmpty() && size == block->size();
        if (ok)
            *block = r.payload;
        return accepted(ok);
    }
    // Snapshots settings, every submodule block and the mode for command 12; state is not stored.
    case 11:
        m.stored_settings = m.settings;
        m.stored_submodule_settings = m.submodule_settings;
        m.stored_mode = m.mode;
        return accepted(true);
    case 12:
        m.settings = m.stored_settings;
        m.submodule_settings = m.stored_submodule_settings;
        m.mode = m.stored_mode;
        return accepted(true);
    // Codes above 12 go to the description queries, then to the canned answers; code 40 with
    // neither answers 0xA8 with no payload.
    default:
        if (auto a = device_query(m, r))
            return a;
        if (auto a = canned(m, r))
            return a;
        break;
    }
    // Not known (or not applicable here): the command code with the high bit set, no payload.
    return answer_record{r.module, quint8(r.command | not_supported_flag), QByteArray()};
}

// At each level, fixed answers come before bare acceptances; a command listed as accepted answers
// the accept byte alone.
std::optional<device::answer_record> device::canned(module_state& m, const request_record& r) {
    const auto answer = [&](const QByteArray& payload) {
        return std::optional<answer_record>(answer_record{r.module, r.command, payload});
    };
    // The active submodule's first, then the module's own.
    if (m.mode < m.submodule_answers.size() && m.submodule_answers[m.mode].contains(r.command))
        return answer(m.submodule_answers[m.mode].value(r.command));
    if (m.mode < m.submodule_accepts.size() && m.submodule_accepts[m.mode].contains(r.command))
        return answer(one(accept_byte));
    if (m.answers.contains(r.command))
        return answer(m.answers.value(r.command));
    if (m.accepts.contains(r.command))
        return answer(one(accept_byte));
    return std::nullopt;
}

std::optional<device::answer_record> device::device_query(module_state& m, const request_record& r) {
    const auto answer = [&](const QByteArray& payload) {
        return std::optional<answer_record>(answer_record{r.module, r.command, payload});
    };
    // Module 0 always answers 20 with the module count, also when it is customer-specific: the
    // program then takes the one byte as "no custom id".
    if (r.command == 20 && m.number == 0)
        return answer(one(quint8(modules_.size())));
    // Type-13 modules other than module 0 answer 20 with their custom id as four bytes, lowest
    // first.
    if (r.command == 20 && m.type_code() == 13)
        return answer(dword_le(m.custom_id));
    // The remaining queries exist only on module 0; other modules fall through to the canned
    // answers.
    if (m.number != 0)
        return std::nullopt;
    const device_profile& p = profile_;
    // Each query answers only when the profile has the item; otherwise the empty optional sends
    // the command on to the canned answers, then to not supported.
    switch (r.command) {
    case 21:
        return p.model_code ? answer(word_le(*p.model_code)) : std::nullopt;
    case 22:
        return p.hardware_version ? answer(word_le(*p.hardware_version)) : std::nullopt;
    case 23:
        return p.software_version ? answer(word_le(*p.software_version)) : std::nullopt;
    case 24:
        return p.serial ? answer(padded(*p.serial, device_profile::serial_size)) : std::nullopt;
    case 31:
        return p.modification ? answer(padded(*p.modification, device_profile::modification_size))
                              : std::nullopt;
    case 32:
        // One byte per version number, followed by the text padded to its fixed size.
        if (p.version) {
            QByteArray b;
            for (quint8 n : p.version->numbers)
                b.append(char(n));
            b.append(padded(p.version->text, device_profile::version_text_size));
            return answer(b);
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace zrb_sim
