// The working values of one run of the pick list (geometry, bar, view and
// what was drawn last) and the drawing of items, more hint, search text and
// scroll-bar slider. Internal to the pick list.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "textscreen/windows.h"
#include "widgets/pick_list.h"

namespace kintu {

struct PickView {
  PickItemTextFunction item_text = nullptr;
  uint16_t count = 0;  // N
  bool framed = false;
  uint16_t inner_width = 0;
  uint16_t inner_height = 0;
  uint8_t columns = 1;
  uint8_t column_width = 0;
  uint16_t rows = 0;     // R: item rows in each column
  uint16_t visible = 0;  // V: item lines shown
  bool wrap = false;
  bool show_hint = false;
  uint16_t hint_width = 0;
  uint16_t hint_column = 0;
  bool mouse = false;  // the list reacts to the mouse in this run
  bool scroll_bar = false;

  WindowHandle window = nullptr;
  uint8_t bar_attribute = 0;

  uint16_t choice = 1;
  uint16_t bar_row = 1;  // window line of the bar, 1 to V
  uint16_t first_row = 1;
  uint16_t shown_first_row = 0;  // 0: nothing drawn yet
  uint16_t shown_choice = 0;
  uint16_t shown_bar_row = 0;
  uint8_t slider_row = 0;  // screen row of the slider, 0 while none is drawn

  ShortString search;
  bool search_matched = false;  // the last key was a character that found an item
  bool done = false;
};

// Sizes the list for an interior; false when no line would show an item.
bool SizePickView(PickView* view, uint16_t inner_width, uint16_t inner_height, bool framed);

// The highlighted item's row in its column.
uint16_t RowOfChoice(const PickView& view);
// Brings the bar into the view and sets the view's first row so that the
// view never starts above row 1 nor ends below row R.
void PlaceBar(PickView* view);

// One item's cell, cut or filled to the column width; item 0 or past N is blank.
void DrawPickCell(const PickView& view, uint16_t item, uint16_t line, uint8_t attribute);
// Every cell of the view in the window's text attribute, then the more hint.
void DrawAllPickCells(const PickView& view);
void EraseMoreHint(const PickView& view);
// The search text between blanks, or the frame line where it is empty.
void ShowSearchText(const PickView& view, const ShortString& search);

// Screen row of the slider for item row t.
uint8_t SliderRow(const PickView& view, uint16_t row);
void DrawSlider(PickView* view);

}  // namespace kintu
