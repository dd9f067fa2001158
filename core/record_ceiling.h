#pragma once

#include <QtGlobal>

class link_base;
struct link_context;

// The largest record payload that travels both ways in one packet over the link in use, next to
// the poll loop's state and mode queries (commands 3 and 5) and their one-byte answers:
//   request  [count][3-byte 3][3-byte 5][3 + payload]          <= link's request ceiling
//   answer   [count][4-byte 3][4-byte 5][3 + payload]          <= link's answer ceiling
// 238 on serial, Ethernet protocol 0 and USB, 234 on Ethernet protocol 1. Without a link: what the
// 255-byte packet allows. A module refuses a block or a list longer than this instead of asking
// for what can never arrive.
namespace record_ceiling {

constexpr int request_overhead = 1 + 3 + 3 + 3;
constexpr int answer_overhead = 1 + 4 + 4 + 3;

int of(const link_base* link);
int of(const link_context* context);
// True when a payload of `size` bytes travels over the context's link.
bool fits(const link_context* context, int size);

} // namespace record_ceiling
