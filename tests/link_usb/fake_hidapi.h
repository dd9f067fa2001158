#pragma once

#include <QByteArray>
#include <QVector>
#include <functional>
#include <optional>
#include <string>

// A stand-in for the HID library: the devices the "system" has, what was written to them and
// what they will answer. Tests script it; the link under test calls the C functions as usual.
namespace fake_hid {

struct device {
    unsigned short vendor_id = 0x0483;
    unsigned short product_id = 0x5750;
    std::optional<std::wstring> manufacturer = std::wstring(L"TELVO");
    std::optional<std::wstring> product = std::wstring(L"ZRB");
    std::optional<std::wstring> serial;
    bool plugged = true;
    bool busy = false;              // held by another program: cannot be opened
    QVector<QByteArray> reports_in; // reports the device has sent, oldest first
    QVector<QByteArray> reports_out;
    // A device behind the stand-in: every report written to it is handed here, and what comes
    // back (unless empty) becomes its next input report.
    std::function<QByteArray(const QByteArray& report)> respond;
};

struct open_call {
    unsigned short vendor_id;
    unsigned short product_id;
    std::optional<std::wstring> serial; // empty when the caller passed no serial
};

struct read_call {
    size_t length;
    int milliseconds;
};

// Forgets every device and counter.
void reset();
int add(const device& d); // returns the device's number
device& at(int number);
void unplug(int number);

int init_calls();
int exit_calls();
int live_enumerations(); // listings handed out and not freed yet
int live_handles();      // devices opened and not closed yet
const QVector<open_call>& open_calls();
const QVector<read_call>& read_calls();

} // namespace fake_hid
