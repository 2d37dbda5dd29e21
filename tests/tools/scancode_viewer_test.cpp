// The scancode viewer driven by scripted keys: the code of the last key in
// the middle of the screen, Escape shown and ending the viewer.
#include <gtest/gtest.h>

#include "tools/tool_session.h"
#include "tools/tools.h"

namespace {

using tool_test::last_screen;
using tool_test::ToolSession;

TEST(ScancodeViewer, ShowsTheLastKeysCode) {
  ToolSession s("5 type a\n8 key 0x2C\n");
  scancode_viewer();
  tool_test::expect_golden(last_screen().data(), "scancode_viewer_44");
  // The notice is closed when the viewer ends.
  EXPECT_TRUE(std::all_of(canvas_pixels(), canvas_pixels() + kCanvasBytes, [](uint8_t b) { return b == 0; }));
}

TEST(ScancodeViewer, EscapeIsShownAndEndsTheViewer) {
  ToolSession s("5 key z\n8 key esc\n40 key a\n");
  scancode_viewer();
  EXPECT_LT(automation_tic(), 40) << "the viewer ended at Escape, before the script did";
  tool_test::expect_golden(last_screen().data(), "scancode_viewer_escape");
}

}  // namespace
