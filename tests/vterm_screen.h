// A caller's terminal for tests: libvterm reading the bytes a caller receives, as UTF-8 or as a
// terminal of single-byte characters, answering requests as a real terminal does, and showing
// its cells.
#pragma once

#include <vterm.h>

#include <string>
#include <string_view>
#include <utility>

namespace corvreel::testing {

class VtermScreen {
 public:
  explicit VtermScreen(bool utf8, int rows = 25, int columns = 80)
      : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_output_set_callback(
        vt_,
        [](const char* bytes, std::size_t length, void* user) {
          static_cast<std::string*>(user)->append(bytes, length);
        },
        &answers_);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~VtermScreen() { vterm_free(vt_); }
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  // The colours the terminal shows where the door sets none (xterm's own are black on white).
  void SetDefaultColours(VTermColor foreground, VTermColor background) {
    vterm_state_set_default_colors(vterm_obtain_state(vt_), &foreground, &background);
  }

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  // What the terminal has sent back since the last call.
  std::string TakeAnswers() { return std::exchange(answers_, {}); }

  struct Cell {
    std::u32string chars;  // empty for a blank never written
    VTermColor fg, bg;
    VTermScreenCellAttrs attrs;
  };
  Cell At(int column, int row) const {  // 1-based
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    Cell out{{}, cell.fg, cell.bg, cell.attrs};
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      out.chars += static_cast<char32_t>(cell.chars[i]);
    }
    return out;
  }
  // A row's characters, blanks for empty cells.
  std::u32string Row(int row) const {
    std::u32string text;
    for (int column = 1; column <= columns_; ++column) {
      const std::u32string chars = At(column, row).chars;
      text += chars.empty() ? std::u32string(U" ") : chars;
    }
    return text;
  }
  // Where the cursor is: column and row, 1-based.
  std::pair<int, int> Cursor() const {
    VTermPos at;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &at);
    return {at.col + 1, at.row + 1};
  }
  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_ = nullptr;
  std::string answers_;
  int rows_;
  int columns_;
};

}  // namespace corvreel::testing
