// The picture browser, the list browser and the erase rule of a file set.
// The picture browser draws nine thumbnails a page from the folder's
// listing, the list browser a scrolling list of names and sizes; both hand
// back folder + name in the result text, or an empty text.
// Depends on the canvas, the widgets, fonts, core files and input.
#include "ui/file_browser.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/arena.h"
#include "core/automation.h"
#include "core/files.h"
#include "core/host_input.h"
#include "ui/ui.h"
#include "ui/widgets.h"
#include "widgets_local.h"

// The hooks start out null. draw_preview tests each one before calling it, so a kind whose hook
// was not set gets its label but no picture.
FileBrowserPreviews file_browser_previews{};

using namespace widgets_detail;

namespace {

// The file number the crash marker is written through.
constexpr int kMarkerFile = kFileNumbers - 1;

// The thumbnail grid: three columns and three rows of 160 x 120 cells.
constexpr int32_t kCells = 9;
// The steps are larger than the cells, which leaves gaps of 40 pixels between columns and 10
// between rows. cell_at reports those gaps as no cell.
constexpr int32_t kCellLeft = 40, kCellTop = 80;
constexpr int32_t kCellStepX = 200, kCellStepY = 130;
constexpr int32_t kCellWidth = 160, kCellHeight = 120;

// Cells are numbered from 0, row by row. Cell 5 is column 2 of row 1, so its corner is at 40 + 2 *
// 200 = 440 and 80 + 130 = 210.
int32_t cell_x(int32_t k) { return kCellLeft + (k % 3) * kCellStepX; }
int32_t cell_y(int32_t k) { return kCellTop + (k / 3) * kCellStepY; }

// The three-letter extension and the way a kind's cells are previewed.
enum class Preview { none, picture, camera, visual, model, text, bmp };
struct KindInfo {
  const char* filter;
  Preview preview;
};

// Both the listing filter and the preview come from this one table. Kind 12 has no case here
// because picture_browser turns it into -4 first; a kind not named lists all files and shows
// labels alone.
KindInfo kind_info(int32_t kind) {
  switch (kind) {
    case -1:
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
      return {"*.pcx", Preview::picture};
    case 0:
      return {"*.03d", Preview::camera};
    case 1:
    case 3:
      return {"*.a3d", Preview::none};
    case 4:
      return {"*.d3d", Preview::none};
    case 11:
      return {"*.v3d", Preview::visual};
    case -2:
      return {"*.prj", Preview::text};
    case -3:
      return {"*.ele", Preview::text};
    case -4:
      return {"*.3ds", Preview::model};
    case -5:
      return {"*.brn", Preview::text};
    case -6:
      return {"*.chn", Preview::text};
    case -7:
      return {"*.bmp", Preview::bmp};
    default:
      return {"*.*", Preview::none};
  }
}

bool starts_with(const TextValue& t, std::string_view prefix) { return text_view(t).substr(0, prefix.size()) == prefix; }

// An absolute form of a folder: a relative one is taken from the working
// folder, so that the parent button can always climb.
void absolute_folder(TextValue& folder) {
  // An empty folder is not absolute either, so it becomes the working folder itself. The two parts
  // are joined without adding a slash, so the working folder's text has to end in one.
  if (folder.len > 0 && folder.bytes[0] == '/') return;
  TextValue f;
  text_copy(f, current_folder());
  text_append(f, folder);
  text_copy(folder, f);
}

// The crash marker names the file whose preview is being drawn.
void crash_marker_path(TextValue& out) {
  text_copy(out, file_state.data_folder);
  TextValue name = make_text("crashed.txt");
  text_append(out, name);
}

// picture_browser writes the marker before a preview and deletes it after, so a marker left on
// disk names the file that was being drawn when the program ended. If the marker cannot be opened,
// the preview goes ahead without one.
void crash_marker_write(const TextValue& file) {
  TextValue marker;
  crash_marker_path(marker);
  if (!open_write(kMarkerFile, marker)) return;
  select_output(kMarkerFile);
  print_line(file);
  deselect_output();
  file_close(kMarkerFile);
}

void crash_marker_delete() {
  TextValue marker;
  crash_marker_path(marker);
  file_delete(marker);
}

// The frame count of an animation: the number of the last of name.002,
// name.003, ... that exists, 1 when name.002 is missing.
int32_t frame_count(const TextValue& file) {
  if (file.len < 3) return 1;
  TextValue stem, frame, number;
  text_copy(stem, text_drop_right(file, 3));
  int32_t count = 1;
  // The first gap ends the count: with 002, 003 and 005 present the result is 3.
  for (int32_t k = 2; k <= 999; ++k) {
    text_copy(frame, stem);
    // Adding 1000 keeps the leading zeros: 7 becomes 1007, whose last three characters are "007".
    text_copy(number, text_right(int_to_text(1000 + k), 3));
    text_append(frame, number);
    if (!file_exists(frame)) break;
    count = k;
  }
  return count;
}

// The first lines of a text file, each cut to the cell's width.
void text_preview(const TextValue& file, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  fill_rect(x1, y1, x2, y2, kColourBlack);
  char head[1024];
  // The buffer is zeroed and the read is one byte shorter than it, so strlen finds an end even
  // when 1023 bytes arrive. A zero byte inside the file ends the preview at that point.
  std::memset(head, 0, sizeof head);
  if (read_block(file, 0, sizeof head - 1, head) != 0) return;
  const int32_t saved = ui_state.text_colour;
  text_colour_set(kColourGreyLight);
  // A line height of at least 1 keeps the loop below moving down the cell.
  const int32_t lh = std::max(line_height(), 1);
  const std::string_view all(head, std::strlen(head));
  size_t start = 0;
  // The lines stop above the label at the foot of the cell.
  for (int32_t y = y1 + 2; y + lh <= y2 - 20 && start < all.size(); y += lh) {
    size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = all.size();
    TextValue line;
    text_assign(line, all.substr(start, end - start));
    while (line.len > 0 && text_width(line) > x2 - x1 - 4) --line.len;
    write_text_at(line, x1 + 2, y);
    start = end;
    // CR LF, CR alone and LF alone each count as one line end. Taking no more than one pair per
    // pass keeps blank lines in the preview.
    if (start < all.size() && all[start] == '\r') ++start;
    if (start < all.size() && all[start] == '\n') ++start;
  }
  text_colour_set(saved);
}

// Draws the preview of one file into the cell interior and makes its label.
void draw_preview(Preview preview, const TextValue& file, const TextValue& name, int32_t x, int32_t y,
                  TextValue& label) {
  const int32_t x1 = x + 2, y1 = y + 2, x2 = x + 158, y2 = y + 118;
  // The four characters dropped are the dot and the extension, so "house.pcx" is labelled "house".
  // The picture cases add the size to this, and the other cases leave it as it is.
  text_copy(label, text_drop_right(name, 4));
  const FileBrowserPreviews& hooks = file_browser_previews;
  switch (preview) {
    case Preview::none:
      break;
    case Preview::picture:
    case Preview::bmp: {
      int32_t w = 1, h = 1;
      if (preview == Preview::picture) {
        pcx_to_rect(file, x1, y1, x2, y2);
        // pcx_to_rect leaves the size of the picture in ui_state, so it must be read before
        // another picture is drawn.
        w = ui_state.pcx_width;
        h = ui_state.pcx_height;
      } else {
        // This leaves the switch, not just the if, so no size is added to the label.
        if (!hooks.bmp) break;
        uint8_t* buffer = area_base(Area::picture_buffer);
        hooks.bmp(file, buffer, area_size(Area::picture_buffer), w, h);
        // A size that is not positive becomes a single zero pixel, which gives the scaler below a
        // valid source. The label then reads 1x1.
        if (w <= 0 || h <= 0) {
          w = h = 1;
          buffer[0] = 0;
        }
        pcx_scale_blit(buffer, w, h, x1, y1, x2, y2);
      }
      TextValue part;
      text_append(label, make_text(" "));
      text_copy(part, int_to_text(w));
      text_append(label, part);
      text_append(label, make_text("x"));
      text_copy(part, int_to_text(h));
      text_append(label, part);
      if (preview == Preview::picture) {
        // An animation of 12 frames named "walk.pcx" at 320 by 200 is labelled "walk 320x200 12";
        // a single picture shows no count.
        const int32_t frames = frame_count(file);
        if (frames > 1) {
          text_append(label, make_text(" "));
          text_copy(part, int_to_text(frames));
          text_append(label, part);
        }
      }
      break;
    }
    case Preview::camera:
      if (hooks.camera) hooks.camera(file, x1, y1, x2, y2);
      break;
    case Preview::visual:
    case Preview::model:
      if (hooks.model) hooks.model(file, preview == Preview::visual, x1, y1, x2, y2);
      break;
    case Preview::text:
      text_preview(file, x1, y1, x2, y2);
      break;
  }
}

// A cell's empty look: its field frame and "Wait..." on black.
void cell_wait(int32_t k) {
  // The fill stays inside the frame that picture_frame drew, so a cell can be reset between pages
  // without drawing the frame again.
  const int32_t x = cell_x(k), y = cell_y(k);
  fill_rect(x + 2, y + 1, x + 158, y + 118, kColourBlack);
  write_text_box(make_text("Wait..."), x + 2, y + 1, x + 158, y + 118);
}

void all_cells_wait() {
  const int32_t saved = ui_state.text_colour;
  text_colour_set(kColourWhite);
  for (int32_t k = 0; k < kCells; ++k) cell_wait(k);
  text_colour_set(saved);
}

// The cell under the pointer, or -1.
int32_t cell_at(int32_t px, int32_t py) {
  // This test has to come before the divisions: they round toward zero, so a pointer just left of
  // or above the grid would otherwise land in column or row 0.
  if (px < kCellLeft || py < kCellTop) return -1;
  const int32_t column = (px - kCellLeft) / kCellStepX, row = (py - kCellTop) / kCellStepY;
  if (column > 2 || row > 2) return -1;
  // A pointer in a gap is rejected here. At x = 210 the column is 170 / 200 = 0, but 210 - 40 =
  // 170 is past the cell's width of 160. cell_y takes a cell number, hence row * 3.
  if (px - cell_x(column) >= kCellWidth || py - cell_y(row * 3) >= kCellHeight) return -1;
  return row * 3 + column;
}

void take_all_keys() {
  // The bound of 1000 keeps a steady stream of keys from holding the browser here for ever.
  for (int i = 0; i < 1000; ++i) {
    take_key();
    if (input_state.key_scancode == 0) break;
  }
}

// The listing of a picture browser: the files of the kind, folders dropped.
int32_t picture_listing(const TextValue& folder, const KindInfo& info) {
  // The listing goes into the shared text_values.list_array, whose entries count from 1. A folder
  // that cannot be read is treated as an empty one.
  int32_t n = list_folder(folder, make_text(info.filter));
  if (n < 0) n = 0;
  for (int32_t g = 1; g <= n;) {
    if (starts_with(text_values.list_array[g], "(dir)")) {
      // The last entry fills the hole and g stays where it is, because the entry moved in may be a
      // folder too. This upsets the order, so the sort has to come after the loop.
      text_copy(text_values.list_array[g], text_values.list_array[n]);
      text_values.list_array[n].len = 0;
      --n;
    } else {
      ++g;
    }
  }
  list_sort(1, n);
  return n;
}

void picture_frame() {
  text_colour_set(kColourWhite);
  canvas_clear();
  draw_window(0, 0, 639, 479, 1);
  for (int32_t k = 0; k < kCells; ++k) {
    const int32_t x = cell_x(k), y = cell_y(k);
    draw_control_frame(x, y, x + 156, y + 116, kStyleField);
    cell_wait(k);
  }
  text_colour_set(1);
  // The order in which the buttons are added sets their numbers. picture_browser acts on 0 for the
  // page before, 1 for the page after and 2 for the folder change, so the order must match there.
  controls_clear();
  add_control(42, 40, 120, 64, kStyleButton);
  draw_caption(make_text("Page <<"), 0);
  add_control(128, 40, 206, 64, kStyleButton);
  draw_caption(make_text("Page >>"), 1);
  add_control(434, 40, 598, 64, kStyleButton);
  draw_caption(make_text("Change Directory"), 2);
  text_colour_set(kColourWhite);
}

void page_heading(const TextValue& title, int32_t page, int32_t last_page) {
  // The old title and page text are painted over first, since the heading is redrawn on each page
  // display without clearing the canvas. Pages count from 0 inside and from 1 on screen.
  fill_rect(132, 4, 594, 22, panel_colour(23, 0));
  write_text_centred(title, 360, 12);
  fill_rect(244, 42, 396, 64, panel_colour(0, 0));
  std::string text = "Page " + std::to_string(page + 1) + " of " + std::to_string(last_page + 1);
  write_text_centred(make_text(text), 320, 52);
}

void label_outlined(const TextValue& label, int32_t x, int32_t y) {
  const int32_t saved = ui_state.text_colour;
  // Four black copies, one pixel off along each diagonal, outline the white text so that it stays
  // readable over bright and dark previews.
  text_colour_set(kColourBlack);
  write_text_centred(label, x + 81, y + 102);
  write_text_centred(label, x + 81, y + 100);
  write_text_centred(label, x + 79, y + 102);
  write_text_centred(label, x + 79, y + 100);
  text_colour_set(kColourWhite);
  write_text_centred(label, x + 80, y + 101);
  text_colour_set(saved);
}

}  // namespace

// The outer loop makes a listing and the inner one shows a page and waits for input. The inner
// loop ends with an entry chosen, a new listing wanted or a cancel. The returned text is the
// shared text_values.result, which list_browser and drive_folder also write, so a caller must copy
// it before calling them.
TextValue& picture_browser(const TextValue& path, int32_t kind, const TextValue& title_in) {
  wait_mouse_release();
  TextValue folder, name, title, file, label, entry_name;
  text_copy(title, title_in);
  text_copy(name, path_name(path));
  text_copy(folder, path_folder(path));
  if (folder.len == 0) text_copy(folder, current_folder());
  if (kind == 12) kind = -4;
  const KindInfo info = kind_info(kind);
  bool cancelled = false;

  for (;;) {  // a new listing
    picture_frame();
    const int32_t n = picture_listing(folder, info);
    // Nine files give last page 0 and ten give 1. An empty folder still has page 0, so the clamp
    // below keeps a valid range.
    const int32_t last_page = n > 0 ? (n - 1) / kCells : 0;
    canvas_present_plain();

    int32_t chosen = 0;     // entry chosen, 0 while none
    bool right = false;     // chosen with the right button
    bool relist = false;
    while (chosen == 0 && !relist && !cancelled) {  // a page display
      // The page number lives in ui_state, so it survives a new listing and the next call. The
      // clamp catches a step past either end and a list that became shorter after an erase.
      ui_state.picture_browser_page = std::clamp(ui_state.picture_browser_page, 0, last_page);
      const int32_t page = ui_state.picture_browser_page;
      page_heading(title, page, last_page);

      bool pressed = false;
      for (int32_t k = 0; k < kCells; ++k) {
        // Entries count from 1 and cells from 0: on page 1 the first cell shows entry 10.
        const int32_t e = page * kCells + k + 1;
        const int32_t x = cell_x(k), y = cell_y(k);
        if (e > n) {
          fill_rect(x + 2, y + 1, x + 158, y + 118, kColourBlack);
          continue;
        }
        text_copy(entry_name, field_get(text_values.list_array[e], 1, '|'));
        text_copy(file, folder);
        text_append(file, entry_name);
        crash_marker_write(file);
        draw_preview(info.preview, file, entry_name, x, y, label);
        label_outlined(label, x, y);
        canvas_present();
        pump_messages();
        crash_marker_delete();
        // A press stops the drawing, so the user need not wait for slow previews. The cells not
        // reached keep their earlier content.
        if (input_state.mouse_buttons != 0) {
          pressed = true;
          break;
        }
      }

      int32_t key = 0, px = 0, py = 0, hit = -1;
      uint32_t buttons = 0;
      if (pressed) {
        // The press has already happened, so the input is read once here without waiting for more.
        take_key();
        key = input_state.key_scancode;
        px = input_state.mouse_x;
        py = input_state.mouse_y;
        hit = control_at_pointer();
        buttons = input_state.mouse_buttons;
      } else {
        for (;;) {
          take_key();
          key = input_state.key_scancode;
          px = input_state.mouse_x;
          py = input_state.mouse_y;
          hit = control_at_pointer();
          buttons = input_state.mouse_buttons;
          canvas_present();
          pump_messages();
          if (buttons != 0 || key == kScanPageUp || key == kScanPageDown || key == kScanEscape || key == kScanDelete)
            break;
          // No more input can come: the chooser ends as Esc would end it.
          if (!dialog_wait()) {
            key = kScanEscape;
            break;
          }
        }
      }

      if ((buttons != 0 && hit == kCloseCode) || key == kScanEscape) {
        cancelled = true;
        break;
      }
      if (key == kScanDelete && buttons == 0) {
        const int32_t k = cell_at(px, py);
        if (k >= 0 && page * kCells + k + 1 <= n) chosen = page * kCells + k + 1;
        continue;
      }
      // A button acts when clicked, not when the pointer rests on it.
      if (buttons == 0) hit = -1;
      // The result may be -1 or one past the last page. The clamp at the top of the loop corrects
      // it before it is used.
      if (hit == 0 || key == kScanPageUp) ui_state.picture_browser_page = page - 1;
      if (hit == 1 || key == kScanPageDown) ui_state.picture_browser_page = page + 1;
      // list_browser replaces the shared listing, the controls and the canvas. A new listing is
      // therefore made even when it returns an empty text, in which case folder and name stay as
      // they were.
      if (hit == 2) {
        canvas_clear();
        screen_clear();
        TextValue start;
        text_copy(start, folder);
        text_append(start, name);
        TextValue chosen_path;
        text_copy(chosen_path, list_browser(start, make_text("*.*")));
        if (chosen_path.len > 0) {
          text_copy(name, path_name(chosen_path));
          text_copy(folder, path_folder(chosen_path));
        }
        relist = true;
        break;
      }
      // The "Wait..." cells show that the input was taken. Waiting for the release and emptying
      // the key queue keep one long press from turning several pages.
      if (buttons != 0 || key == kScanPageUp || key == kScanPageDown) {
        all_cells_wait();
        canvas_present();
        wait_mouse_release();
        take_all_keys();
      }
      if (buttons != 0) {
        // px and py were stored with the click, so moving the pointer while the button is held
        // does not change the choice.
        const int32_t k = cell_at(px, py);
        if (k >= 0 && page * kCells + k + 1 <= n) {
          chosen = page * kCells + k + 1;
          right = (buttons & 2) != 0;
        }
      }
    }
    if (cancelled) break;
    if (relist) continue;

    // The name is taken out of the shared listing now, because the next pass of the outer loop
    // fills that listing anew.
    text_copy(name, field_get(text_values.list_array[chosen], 1, '|'));
    canvas_clear();
    screen_clear();
    if (!right) break;
    std::string question = "Do you really want to PERMANENTLY ERASE " + text_string(name) + "?";
    // Answer 2 is the second caption, " YES ". Whatever the answer, the outer loop then lists the
    // folder again and the browser stays open.
    if (message_box(question, " NO! ", " YES ") == 2) {
      TextValue doomed;
      text_copy(doomed, folder);
      text_append(doomed, name);
      erase_file_set(doomed);
    }
  }

  canvas_clear();
  wait_mouse_release();
  TextValue& r = *text_values.result;
  if (cancelled) {
    r.len = 0;
  } else {
    text_copy(r, folder);
    text_append(r, name);
  }
  return r;
}

// Stands in for drive letters: C is the root, D the home folder and E the base folder. Setting bit
// 0x20 makes capitals and small letters equal, as 'C' (0x43) becomes 'c' (0x63). Other letters
// give an empty text, which list_browser shows as a device that is not ready.
TextValue& drive_folder(uint8_t letter) {
  TextValue& r = *text_values.result;
  r.len = 0;
  switch (letter | 0x20) {
    case 'c':
      text_assign(r, "/");
      break;
    case 'd': {
      const char* home = std::getenv("HOME");
      // An empty HOME counts as missing, and the user's passwd entry is used instead. If that
      // gives nothing either, the result stays empty.
      if (!home || !*home) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : nullptr;
      }
      if (home && *home) {
        std::string h(home);
        // Names are appended straight to a folder, so it has to end in a slash.
        if (h.back() != '/') h += '/';
        text_assign(r, h);
      }
      break;
    }
    case 'e':
      text_copy(r, file_state.base_folder);
      break;
    default:
      break;
  }
  return r;
}

namespace {

// The state of one list browser.
struct ListBrowser {
  TextValue folder;
  TextValue filter;
  // list_browser sets these before the first drawing. Rows are 2 * v pixels high and run from p
  // down to q, s is the right edge where the scroll bar stands, and avg is a mean character width.
  int32_t avg, width, rows, v, height, x, y, s, p, q;
  int32_t a, b;  // list background and ink
  int32_t n = 0;
  // The entry shown in the top row, counted from 1.
  int32_t first = 1;
  bool first_display = true;

  // The placeholder occupies a list entry like a file does, so a click on it has to be told apart
  // by its text.
  bool placeholder_only() const { return n == 1 && text_view(text_values.list_array[1]) == "(No files found)"; }

  void placeholder() {
    text_assign(text_values.list_array[1], "(No files found)");
    n = 1;
  }

  // The thumb is 6 pixels high. With 120 entries, 20 rows and a bar of 320 pixels, entry 51 gives
  // 314 * 50 / 100 = 157 below p, and the last start, 101, gives q - 6. The max avoids a division
  // by zero when the list just fits.
  int32_t thumb_top() const { return p + (q - p - 6) * (first - 1) / std::max(n - rows, 1); }

  void scroll_bar(int32_t thumb) {
    // The bar is cleared first to remove the old thumb. A list that fits in the window fills the
    // whole bar.
    fill_rect(s - 2, p, s + 8, q, a);
    if (n > rows) fill_rect(s - 2, thumb, s + 8, thumb + 6, b);
    else fill_rect(s - 2, p, s + 8, q, b);
  }

  void rows_draw() {
    const int32_t saved = ui_state.text_colour;
    text_colour_set(b);
    const int32_t size_end = (x - 2) + (first_display ? 40 : 36) * avg;
    for (int32_t r = 0; r < rows; ++r) {
      const int32_t e = first + r;
      if (e < 1 || e > n) continue;
      const int32_t ty = p + 2 * v * r + 1;
      write_text_at(field_get(text_values.list_array[e], 1, '|'), x + 16, ty);
      TextValue size;
      text_copy(size, field_get(text_values.list_array[e], 2, '|'));
      // Sizes are aligned at their right end. An empty or zero size is left out.
      if (size.len > 0 && text_view(size) != "0") write_text_at(size, size_end - text_width(size), ty);
    }
    text_colour_set(saved);
    first_display = false;
  }

  void redisplay() {
    fill_rect(x - 18, y + 18, x + width + 16, p - 7, panel_colour(16, 0));
    const int32_t saved = ui_state.text_colour;
    text_colour_set(b);
    write_text_centred(folder, 320, y + 3 * v + 2);
    text_colour_set(saved);
    fill_rect(x + 12, p, s - 12, q, a);
    scroll_bar(thumb_top());
    rows_draw();
    canvas_present();
    // Waiting for the release makes one click count once; otherwise a held button would act again
    // on the new list.
    wait_mouse_release();
  }

  void not_ready() {
    // The folder cannot be read: nothing of it can be chosen.
    placeholder();
    first = 1;
    fill_rect(x + 12, p, s - 12, q, a);
    const int32_t saved = ui_state.text_colour;
    text_colour_set(b);
    write_text_centred(make_text("Device not ready!"), 320, 240);
    text_colour_set(saved);
    canvas_present();
    wait_mouse_release();
  }

  void relist() {
    // A negative count means the folder cannot be read, while 0 is a readable folder without
    // matches. The two are shown differently, but both leave the placeholder as the single entry.
    const int32_t got = folder.len > 0 ? list_folder(folder, filter) : -1;
    if (got < 0) {
      not_ready();
      return;
    }
    n = got;
    if (n == 0) placeholder();
    first = 1;
    redisplay();
  }

  // With 50 entries and 20 rows the top entry lies between 1 and 31, so the window stays full. A
  // list shorter than the window stays at 1.
  void clamp_first() { first = std::clamp(first, 1, std::max(n - rows + 1, 1)); }
};

// The parent of a folder ending in "/", or the folder itself at a root
// ("/" or a drive root such as "c:/").
void parent_folder(TextValue& folder) {
  const std::string_view f = text_view(folder);
  const bool drive_root = f.size() <= 3 && f.size() >= 2 && f[1] == ':';
  if (f.size() <= 1 || drive_root) return;
  TextValue up;
  // The closing slash has to go first, or path_folder would return the same folder: "/a/b/"
  // becomes "/a/b" and then "/a/".
  text_copy(up, text_drop_right(folder, 1));
  text_copy(up, path_folder(up));
  if (up.len > 0) text_copy(folder, up);
}

// Button k + 1 stands for letter k, since button 0 is the parent button.
constexpr const char* kDriveLetters = "ABCDEFGHIL";

}  // namespace

// Folders are entered in place and the loop goes on; it ends with a text when a file is clicked.
// Esc, the close button and the end of input leave the result empty.
TextValue& list_browser(const TextValue& path, const TextValue& filter) {
  ListBrowser lb;
  text_copy(lb.folder, path_folder(path));
  absolute_folder(lb.folder);
  text_copy(lb.filter, filter);
  lb.avg = std::max(text_width(make_text("Mm0wW")) / 5, 1);
  lb.width = 50 * lb.avg;
  lb.rows = 20;
  // v is half a line, the unit of the whole layout. A line height of 16 gives v = 8, height 8 * 46
  // = 368, y = 56, p = 96 and q = 416.
  lb.v = line_height() / 2;
  lb.height = lb.v * (2 * lb.rows + 6);
  lb.x = (640 - lb.width) / 2;
  lb.y = (480 - lb.height) / 2;
  lb.s = lb.x + lb.width;
  lb.p = lb.y + 5 * lb.v;
  lb.q = lb.p + 2 * lb.v * lb.rows;
  lb.a = panel_colour(86, 0);
  lb.b = panel_colour(85, 0);
  const int32_t x = lb.x, y = lb.y, s = lb.s, p = lb.p, q = lb.q, v = lb.v, avg = lb.avg;

  canvas_clear();
  draw_window(x - 20, y - 12, x + lb.width + 20, y + lb.height, 1);
  fill_rect(x + 12, p, s - 12, q, lb.a);
  draw_control_frame(x + 10, p - 2, s - 14, q - 2, kStyleField);
  fill_rect(s - 2, p, s + 8, q, lb.a);
  draw_control_frame(s - 4, p - 2, s + 6, q - 2, kStyleField);
  text_colour_set(lb.a);
  write_text_centred(make_text("Click any file name to confirm"), x + lb.width / 2 + 10, y + 3 * v - 24);
  text_colour_set(lb.b);
  write_text_centred(lb.folder, x + lb.width / 2 + 10, y + 3 * v + 2);

  controls_clear();
  for (int32_t c = 0; c <= 10; ++c) {
    const int32_t top = p + c * (2 * v + 4);
    const int32_t index = add_control(x - 15, top, x + 2 * avg - 15, top + 2 * v + 2, kStyleButton);
    if (c == 0) draw_caption(make_text(".."), index);
    else draw_caption(make_text(std::string(1, kDriveLetters[c - 1])), index);
  }

  const int32_t listed = list_folder(lb.folder, lb.filter);
  lb.first = 1;
  bool unreadable = listed < 0;
  lb.n = std::max(listed, 0);
  // An unreadable folder also gets the placeholder, so a click on its rows chooses nothing.
  if (lb.n == 0) lb.placeholder();
  lb.scroll_bar(lb.thumb_top());
  if (unreadable) {
    fill_rect(x + 12, p, s - 12, q, lb.a);
    write_text_centred(make_text("Device not ready!"), 320, 240);
  } else {
    lb.rows_draw();
  }
  canvas_present_plain();

  bool done = false;
  TextValue result{0, {}};
  while (!done) {
    take_key();
    const int32_t key = input_state.key_scancode;
    const int32_t character = input_state.key_character.len == 1 ? input_state.key_character.bytes[0] : 0;
    const int32_t px = input_state.mouse_x, py = input_state.mouse_y;
    int32_t hit = control_at_pointer();
    uint32_t buttons = input_state.mouse_buttons;
    canvas_present();
    pump_messages();

    if (key == kScanEscape) break;
    if (character >= 'a' && character <= 'z' && lb.n > lb.rows) {
      // Jumps to the first entry that begins with the typed small letter, compared byte for byte.
      // Folders begin with "(" and do not match. Without a match the list stays where it is.
      for (int32_t e = 1; e <= lb.n; ++e)
        if (text_values.list_array[e].len > 0 && text_values.list_array[e].bytes[0] == character) {
          lb.first = e;
          break;
        }
      lb.clamp_first();
      lb.redisplay();
    }
    // Backspace is turned into a left click on the parent button, so both take the same path
    // below.
    if (key == kScanBackspace) {
      hit = 0;
      buttons = 1;
    }
    if (buttons & 1) {
      if (hit == kCloseCode) break;
      if (hit == 0) {
        parent_folder(lb.folder);
        lb.relist();
      } else if (hit >= 1 && hit <= 10) {
        text_copy(lb.folder, drive_folder(uint8_t(kDriveLetters[hit - 1])));
        if (lb.folder.len == 0) {
          // The folder is shown as, for example, "a:/", a form that parent_folder treats as a root
          // and does not climb from.
          text_assign(lb.folder, std::string(1, char(kDriveLetters[hit - 1] | 0x20)) + ":/");
          lb.not_ready();
        } else {
          lb.relist();
        }
      } else if (px > s - 2 && px < s + 8 && lb.n > lb.rows) {
        const int32_t t = lb.thumb_top();
        if (py > t && py < t + 6) {
          // Dragging the thumb: it follows the pointer until the button is
          // let go, then the list jumps to the matching entry.
          int32_t ty = std::clamp(py, p + 3, q - 3);
          while (input_state.mouse_buttons != 0) {
            ty = std::clamp(input_state.mouse_y, p + 3, q - 3);
            fill_rect(s - 2, p, s + 8, q, lb.a);
            fill_rect(s - 2, ty - 3, s + 8, ty + 3, lb.b);
            canvas_present();
            wait_vertical_blank();
            pump_messages();
            if (!input_wait()) break;
          }
          // With 120 entries, 20 rows and a bar of 320 pixels, the top position gives 100 * 3 /
          // 316 + 1 = 1 and the bottom one 100 * 317 / 316 + 1 = 101, so both ends of the list can
          // be reached.
          lb.first = (lb.n - lb.rows) * (ty - p) / std::max(q - p - 4, 1) + 1;
        } else if (py <= t) {
          // A step of 19 in a window of 20 rows keeps one row in view as a guide.
          lb.first -= 19;
        } else {
          lb.first += 19;
        }
        lb.clamp_first();
        lb.redisplay();
      } else if (px > x + 12 && px < s - 12 && py > p && py < q) {
        // Turns the height of the click into an entry: 100 pixels below p in a list 320 high gives
        // 100 * 20 / 320 = 6, the seventh row, to which the top entry is added.
        const int32_t i = (py - p) * lb.rows / (q - p) + lb.first;
        if (i > lb.n) {
          lb.first = 1;
        } else if (starts_with(text_values.list_array[i], "(dir) ")) {
          TextValue sub;
          text_copy(sub, field_get(text_values.list_array[i], 1, '|'));
          // Six characters are the length of the "(dir) " mark, so "(dir) maps" adds "maps/" to
          // the folder.
          text_copy(sub, text_drop_left(sub, 6));
          text_copy(sub, text_trim(sub));
          text_append(lb.folder, sub);
          text_append(lb.folder, make_text("/"));
          lb.relist();
        } else if (!lb.placeholder_only()) {
          text_copy(result, lb.folder);
          text_append(result, field_get(text_values.list_array[i], 1, '|'));
          done = true;
        }
      }
    }
    // No more input can come: the chooser ends as Esc would end it.
    if (!done && !dialog_wait()) break;
  }

  screen_clear();
  canvas_clear();
  // The choice is kept in a local text until now because drive_folder writes the same shared text
  // while the loop runs.
  TextValue& r = *text_values.result;
  text_copy(r, result);
  return r;
}

// Erasing "house.pcx" removes that file and then house.002 to house.999. Erasing "walk.005" starts
// at 005 and keeps the earlier frames. A path too short to hold an extension is ignored.
void erase_file_set(const TextValue& path) {
  if (path.len < 3) return;
  TextValue ext, stem, target, number;
  text_copy(ext, text_right(path, 3));
  text_copy(stem, text_drop_right(path, 3));
  const std::string_view e = text_view(ext);
  // A frame file's extension is three digits; any other extension (such as
  // "03d" of a camera) names the file itself.
  const bool numbered = std::all_of(e.begin(), e.end(), [](char c) { return c >= '0' && c <= '9'; });
  // An extension of "000" gives 0 and is handled like a name that is not a frame.
  const int32_t value = numbered ? text_to_int(ext) : 0;
  int32_t k = 2;
  if (e == "3ds" || value == 0) file_delete(path);
  else k = value;
  // A project has one companion file with the extension "col" and no frames, so the loop below is
  // skipped.
  if (text_view(text_lower(ext)) == "prj") {
    text_copy(target, stem);
    text_append(target, make_text("col"));
    file_delete(target);
    return;
  }
  // Unlike frame_count, this goes on past gaps, so frames after a missing number are erased too.
  for (; k <= 999; ++k) {
    text_copy(target, stem);
    text_copy(number, text_right(int_to_text(1000 + k), 3));
    text_append(target, number);
    if (file_exists(target)) file_delete(target);
  }
}
