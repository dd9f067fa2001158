/*
 * Implements the hidapi C entry points over one process-wide world that tests fill through the
 * fake_hid functions. add registers devices, hid_enumerate and hid_open look them up, and
 * hid_write and hid_read_timeout move reports through each device's two queues. An opened handle
 * keeps only its device's index in the world, so later changes such as unplug reach it at once.
 * Counters for live listings and handles rise when one is handed out and fall when it is freed or
 * closed, so tests can check balanced release. reset replaces the whole world, because this state
 * outlives any one link.
 */
#include "fake_hidapi.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <hidapi.h>

// Set by hid_open to the device's index in the world's list; every write and read looks the device
// up again by it.
struct hid_device_ {
    int number;
};

namespace fake_hid {
namespace {
struct world {
    QVector<device> devices;
    int init_calls = 0;
    int exit_calls = 0;
    int live_enumerations = 0;
    int live_handles = 0;
    QVector<open_call> opens;
    QVector<read_call> reads;
};
// Function-local static, built on first use and shared by every test in the process.
world& w() {
    static world instance;
    return instance;
}
// An absent string gives nullptr so the hidapi field stays null; calloc adds one zeroed wchar_t as
// terminator, and hid_free_enumeration releases it with std::free.
wchar_t* copy(const std::optional<std::wstring>& s) {
    if (!s)
        return nullptr;
    wchar_t* out = static_cast<wchar_t*>(std::calloc(s->size() + 1, sizeof(wchar_t)));
    std::wmemcpy(out, s->c_str(), s->size());
    return out;
}
} // namespace

void reset() {
    // Assigning a fresh world drops devices, counters and recorded calls in one step.
    w() = world();
}
int add(const device& d) {
    w().devices.append(d);
    // The number is the list position, so the third add returns 2; at, unplug and open handles all
    // use it.
    return w().devices.size() - 1;
}
device& at(int number) {
    return w().devices[number];
}
void unplug(int number) {
    // The entry stays in the list so later numbers don't shift; enumeration skips it, open no
    // longer matches it, and write and read on an open handle return -1.
    w().devices[number].plugged = false;
}
int init_calls() {
    return w().init_calls;
}
int exit_calls() {
    return w().exit_calls;
}
int live_enumerations() {
    return w().live_enumerations;
}
int live_handles() {
    return w().live_handles;
}
const QVector<open_call>& open_calls() {
    return w().opens;
}
const QVector<read_call>& read_calls() {
    return w().reads;
}

} // namespace fake_hid

using fake_hid::w;

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) {
    ++w().init_calls;
    return 0;
}

int HID_API_EXPORT HID_API_CALL hid_exit(void) {
    ++w().exit_calls;
    return 0;
}

// A zero id matches any value; tail always points at the next pointer to fill, so appending needs
// no special case for the first entry.
struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id,
                                                                  unsigned short product_id) {
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (const fake_hid::device& d : w().devices) {
        if (!d.plugged || (vendor_id != 0 && d.vendor_id != vendor_id) ||
            (product_id != 0 && d.product_id != product_id))
            continue;
        auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        info->path = strdup("/dev/hidraw-fake");
        info->vendor_id = d.vendor_id;
        info->product_id = d.product_id;
        info->serial_number = fake_hid::copy(d.serial);
        info->manufacturer_string = fake_hid::copy(d.manufacturer);
        info->product_string = fake_hid::copy(d.product);
        *tail = info;
        tail = &info->next;
    }
    // Only a non-empty listing counts, matching hid_free_enumeration, which decrements only for a
    // non-null list.
    if (head != nullptr)
        ++w().live_enumerations;
    return head;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    if (devs != nullptr)
        --w().live_enumerations;
    while (devs != nullptr) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
    // Recorded before the search, so failed opens appear in open_calls too.
    fake_hid::open_call call{vendor_id, product_id, std::nullopt};
    if (serial_number != nullptr)
        call.serial = std::wstring(serial_number);
    w().opens.append(call);
    for (int i = 0; i < w().devices.size(); ++i) {
        const fake_hid::device& d = w().devices[i];
        if (!d.plugged || d.vendor_id != vendor_id || d.product_id != product_id)
            continue;
        if (serial_number != nullptr && (!d.serial || *d.serial != serial_number))
            continue;
        // The first match decides: if it is busy the open fails without trying later devices, so
        // with two equal devices and no serial given, a busy first one makes the whole open fail.
        if (d.busy)
            return nullptr;
        ++w().live_handles;
        return new hid_device{i};
    }
    return nullptr;
}

void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (dev == nullptr)
        return;
    --w().live_handles;
    delete dev;
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    fake_hid::device& d = w().devices[dev->number];
    if (!d.plugged)
        return -1;
    const QByteArray report(reinterpret_cast<const char*>(data), int(length));
    d.reports_out.append(report);
    if (d.respond) {
        const QByteArray answer = d.respond(report);
        if (!answer.isEmpty())
            d.reports_in.append(answer);
    }
    // Returns the full length even when respond produced nothing.
    return int(length);
}

int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length,
                                                 int milliseconds) {
    // Recorded before the plugged check, so reads on an unplugged device still show up.
    w().reads.append({length, milliseconds});
    fake_hid::device& d = w().devices[dev->number];
    if (!d.plugged)
        return -1;
    // An empty queue looks like a timeout: zero bytes.
    if (d.reports_in.isEmpty())
        return 0;
    const QByteArray report = d.reports_in.takeFirst();
    // A report longer than the buffer is cut: 300 bytes into a 250-byte read copy 250, and the
    // rest is dropped.
    const size_t n = qMin(length, size_t(report.size()));
    std::memcpy(data, report.constData(), n);
    return int(n);
}

} // extern "C"
