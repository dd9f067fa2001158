#pragma once

#include <QtGlobal>

class link_base;
struct link_context;

// What one record of an otherwise empty packet carries over the link in use, each way:
//   request  [count][3 + payload]  <= the link's request ceiling
//   answer   [count][3 + payload]  <= the link's answer ceiling
// A record that does not fit beside the poll loop's state and mode queries travels in a packet of
// its own (see link_context::queue). Serial and Ethernet protocol 0: 248 out, 246 back; Ethernet
// protocol 1: 251 out, 242 back; USB: 245 out, 246 back. Without a link: the 255-byte packet, 251.
// A module refuses a block or a list longer than this instead of asking for what can never arrive.
namespace record_ceiling {

constexpr int record_overhead = 1 + 3;

// The largest request payload and the largest answer payload of one record.
int request_payload(const link_base* link);
int answer_payload(const link_base* link);
// A block that travels both ways (read with 7 or 9, written with 8 or 10): the smaller of the two.
int of(const link_base* link);
int of(const link_context* context);
// Each limit follows the way its bytes travel: a block that is only written (a directory sent
// with a one-byte verdict back) by the request side, a list that is only read by the answer
// side, a block that is read and written by both.
bool fits(const link_context* context, int size);
bool fits_request(const link_context* context, int size);
bool fits_answer(const link_context* context, int size);

} // namespace record_ceiling
