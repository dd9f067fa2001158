#pragma once

#include "core/device_text.h"

#include <QString>
#include <QtGlobal>
#include <cstring>

// The device description gathered by discovery and kept by the system module. Each text field
// holds its longest content (the device's bytes, or the 20-byte UTF-8 "неизвестно") and always a
// terminating zero byte, so that a text of full length never runs on into the next field.
struct device_info {
    static constexpr int serial_bytes = 15;
    static constexpr int modification_bytes = 100;
    static constexpr int version_text_bytes = 17;

    quint16 model_code = 0;
    quint16 software_version = 0; // x10
    quint16 hardware_version = 0; // x10
    char serial[serial_bytes + 1] = {};
    char modification[modification_bytes + 1] = {};
    quint8 version[3] = {};
    char version_text[20 + 1] = {}; // 17 bytes from the device, or "неизвестно"

    // Copies a device text: the bytes up to the first zero byte (all of them when there is
    // none), at most what the field holds short of its terminating zero; the rest is zeroed.
    template <int N> static void set_text(char (&field)[N], const quint8* bytes, int count) {
        std::memset(field, 0, N);
        int n = 0;
        while (n < count && n < N - 1 && bytes[n] != 0)
            ++n;
        if (n > 0)
            std::memcpy(field, bytes, size_t(n));
    }
    template <int N> static void set_text(char (&field)[N], const char* text) {
        set_text(field, reinterpret_cast<const quint8*>(text), int(std::strlen(text)));
    }
    // The field's text up to its first zero byte, decoded as UTF-8.
    template <int N> static QString text(const char (&field)[N]) {
        return device_text::from_utf8(reinterpret_cast<const quint8*>(field), N);
    }
};
