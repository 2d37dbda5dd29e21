// The engine's own messages to the user: hooks with a plain fallback.
#include "core/user_messages.h"

#include <cstdio>

#include "core/automation.h"

namespace {
// Null until a setter fills it; setting null again brings back the stderr fallback.
MessageBoxHook g_box = nullptr;
StatusNoticeHook g_notice = nullptr;
}  // namespace

void set_message_box_hook(MessageBoxHook hook) { g_box = hook; }
void set_status_notice_hook(StatusNoticeHook hook) { g_notice = hook; }

int user_message(const TextValue& text, const TextValue& buttons) {
  if (g_box) {
    const int answer = g_box(text, buttons);
    // Only an answer from the hook is recorded here; the fallback's 1 goes straight back to the
    // caller.
    input_record_answer(answer);
    return answer;
  }
  // The bytes need not end in a NUL, so each %.*s is given its length as an int.
  std::fprintf(stderr, "[message] %.*s [%.*s]\n", int(text_view(text).size()), text_view(text).data(),
               int(text_view(buttons).size()), text_view(buttons).data());
  return 1;
}

int user_message(std::string_view text, std::string_view buttons) {
  // The pool is last in, first out: b is taken second, so it must be released first.
  TextValue* t = text_take();
  TextValue* b = text_take();
  text_assign(*t, text);
  text_assign(*b, buttons);
  const int answer = user_message(*t, *b);
  text_release(b);
  text_release(t);
  return answer;
}

void status_notice(std::string_view text) {
  if (!g_notice) return;
  TextValue* t = text_take();
  text_assign(*t, text);
  g_notice(*t);
  text_release(t);
}

void status_notice_close() {
  if (!g_notice) return;
  TextValue* t = text_take();
  g_notice(*t);
  text_release(t);
}
