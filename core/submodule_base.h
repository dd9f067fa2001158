#pragma once

#include "core/link_context.h"
#include "core/pacing.h"
#include "core/record_helpers.h"
#include "core/submodule_interface.h"

#include <QString>

namespace __zrb_submodule {

// The common part of every submodule model. A submodule has no address of its own: every record
// it queues goes to its parent module's number, and the parent hands it the answers it does not
// take itself (CZRB_module_base::standard_answer).
//
// The usual submodule:
//
//   void CZRB_sm_x::periodic_request() { fetch_settings_paced<CZRB_sm_x>(); }
//   void CZRB_sm_x::process_answer(const command_data& a) {
//       switch (a.command) {
//       case 20: ...; break;                                   // the submodule's own commands
//       default: standard_answer(a, &block, sizeof block);     // 9 and 10
//       }
//   }
class CZRB_submodule_base : public CZRB_submodule_interface {
public:
    CZRB_submodule_base(const QString& name, quint16 type_word, quint8 supported_version,
                        link_context* context, quint8 module_number, void* owner_data);
    ~CZRB_submodule_base() override = default;
    CZRB_submodule_base(const CZRB_submodule_base&) = delete;
    CZRB_submodule_base& operator=(const CZRB_submodule_base&) = delete;

    void request_settings() override;
    // The settings request of the model's own fetch (request_settings is the user's "Обновить").
    void fetch_settings() {
        fetching = true;
        request_settings();
        fetching = false;
    }
    quint16 get_version() override { return type_word; }
    void set_settings(const quint8* block, quint8 length) override;
    void execute_command(const command_data& cmd) override;
    const QString& get_name() override { return name; }
    void activate() override { settings_needed = 1; }
    void deactivate() override { settings_needed = 0; }

    // "<name>:  <text>" into the event log.
    void log(const QString& text, int level);
    // As the module's: 0xF0 logs `accepted` (level 2), another single byte `refused` (level 3),
    // other lengths nothing. The result tells whether it was accepted.
    bool report_answer(const command_data& answer, const QString& accepted, const QString& refused);

protected:
    // The common answer handling:
    //   9   the settings block, taken by take_settings when `settings_block` is given
    //   10  report `accepted` / "в изменении настроек отказано"
    // Gives true for 9 and 10, false for any other code (left alone). Some submodules word the
    // acceptance differently; they pass their own text.
    bool standard_answer(const command_data& answer, void* settings_block = nullptr, quint8 settings_size = 0,
                         const char* accepted = "настройки установлены");
    // Takes an answer 9 of exactly `size` bytes into `block`: settings_needed := 0 and
    // "настройки подмодуля обновлены" (level 2). Other lengths are ignored (false); the request is
    // then repeated while settings_needed stays 1.
    bool take_settings(const command_data& answer, void* block, quint8 size);
    // The usual settings fetch: while settings are needed, request_settings on the ticks on which
    // the class counter of Owner is odd (or even, when `on_odd` is false); the counter moves only
    // on these ticks. Gives true when a request was made.
    template <class Owner> bool fetch_settings_paced(bool on_odd = true) {
        return request_settings_paced<Owner>(*this, settings_needed != 0, 2, on_odd ? 1 : 0);
    }

    // True while the parent module's tab is the shown one.
    bool is_shown() const;
    // Appends a record for the parent module straight to the transmit packet, without logging.
    // `answer_size`: the answer the request may bring; `who`: the model's own fetch or poll (asked
    // again on its pacing) or a user's action (see link_context::queue).
    bool queue(quint8 command, const quint8* payload = nullptr, quint8 length = 0,
               int answer_size = zrb_records::short_answer, zrb_records::asker who = link_context::owner);
    // Appends a record and logs `action` (level 0) or, when it cannot go out, `postponed` (level 3).
    bool queue_logged(quint8 command, const quint8* payload, quint8 length, const QString& action,
                      const QString& postponed, int answer_size = zrb_records::short_answer,
                      zrb_records::asker who = link_context::user);
    // A request the model sends again by itself once the user started it (see zrb_records).
    bool queue_resent(quint8 command, const quint8* payload, quint8 length, const QString& action,
                      const QString& postponed, bool& postponed_said, zrb_records::asker who,
                      int answer_size = zrb_records::short_answer);
    // A user's action without a line of its own: `postponed` (level 3) when it cannot go out.
    bool queue_user(quint8 command, const quint8* payload, quint8 length, const QString& postponed,
                    int answer_size = zrb_records::short_answer);
    // Who asks for the settings just now.
    zrb_records::asker settings_asker() const { return fetching ? link_context::owner : link_context::user; }
    // The answer to the settings request: the block's size where the model knows it, else the most
    // the link carries.
    int settings_answer() const {
        return settings_answer_size >= 0 ? settings_answer_size : zrb_records::largest_answer(context);
    }
    // "не удалось получить параметры подмодуля" (level 3).
    void log_fetch_failed();

    quint8 supported_version;
    quint16 type_word;
    quint8 module_number; // the parent module's
    quint8 settings_needed = 1;
    int settings_answer_size = -1; // the settings block's length, -1 while not known
    bool fetching = false;
    link_context* context;
    void* owner_data;
    QString name;
};

} // namespace __zrb_submodule
