#pragma once

#include "core/link_context.h"

#include <QString>

// What modules and submodules share when they queue requests, judge answers and log: both speak
// through their (parent) module's number and prefix their log lines with their own name.
namespace zrb_records {

// "<name>:  <text>" into the event log.
void log_named(const QString& name, const QString& text, int level);
// A one-byte answer: 0xF0 logs `accepted` (level 2) and gives true, any other byte logs `refused`
// (level 3); any other length logs nothing and gives false.
bool judge_answer(const QString& name, const command_data& answer, const QString& accepted,
                  const QString& refused);
// The answer most requests bring: one accept/refuse byte.
constexpr int short_answer = 1;
// The most a device may send as one answer over the context's link (where the device decides).
int largest_answer(const link_context* context);

// Appends a record to the transmit packet, with room for an answer of `answer_size` bytes in the
// answer packet; false when it is not queued. A request whose answer must wait for room is asked
// for again by its caller later; one whose answer can never fit on this link is logged once under
// `name` (level 3).
bool queue(const QString& name, link_context* context, quint8 module, quint8 command, const quint8* payload,
           quint8 length, int answer_size = short_answer);
// Appends a record and logs `action` (level 0), or `postponed` (level 3) when the packet is full. A
// fetch whose answer waits for room logs nothing: it is logged when it goes out; a write or command
// (a one-byte answer) that waits is logged as postponed, since nobody asks for it again.
bool queue_logged(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed,
                  int answer_size = short_answer);
// Copies an answer of exactly `size` bytes into `block`; false (block untouched) for any other length.
bool copy_block(const command_data& answer, void* block, quint8 size);
// True while the tab of module `module` is the shown one.
bool is_shown(const link_context* context, quint8 module);

} // namespace zrb_records
