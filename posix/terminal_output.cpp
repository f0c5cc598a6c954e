#include "posix/terminal_output.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace kintu {
namespace {

// DOS colour order to ANSI colour order.
constexpr uint8_t kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// DECSCUSR styles: blinking underline and blinking block, as a PC's cursor.
constexpr int kUnderlineStyle = 3;
constexpr int kBlockStyle = 1;

// A changed cell this close behind the last one sent on its row is reached
// by sending the unchanged cells between them again, shorter than a move.
constexpr int kLongestResentGap = 4;

// terminfo's cup of ANSI terminals: ESC [ row ; column H, counted from 1.
constexpr const char* kAnsiMoveCursor = "\x1b[%i%p1%d;%p2%dH";

// The decimal digits of a row or column number (1 to 3 digits).
void AppendNumber(std::string* out, int value) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) out->push_back(digits[--count]);
}

}  // namespace

std::string AttributeSgr(uint8_t attribute, int colours) {
  int foreground = attribute & 0x0F;
  int background = attribute >> 4 & 0x07;
  bool blink = (attribute & 0x80) != 0;
  std::string sgr = "\x1b[0";
  if (colours == 0) {
    if (background != 0) sgr += ";7";
    if (foreground >= 8) sgr += ";1";
  } else {
    bool bright = foreground >= 8 && colours >= 16;
    if (foreground >= 8 && !bright) sgr += ";1";
    int ansi_foreground = kAnsiOfDos[foreground & 7] + (bright ? 90 : 30);
    sgr += ";" + std::to_string(ansi_foreground) + ";" + std::to_string(40 + kAnsiOfDos[background]);
  }
  if (blink) sgr += ";5";
  return sgr + "m";
}

std::string AttributeControl(uint8_t attribute, const TerminalProfile& profile) {
  if (profile.ansi_attributes) return AttributeSgr(attribute, profile.colours);
  int foreground = attribute & 0x0F;
  int background = attribute >> 4 & 0x07;
  std::string control = profile.reset_attributes;
  if (profile.colours == 0 && background != 0) control += profile.reverse;
  if (foreground >= 8 && profile.colours < 16) control += profile.bold;
  if (profile.colours > 0) {
    int ansi_foreground = kAnsiOfDos[foreground & 7] + (profile.colours >= 16 ? (foreground & 8) : 0);
    control += FormatControl(profile.foreground_colour, ansi_foreground);
    control += FormatControl(profile.background_colour, kAnsiOfDos[background]);
  }
  if ((attribute & 0x80) != 0) control += profile.blink;
  return control;
}

// The rows of a terminal that leaves out the screen's row 24.
constexpr int kRowsWithoutRow24 = kScreenRows - 1;

int TerminalRowOf(int screen_row, int terminal_rows) {
  if (screen_row < 1 || screen_row > kScreenRows) return 0;
  if (terminal_rows == kRowsWithoutRow24 && screen_row >= kRowsWithoutRow24) {
    return screen_row == kScreenRows ? kRowsWithoutRow24 : 0;
  }
  return screen_row <= terminal_rows ? screen_row : 0;
}

int ScreenRowOf(int terminal_row, int terminal_rows) {
  if (terminal_rows == kRowsWithoutRow24 && terminal_row == kRowsWithoutRow24) return kScreenRows;
  return terminal_row;
}

uint8_t PointerAttribute(uint8_t attribute) {
  // Foreground and background change places; intensity and blink stay.
  return static_cast<uint8_t>((attribute & 0x88) | (attribute & 0x07) << 4 | (attribute >> 4 & 0x07));
}

TerminalOutput::TerminalOutput(int fd, const TerminalProfile& profile, int columns, int rows)
    : fd_(fd), profile_(profile), columns_(columns), rows_(rows),
      ansi_moves_(profile.move_cursor == kAnsiMoveCursor) {
  out_.reserve(32 * 1024);
}

void TerminalOutput::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  repaint_ = true;
}

void TerminalOutput::Present(const Screen& screen, const CursorState& cursor,
                             const PointerState& pointer) {
  if (failed_) return;
  Screen shown = screen;
  if (pointer.shown && pointer.known && pointer.row >= 1 && pointer.row <= kScreenRows &&
      pointer.column >= 1 && pointer.column <= kScreenColumns) {
    Cell& cell = shown.At(pointer.row, pointer.column);
    cell.attribute = PointerAttribute(cell.attribute);
  }
  out_.clear();
  if (repaint_) {
    // Whatever the terminal showed around the picture goes.
    if (profile_.uses_alternate) out_ += profile_.alternate_enable;
    out_ += profile_.reset_attributes;
    out_ += profile_.clear_all;
    attribute_ = -1;
    alternate_ = profile_.reset_ends_alternate ? 0 : -1;
    pen_row_ = 0;
  }
  DrawCells(shown);
  repaint_ = false;
  PlaceCursor(cursor);
  Flush();
}

void TerminalOutput::DrawCells(const Screen& shown) {
  int lines = rows_ < kScreenRows ? rows_ : kScreenRows;
  int columns = columns_ < kScreenColumns ? columns_ : kScreenColumns;
  bool hid_cursor = false;
  // line: the terminal's row; row: the screen's row it shows.
  for (int line = 1; line <= lines; ++line) {
    auto row = static_cast<uint8_t>(ScreenRowOf(line, rows_));
    for (int column = 1; column <= columns; ++column) {
      const Cell& cell = shown.At(row, static_cast<uint8_t>(column));
      if (!repaint_ && cell == sent_.At(row, static_cast<uint8_t>(column))) continue;
      if (!hid_cursor && cursor_visible_) {
        // No cursor flickers across the screen while the cells are drawn.
        out_ += profile_.hide_cursor;
        cursor_visible_ = false;
        hid_cursor = true;
      }
      if (pen_row_ == line && pen_column_ < column && column - pen_column_ <= kLongestResentGap) {
        for (int gap = pen_column_; gap < column; ++gap) {
          PutCharacter(line, gap, sent_.At(row, static_cast<uint8_t>(gap)));
        }
      }
      PutCharacter(line, column, cell);
      sent_.At(row, static_cast<uint8_t>(column)) = cell;
    }
  }
}

// row is the terminal's row.
void TerminalOutput::PutCharacter(int row, int column, const Cell& cell) {
  bool last_cell = row == rows_ && column == columns_;
  if (last_cell && profile_.last_cell_scrolls && profile_.wrap_off.empty()) return;
  // Most cells follow the last one in its colours: the calls are skipped.
  if (pen_row_ != row || pen_column_ != column) MoveTo(row, column);
  if (attribute_ != cell.attribute) SetAttribute(cell.attribute);
  if (last_cell && profile_.last_cell_scrolls) out_ += profile_.wrap_off;
  bool hidden = profile_.colours == 0 && (cell.attribute & 0x0F) == (cell.attribute >> 4 & 0x07);
  uint8_t character = hidden ? ' ' : cell.character;
  if (profile_.uses_alternate) SetAlternate(profile_.glyph_alternate[character]);
  out_.append(profile_.glyph[character], profile_.glyph_length[character]);
  if (last_cell && profile_.last_cell_scrolls) out_ += profile_.wrap_on;
  // After the last column the terminal's cursor waits for a wrap: its place
  // is not to be trusted.
  pen_row_ = column == columns_ ? 0 : row;
  pen_column_ = column + 1;
}

void TerminalOutput::MoveTo(int row, int column) {
  if (pen_row_ == row && pen_column_ == column) return;
  if (ansi_moves_) {
    // The bytes tiparm would make of the ANSI cup, without its cost at each move.
    out_ += "\x1b[";
    AppendNumber(&out_, row);
    out_ += ';';
    AppendNumber(&out_, column);
    out_ += 'H';
  } else {
    out_ += FormatControl(profile_.move_cursor, row - 1, column - 1);
  }
  pen_row_ = row;
  pen_column_ = column;
}

void TerminalOutput::SetAttribute(uint8_t attribute) {
  if (attribute_ == attribute) return;
  std::string& control = attribute_controls_[attribute];
  if (control.empty()) control = AttributeControl(attribute, profile_);
  out_ += control;
  attribute_ = attribute;
  // terminfo's own strings begin with its reset, which may end line drawing.
  if (!profile_.ansi_attributes && profile_.reset_ends_alternate) alternate_ = 0;
}

void TerminalOutput::SetAlternate(bool on) {
  if (alternate_ == (on ? 1 : 0)) return;
  out_ += on ? profile_.alternate_on : profile_.alternate_off;
  alternate_ = on ? 1 : 0;
}

void TerminalOutput::PlaceCursor(const CursorState& cursor) {
  int line = TerminalRowOf(cursor.row, rows_);
  bool fits = line >= 1 && cursor.column >= 1 && cursor.column <= columns_ && cursor.column <= kScreenColumns;
  bool visible = cursor.shape != CursorShape::kInvisible && fits;
  // A hidden cursor still has its place, where the terminal's cursor stands
  // when the program ends.
  if (fits) MoveTo(line, cursor.column);
  if (!visible) {
    if (cursor_visible_ || !cursor_visibility_known_) out_ += profile_.hide_cursor;
    cursor_visible_ = false;
    cursor_visibility_known_ = true;
    return;
  }
  int style = cursor.shape == CursorShape::kNormal ? kUnderlineStyle : kBlockStyle;
  if (style != cursor_style_ && !profile_.set_cursor_style.empty()) {
    out_ += FormatControl(profile_.set_cursor_style, style);
    cursor_style_ = style;
  }
  if (!cursor_visible_ || !cursor_visibility_known_) out_ += profile_.show_cursor;
  cursor_visible_ = true;
  cursor_visibility_known_ = true;
}

void TerminalOutput::Flush() {
  if (out_.empty()) return;
  // The picture goes out whole: a handler that gives the terminal back
  // must not cut an escape sequence in two.
  sigset_t held, before;
  sigemptyset(&held);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, &before);
  const char* data = out_.data();
  size_t left = out_.size();
  while (left > 0) {
    ssize_t n = write(fd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace kintu
