// The pick list of a 49-entry menu on the headless screen: a whole list
// drawn, a bar move within the view (two cells redrawn) and a move that
// scrolls the view (every cell redrawn), with the item texts each key asks for.
#include <benchmark/benchmark.h>

#include <string>

#include "tests/support/headless.h"
#include "textscreen/backend.h"
#include "textscreen/key_codes.h"
#include "textscreen/windows.h"
#include "widgets/pick_list.h"

namespace kintu {
namespace {

constexpr uint8_t kColours[6] = {0x17, 0x1F, 0x1E, 0x0E, 0x07, 0x0F};
constexpr uint16_t kItems = 49;

ShortString g_titles[kItems + 1];
int64_t g_text_calls = 0;

ShortString ItemText(uint16_t item) {
  ++g_text_calls;
  return g_titles[item];
}

// Keys for the list: the pair's two keys by turns while the benchmark runs,
// then Esc.
benchmark::State* g_state = nullptr;
uint16_t g_keys[2] = {kKeyDown, kKeyUp};
bool g_first_next = true;
int64_t g_opening_calls = -1;  // text calls before the first key

uint16_t NextKey() {
  // The keyboard shows the picture before every wait: part of a key's cost.
  PresentScreen();
  if (g_opening_calls < 0) g_opening_calls = g_text_calls;
  if (!g_state->KeepRunning()) return kKeyEscape;
  uint16_t key = g_keys[g_first_next ? 0 : 1];
  g_first_next = !g_first_next;
  return key;
}

// The menu's screen on the headless backend, the menu's list settings.
void SetUpMenuScreen(HeadlessBackend& backend) {
  backend.Install();
  ResetPickList();
  for (uint16_t i = 1; i <= kItems; ++i) {
    std::string title = "Program " + std::to_string(i);
    g_titles[i] = ShortString(title.c_str());
  }
  ScreenFill(1520, 0xB1, 6, 1, 0x10);
  TheWindowDefaults().shadow = true;
  ThePickSettings().columns = 3;
  ThePickSettings().search_mode = 2;
}

bool RunList(uint16_t choice) {
  return PickFromList(ItemText, kItems, 15, 10, 65, 22, true, kColours, " Menu Options ", &choice);
}

// Each key's time, from the list's reading of one key to the next, and the
// item texts that drawing it asked for.
void RunKeys(benchmark::State& state, uint16_t first_key, uint16_t second_key) {
  HeadlessBackend backend;
  SetUpMenuScreen(backend);
  g_state = &state;
  g_keys[0] = first_key;
  g_keys[1] = second_key;
  g_first_next = true;
  g_text_calls = 0;
  g_opening_calls = -1;
  ThePickList().read_key = NextKey;
  if (!RunList(1)) state.SkipWithError("the list did not open");
  state.counters["item_texts_per_key"] = benchmark::Counter(
      static_cast<double>(g_text_calls - g_opening_calls) / static_cast<double>(state.iterations()));
  g_state = nullptr;
}

// From item 1, Down and Up move the bar between rows 1 and 2.
void BM_PickBarMoveWithinView(benchmark::State& state) { RunKeys(state, kKeyDown, kKeyUp); }
BENCHMARK(BM_PickBarMoveWithinView);

// From item 1, PgDn takes the bar to row 12, below the view, which scrolls
// down; PgUp takes it back to row 1 and the view back to the top.
void BM_PickMoveThatScrolls(benchmark::State& state) { RunKeys(state, kKeyPageDown, kKeyPageUp); }
BENCHMARK(BM_PickMoveThatScrolls);

// A whole list: the window opened with its shadow, every cell drawn,
// shown on the headless display, and closed on Esc.
void BM_PickListFullDraw(benchmark::State& state) {
  HeadlessBackend backend;
  SetUpMenuScreen(backend);
  g_text_calls = 0;
  for (auto _ : state) {
    ThePickList().read_key = [] {
      PresentScreen();
      return kKeyEscape;
    };
    if (!RunList(1)) state.SkipWithError("the list did not open");
  }
  state.counters["item_texts_per_draw"] =
      benchmark::Counter(static_cast<double>(g_text_calls) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PickListFullDraw);

}  // namespace
}  // namespace kintu
