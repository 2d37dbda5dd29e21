// The engine's own messages to the user, before and beside the widgets:
// message boxes and status notices go through hooks that the user-interface
// layer fills; until it does, they are written to stderr and answered with
// the first button.
#pragma once
#include <string_view>

#include "core/text_value.h"

// A question or notice: text lines separated by "|", buttons separated by
// "|" (" OK ", "YES|NO"). Returns the number of the answer, from 1.
using MessageBoxHook = int (*)(const TextValue& text, const TextValue& buttons);
// A status notice ("Loading data, please wait..."); an empty text closes it.
using StatusNoticeHook = void (*)(const TextValue& text);

void set_message_box_hook(MessageBoxHook hook);
void set_status_notice_hook(StatusNoticeHook hook);

int user_message(const TextValue& text, const TextValue& buttons);
int user_message(std::string_view text, std::string_view buttons);
void status_notice(std::string_view text);
void status_notice_close();
