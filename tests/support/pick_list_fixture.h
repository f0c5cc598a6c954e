// The pick list's test fixture: the menu's call of the list on the headless
// backend, item texts that count their calls, and a highlight hook that
// records the picture and the platform state before every key is read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/headless.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/windows.h"
#include "widgets/pick_list.h"

namespace kintu {

// The menu's call: corners (15,10)-(65,22), framed, the menu's colours.
constexpr uint8_t kColours[6] = {0x17, 0x1F, 0x1E, 0x0E, 0x07, 0x0F};
constexpr uint8_t kBar = 0x0E;
constexpr uint8_t kInteriorLeft = 16;
constexpr uint8_t kInteriorTop = 11;
constexpr uint16_t kCtrlQ = 0x1011;

inline std::vector<std::string> g_items;
inline int g_text_calls = 0;

inline ShortString ItemText(uint16_t item) {
  ++g_text_calls;
  const std::string& text = g_items.at(item - 1);
  return ShortString(text.data(), text.size());
}

// What the list showed each time it was about to read a key.
struct Pass {
  uint16_t item = 0;
  int text_calls = 0;
  Screen screen;
  Rect limit;
  PointerState pointer;
  bool break_check = true;
  CursorState cursor;
};
inline std::vector<Pass> g_passes;

inline void RecordPass(uint16_t item) {
  Pass pass;
  pass.item = item;
  pass.text_calls = g_text_calls;
  pass.screen = TheScreen();
  pass.limit = GetPointerLimit();
  pass.pointer = CurrentPointer();
  pass.break_check = BreakCheck();
  pass.cursor = GetCursor();
  g_passes.push_back(pass);
}

struct HelpCall {
  uint8_t caller;
  PickItemTextFunction item_text;
  uint16_t item;
};
inline std::vector<HelpCall> g_help_calls;

inline void RecordHelp(uint8_t caller, PickItemTextFunction item_text, uint16_t item) {
  g_help_calls.push_back({caller, item_text, item});
}

inline std::string Row(const Screen& screen, uint8_t row, uint8_t column, uint8_t count) {
  std::string text;
  for (uint8_t c = column; c < column + count; ++c) {
    text += static_cast<char>(screen.At(row, c).character);
  }
  return text;
}

// The bar's window line and the item text it shows, from the picture.
struct BarCell {
  int line = 0;
  uint8_t column = 0;
};
inline BarCell FindBar(const Screen& screen) {
  for (uint8_t row = kInteriorTop; row <= 21; ++row) {
    for (uint8_t column = kInteriorLeft; column <= 64; ++column) {
      if (screen.At(row, column).attribute == kBar) return {row - kInteriorTop + 1, column};
    }
  }
  return {};
}

inline std::vector<std::string> Numbered(int count) {
  std::vector<std::string> items;
  for (int i = 1; i <= count; ++i) items.push_back("Item " + std::to_string(i));
  return items;
}

class PickListTest : public ::testing::Test {
 protected:
  explicit PickListTest(bool mouse = false) : backend_(mouse) {}

  void SetUp() override {
    backend_.Install();
    ResetPickList();
    g_items.clear();
    g_passes.clear();
    g_help_calls.clear();
    g_text_calls = 0;
    // The menu screen's background and shadows, as the menu draws them.
    ScreenFill(1520, 0xB1, 6, 1, 0x10);
    TheWindowDefaults().shadow = true;
    ThePickList().highlight_hook = RecordPass;
    ThePickList().help_hook = RecordHelp;
  }

  // Sets up the menu's call for these items and runs the list.
  bool RunMenu(std::vector<std::string> items, uint16_t choice = 1) {
    g_items = std::move(items);
    ThePickSettings().columns = g_items.size() < 9 ? 2 : 3;
    ThePickSettings().search_mode = 2;
    return RunList(choice);
  }

  bool RunList(uint16_t choice) {
    choice_ = choice;
    return PickFromList(ItemText, static_cast<uint16_t>(g_items.size()), 15, 10, 65, 22, true,
                        kColours, " Menu Options ", &choice_);
  }

  void Push(std::initializer_list<uint16_t> keys) {
    for (uint16_t key : keys) backend_.PushKey(key);
  }

  std::vector<uint16_t> Items() const {
    std::vector<uint16_t> items;
    for (const Pass& pass : g_passes) items.push_back(pass.item);
    return items;
  }

  HeadlessBackend backend_;
  uint16_t choice_ = 0;
};

// The same with a mouse driver, switched on for the list.
class PickListMouseTest : public PickListTest {
 protected:
  PickListMouseTest() : PickListTest(true) {}
  void SetUp() override {
    PickListTest::SetUp();
    EnablePickMouse();
  }
};

}  // namespace kintu
