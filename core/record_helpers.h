#pragma once

#include "core/link_context.h"
#include "core/record_ceiling.h"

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
// The most a device may send as one answer over the context's link (where the device decides):
// what one record of an empty answer packet carries.
int largest_answer(const link_context* context);

// Who asks: an owner (a fetch or a poll) asks again on its own pacing; a user's action (a button,
// a key or a field of a window) is asked once and is either sent or logged as postponed.
using asker = link_context::asker;

// Appends a record to the transmit packet, with room for an answer of `answer_size` bytes in the
// answer packet; false when it is not queued. An owner's request whose answer must wait for room
// is asked for again by its owner later; one whose answer can never fit on this link is logged
// under `name` (level 3), once for an owner's and every time for a user's.
bool queue(const QString& name, link_context* context, quint8 module, quint8 command, const quint8* payload,
           quint8 length, int answer_size = short_answer, asker who = link_context::owner);
// Appends a record and logs `action` (level 0), or `postponed` (level 3) when it cannot go out. An
// owner's request that waits for answer room logs nothing: it is logged when it goes out. One
// short of request room is postponed aloud and waits with its room held all the same.
bool queue_logged(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed,
                  int answer_size = short_answer, asker who = link_context::user);
// A request that its module sends again by itself until it goes out, once the user has started
// it: `action` (level 0) when it goes out, `postponed` (level 3) at most once per attempt.
// `postponed_said` remembers that line; the user's start of an attempt clears it.
bool queue_resent(const QString& name, link_context* context, quint8 module, quint8 command,
                  const quint8* payload, quint8 length, const QString& action, const QString& postponed,
                  bool& postponed_said, asker who, int answer_size = short_answer);
// A user's action that logs no line of its own when it goes out: `postponed` (level 3) when it
// cannot.
bool queue_user(const QString& name, link_context* context, quint8 module, quint8 command,
                const quint8* payload, quint8 length, const QString& postponed,
                int answer_size = short_answer);
// Copies an answer of exactly `size` bytes into `block`; false (block untouched) for any other length.
bool copy_block(const command_data& answer, void* block, quint8 size);
// True while the tab of module `module` is the shown one.
bool is_shown(const link_context* context, quint8 module);

} // namespace zrb_records
