#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QtGlobal>
#include <array>
#include <optional>

// What the simulated device is: its description and its modules, as read from a profile file.
namespace zrb_sim {

struct module_profile {
    quint16 type_word = 0;                  // low byte the module type code, high byte its version x10
    QVector<quint16> submodule_types;       // type word of each submodule, by index (= mode value)
    QVector<QByteArray> submodule_settings; // block of commands 9/10 of each submodule; missing = empty
    quint32 custom_id = 0;              // answer to 20 of a customer-specific module (type 13) but module 0
    quint8 state = 0;                   // 0 = on
    QVector<quint8> valid_states{0, 1}; // values command 4 accepts
    quint8 mode = 0;                    // index of the active submodule
    QByteArray settings;                // block of commands 7/8; empty: the module has none
    // Simple modules need no code: canned answers by command, commands answered "accepted"
    // whatever their payload, and module-defined modes that command 6 accepts besides the
    // submodule indexes. A submodule's own (by index) apply while it is the active one.
    QMap<quint8, QByteArray> answers;
    QVector<quint8> accepts;
    QVector<quint8> modes;
    QVector<QMap<quint8, QByteArray>> submodule_answers;
    QVector<QVector<quint8>> submodule_accepts;
    // Free for module behaviours: the profile's "values" object (numbers and texts by name), then
    // whatever a behaviour or a test keeps there.
    QVariantMap values;

    quint8 type_code() const { return quint8(type_word & 0xFF); }
    quint8 version() const { return quint8(type_word >> 8); }
    int submodule_count() const { return submodule_types.size(); }
};

// Every description item may be missing ("not supported"): the device then answers its
// query with the command code + 0x80 and no payload.
struct device_profile {
    static constexpr int serial_size = 15;
    static constexpr int modification_size = 100;
    static constexpr int version_text_size = 17;

    std::optional<quint16> model_code = quint16(0);
    std::optional<quint16> software_version = quint16(10); // x10
    std::optional<quint16> hardware_version = quint16(10); // x10
    std::optional<QByteArray> serial = QByteArray();       // at most 15 bytes, zero padded on the wire
    std::optional<QByteArray> modification = QByteArray(); // at most 100 bytes
    struct version_info {
        std::array<quint8, 3> numbers{{0, 0, 0}};
        QByteArray text; // at most 17 bytes
    };
    std::optional<version_info> version = version_info{};
    QVector<module_profile> modules;

    // The profile file: a JSON object with decimal numbers and settings blocks as hex strings
    // (or arrays of hex strings, joined). See profiles/demo.json.
    static bool from_json(const QByteArray& json, device_profile& out, QString* error = nullptr);
    static bool load(const QString& path, device_profile& out, QString* error = nullptr);
    // The shipped demo device (profiles/demo.json, compiled in).
    static device_profile demo();
    // The number of the first customer-specific module (type 13) with this custom id, or -1.
    int custom_module(quint32 custom_id) const;
    // The number of the first module of this type code, or -1.
    int module_of_type(quint8 type) const;
};

} // namespace zrb_sim
