/*
 * Turns a JSON profile into a device_profile. Every key is read through `reader`, which keeps only
 * the first error, prefixed with a dotted path such as "modules[2].submodules[0].settings".
 * from_json reads the description items first and then each module; a module reads its type word,
 * numbers, settings block, canned answers, modes, values and submodules in that order. The result
 * is built in a local profile and copied to the caller only when no error was recorded, so a
 * failed parse leaves the caller's profile as it was. load adds file reading and puts the path in
 * front of the error; demo registers the compiled-in resource and loads it. module_of_type and
 * custom_module scan the parsed modules in order and return the first match.
 */
#include "tests/sim/sim_profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtDebug>
#include <cctype>
#include <cmath>
#include <limits>

// Outside any namespace: the resource initialiser of a static library must be named from here.
static void init_sim_resources() {
    // This registers the resources linked in from the static library. Without the call, the
    // ":/zrb_sim/..." path that demo loads may not be found.
    Q_INIT_RESOURCE(zrb_sim);
}

namespace zrb_sim {

namespace {

// A profile writes this exact string in place of a description item to mark the item as missing.
// Any other spelling is read as a wrong value and rejected.
const QString not_supported = QStringLiteral("not supported");

// Collects the first error with the path of the value it concerns.
struct reader {
    // Stays empty while everything reads well; otherwise holds "path: message" for the first
    // failure.
    QString error;

    // Only the first failure is kept, so the message names the earliest bad value. Returning false
    // lets callers write `return fail(...)`.
    bool fail(const QString& where, const QString& what) {
        if (error.isEmpty())
            error = where + QStringLiteral(": ") + what;
        return false;
    }

    // JSON numbers arrive as doubles, so wholeness and range are checked on the double. For
    // example, 2.5 and -1 fail, and so does 300 against a max of 255. On failure `out` is left
    // untouched.
    bool number(const QJsonValue& v, const QString& where, qint64 max, qint64& out) {
        if (!v.isDouble())
            return fail(where, QStringLiteral("a decimal number is expected"));
        const double d = v.toDouble();
        if (d != std::floor(d) || d < 0 || d > double(max))
            return fail(where, QStringLiteral("a whole number from 0 to %1 is expected").arg(max));
        out = qint64(d);
        return true;
    }

    // The upper bound comes from T. A quint8 field accepts 0 to 255 and a quint32 field accepts up
    // to 4294967295. A missing key is not an error.
    template <typename T>
    bool number_field(const QJsonObject& o, const QString& key, const QString& where, T& out) {
        if (!o.contains(key))
            return true; // keep the default
        qint64 n = 0;
        if (!number(o.value(key), where + QLatin1Char('.') + key, qint64(std::numeric_limits<T>::max()), n))
            return false;
        out = T(n);
        return true;
    }

    // A block is a hex string ("0A 00 ff") or an array of such strings, joined; blanks are ignored.
    bool block(const QJsonValue& v, const QString& where, QByteArray& out) {
        QString text;
        if (v.isString()) {
            text = v.toString();
        } else if (v.isArray()) {
            for (const QJsonValue& part : v.toArray()) {
                if (!part.isString())
                    return fail(where, QStringLiteral("hex strings are expected"));
                text += part.toString();
            }
        } else {
            return fail(where, QStringLiteral("a hex string is expected"));
        }
        QByteArray digits;
        for (const QChar c : text) {
            if (c.isSpace())
                continue;
            // The second test rejects every character above ASCII, whatever toLatin1 makes of it.
            if (!std::isxdigit(c.toLatin1()) || c.unicode() > 0x7F)
                return fail(where, QStringLiteral("'%1' is not a hex digit").arg(c));
            digits.append(c.toLatin1());
        }
        // Bytes are formed from pairs of digits, so a lone digit left over is reported rather than
        // decoded.
        if (digits.size() % 2 != 0)
            return fail(where, QStringLiteral("odd number of hex digits"));
        out = QByteArray::fromHex(digits);
        // The limit is checked after decoding, so it counts bytes, not hex digits.
        if (out.size() > 251)
            return fail(where,
                        QStringLiteral("%1 bytes do not fit one record (251 at most)").arg(out.size()));
        return true;
    }

    static bool is_not_supported(const QJsonValue& v) {
        return v.isString() && v.toString() == not_supported;
    }

    // There are three outcomes. A missing key keeps the profile's default, "not supported" empties
    // the optional, and anything else must be a number that fits T. Errors here name only the key,
    // because these are top-level items.
    template <typename T>
    bool optional_number(const QJsonObject& o, const QString& key, std::optional<T>& out) {
        if (!o.contains(key))
            return true;
        const QJsonValue v = o.value(key);
        if (is_not_supported(v)) {
            out.reset();
            return true;
        }
        qint64 n = 0;
        if (!number(v, key, qint64(std::numeric_limits<T>::max()), n))
            return false;
        out = T(n);
        return true;
    }

    // The limit counts UTF-8 bytes, not characters. A 15-character serial containing one "é" is 16
    // bytes and fails against serial_size.
    bool text(const QJsonValue& v, const QString& where, int max, QByteArray& out) {
        if (!v.isString())
            return fail(where, QStringLiteral("a text is expected"));
        out = v.toString().toUtf8();
        if (out.size() > max)
            return fail(where, QStringLiteral("%1 bytes, %2 at most").arg(out.size()).arg(max));
        return true;
    }

    bool optional_text(const QJsonObject& o, const QString& key, int max, std::optional<QByteArray>& out) {
        if (!o.contains(key))
            return true;
        const QJsonValue v = o.value(key);
        if (is_not_supported(v)) {
            out.reset();
            return true;
        }
        QByteArray t;
        if (!text(v, key, max, t))
            return false;
        out = t;
        return true;
    }

    // When "numbers" is absent it reads as an empty array, so it fails with "three numbers are
    // expected". "text" is optional and stays empty if omitted. `out` is set only after every part
    // has been read.
    bool version(const QJsonObject& o, std::optional<device_profile::version_info>& out) {
        if (!o.contains(QStringLiteral("version")))
            return true;
        const QJsonValue v = o.value(QStringLiteral("version"));
        if (is_not_supported(v)) {
            out.reset();
            return true;
        }
        if (!v.isObject())
            return fail(QStringLiteral("version"),
                        QStringLiteral("an object or \"not supported\" is expected"));
        const QJsonObject vo = v.toObject();
        device_profile::version_info info;
        const QJsonArray numbers = vo.value(QStringLiteral("numbers")).toArray();
        if (numbers.size() != 3)
            return fail(QStringLiteral("version.numbers"), QStringLiteral("three numbers are expected"));
        for (int i = 0; i < 3; ++i) {
            qint64 n = 0;
            if (!number(numbers.at(i), QStringLiteral("version.numbers"), 255, n))
                return false;
            info.numbers[size_t(i)] = quint8(n);
        }
        if (vo.contains(QStringLiteral("text")) &&
            !text(vo.value(QStringLiteral("text")), QStringLiteral("version.text"),
                  device_profile::version_text_size, info.text))
            return false;
        out = info;
        return true;
    }

    // A type word is written as "type" (the code) and "version" (x10) so that a person can read it.
    bool type_word(const QJsonObject& o, const QString& where, quint16& out) {
        if (!o.contains(QStringLiteral("type")))
            return fail(where, QStringLiteral("\"type\" is missing"));
        quint8 code = 0;
        quint8 version = 10;
        if (!number_field(o, QStringLiteral("type"), where, code) ||
            !number_field(o, QStringLiteral("version"), where, version))
            return false;
        out = quint16(code | (version << 8));
        return true;
    }

    // "key": [numbers 0 to 255]
    bool byte_list(const QJsonObject& o, const QString& key, const QString& where, QVector<quint8>& out) {
        if (!o.contains(key))
            return true;
        const QJsonValue v = o.value(key);
        if (!v.isArray())
            return fail(where + QLatin1Char('.') + key, QStringLiteral("an array is expected"));
        out.clear();
        for (const QJsonValue& item : v.toArray()) {
            qint64 n = 0;
            if (!number(item, where + QLatin1Char('.') + key, 255, n))
                return false;
            out.append(quint8(n));
        }
        return true;
    }

    // "answers": {"<command>": <block>, ...} and "accepts": [<command>, ...]
    bool canned(const QJsonObject& o, const QString& where, QMap<quint8, QByteArray>& answers,
                QVector<quint8>& accepts) {
        if (!byte_list(o, QStringLiteral("accepts"), where, accepts))
            return false;
        if (!o.contains(QStringLiteral("answers")))
            return true;
        const QString at = where + QStringLiteral(".answers");
        const QJsonValue v = o.value(QStringLiteral("answers"));
        if (!v.isObject())
            return fail(at, QStringLiteral("an object of command: block is expected"));
        const QJsonObject map = v.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            bool ok = false;
            const int command = it.key().toInt(&ok);
            if (!ok || command < 0 || command > 255)
                return fail(at, QStringLiteral("\"%1\" is not a command number").arg(it.key()));
            QByteArray block;
            if (!this->block(it.value(), at + QLatin1Char('.') + it.key(), block))
                return false;
            answers.insert(quint8(command), block);
        }
        return true;
    }

    // Fields are read in a fixed order and the first bad one ends the module. A present
    // "valid_states" replaces the default {0, 1}.
    bool module(const QJsonValue& v, const QString& where, module_profile& m) {
        if (!v.isObject())
            return fail(where, QStringLiteral("an object is expected"));
        const QJsonObject o = v.toObject();
        if (!type_word(o, where, m.type_word) ||
            !number_field(o, QStringLiteral("custom_id"), where, m.custom_id) ||
            !number_field(o, QStringLiteral("state"), where, m.state) ||
            !number_field(o, QStringLiteral("mode"), where, m.mode))
            return false;
        if (o.contains(QStringLiteral("valid_states"))) {
            m.valid_states.clear();
            for (const QJsonValue& s : o.value(QStringLiteral("valid_states")).toArray()) {
                qint64 n = 0;
                if (!number(s, where + QStringLiteral(".valid_states"), 255, n))
                    return false;
                m.valid_states.append(quint8(n));
            }
        }
        if (o.contains(QStringLiteral("settings")) &&
            !block(o.value(QStringLiteral("settings")), where + QStringLiteral(".settings"), m.settings))
            return false;
        if (!canned(o, where, m.answers, m.accepts) || !byte_list(o, QStringLiteral("modes"), where, m.modes))
            return false;
        if (o.contains(QStringLiteral("values"))) {
            if (!o.value(QStringLiteral("values")).isObject())
                return fail(where + QStringLiteral(".values"), QStringLiteral("an object is expected"));
            m.values = o.value(QStringLiteral("values")).toObject().toVariantMap();
        }
        // A missing "submodules" key leaves the module without submodules. Any other non-array
        // value, null included, is rejected.
        const QJsonValue subs = o.value(QStringLiteral("submodules"));
        if (!subs.isUndefined() && !subs.isArray())
            return fail(where + QStringLiteral(".submodules"), QStringLiteral("an array is expected"));
        const QJsonArray list = subs.toArray();
        // At most 255 submodules are allowed; the active one is chosen by the one-byte mode.
        if (list.size() > 255)
            return fail(where + QStringLiteral(".submodules"), QStringLiteral("255 at most"));
        // The four submodule vectors grow together, so index i in each one belongs to the same
        // submodule. A submodule without "settings" gets an empty block. Its canned answers and
        // accepts start empty for every submodule.
        for (int i = 0; i < list.size(); ++i) {
            const QString sub_where = where + QStringLiteral(".submodules[%1]").arg(i);
            if (!list.at(i).isObject())
                return fail(sub_where, QStringLiteral("an object is expected"));
            const QJsonObject so = list.at(i).toObject();
            quint16 word = 0;
            QByteArray settings;
            if (!type_word(so, sub_where, word))
                return false;
            if (so.contains(QStringLiteral("settings")) &&
                !block(so.value(QStringLiteral("settings")), sub_where + QStringLiteral(".settings"),
                       settings))
                return false;
            QMap<quint8, QByteArray> answers;
            QVector<quint8> accepts;
            if (!canned(so, sub_where, answers, accepts))
                return false;
            m.submodule_types.append(word);
            m.submodule_settings.append(settings);
            m.submodule_answers.append(answers);
            m.submodule_accepts.append(accepts);
        }
        return true;
    }
};

} // namespace

// A JSON syntax error is reported as "offset N" with Qt's message. The description items are read
// in order, and && stops at the first failure. "modules" is required: when it is missing it is not
// an array and fails.
bool device_profile::from_json(const QByteArray& json, device_profile& out, QString* error) {
    QJsonParseError parse_error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
    reader r;
    device_profile p;
    if (doc.isNull()) {
        r.fail(QStringLiteral("offset %1").arg(parse_error.offset), parse_error.errorString());
    } else if (!doc.isObject()) {
        r.fail(QStringLiteral("profile"), QStringLiteral("a JSON object is expected"));
    } else {
        const QJsonObject o = doc.object();
        const QJsonValue modules = o.value(QStringLiteral("modules"));
        if (r.optional_number(o, QStringLiteral("model_code"), p.model_code) &&
            r.optional_number(o, QStringLiteral("software_version"), p.software_version) &&
            r.optional_number(o, QStringLiteral("hardware_version"), p.hardware_version) &&
            r.optional_text(o, QStringLiteral("serial"), serial_size, p.serial) &&
            r.optional_text(o, QStringLiteral("modification"), modification_size, p.modification) &&
            r.version(o, p.version)) {
            if (!modules.isArray()) {
                r.fail(QStringLiteral("modules"), QStringLiteral("an array is expected"));
            } else if (modules.toArray().size() > 255) {
                r.fail(QStringLiteral("modules"), QStringLiteral("255 at most"));
            } else {
                const QJsonArray list = modules.toArray();
                for (int i = 0; i < list.size(); ++i) {
                    module_profile m;
                    // The first bad module stops the loop. Its error is already in r.error, so the
                    // check below rejects the whole profile.
                    if (!r.module(list.at(i), QStringLiteral("modules[%1]").arg(i), m))
                        break;
                    p.modules.append(m);
                }
            }
        }
    }
    // This is the single point where success is decided. Any recorded error, from parsing, a
    // description item or a module, returns false and leaves `out` alone.
    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return false;
    }
    out = p;
    return true;
}

// Both an open failure and a parse failure are reported with the path in front.
bool device_profile::load(const QString& path, device_profile& out, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    QString why;
    if (!from_json(file.readAll(), out, &why)) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    }
    return true;
}

// If the resource cannot be loaded or parsed, a warning is logged and a default profile with no
// modules is returned.
device_profile device_profile::demo() {
    init_sim_resources();
    device_profile p;
    QString error;
    if (!load(QStringLiteral(":/zrb_sim/profiles/demo.json"), p, &error))
        qWarning("demo profile: %s", qPrintable(error));
    return p;
}

// A linear scan that returns the first index whose low type byte matches, or -1.
int device_profile::module_of_type(quint8 type) const {
    for (int i = 0; i < modules.size(); ++i)
        if (modules.at(i).type_code() == type)
            return i;
    return -1;
}

// Only modules with type code 13 are considered; the first one whose custom_id matches wins.
int device_profile::custom_module(quint32 custom_id) const {
    for (int i = 0; i < modules.size(); ++i)
        if (modules.at(i).type_code() == 13 && modules.at(i).custom_id == custom_id)
            return i;
    return -1;
}

} // namespace zrb_sim
