// The line editor driven through EditLine with a scripted key reader: what
// the caller gets back, where the cursor stands at each key, and what the
// field looks like on the screen.
#include "widgets/line_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "textscreen/backend.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/mouse.h"
#include "textscreen/screen.h"
#include "textscreen/windows.h"

namespace kintu {
namespace {

// The letter must be upper case: G gives 'G' - 'A' + 1 = 7, while a lower-case letter would give a
// code above 26.
constexpr uint16_t kCtrl(char letter) { return uint16_t(letter - 'A' + 1); }
constexpr uint16_t kEnter = kKeyEnter;
constexpr uint16_t kEsc = kKeyEscape;
// The three attributes differ, so a cell shows whether prompt, ordinary text or a control
// character was drawn there. Passing kText as the control attribute too switches the literal key
// off.
constexpr uint8_t kText = 0x1F;
constexpr uint8_t kControl = 0x1E;
constexpr uint8_t kPrompt = 0x17;

// What the editor saw at each key it read.
struct KeyRead {
  uint8_t cursor_column;
  CursorShape shape;
  bool insert_bit;
  bool break_check;
};

std::deque<uint16_t> g_keys;
std::vector<KeyRead> g_reads;
bool g_ran_out = false;

// Records the state before it hands out the next key, so g_reads[i] shows what the first i keys
// did: with the keys x and Enter, g_reads[0] is the starting state and g_reads[1] the state after
// x.
uint16_t ScriptedKey() {
  CursorState cursor = GetCursor();
  g_reads.push_back({cursor.column, cursor.shape, InsertBit(), BreakCheck()});
  if (g_keys.empty()) {
    // The Enter returned here ends the edit, so a script that is too short fails in TearDown
    // instead of keeping the editor reading.
    g_ran_out = true;
    return kEnter;
  }
  uint16_t key = g_keys.front();
  g_keys.pop_front();
  return key;
}

struct Outcome {
  std::string text;
  bool escaped;
};

class LineEditorTest : public ::testing::Test {
 protected:
  // The settings are global, so a test must not inherit the changes of another. The reader is set
  // after the reset, because the reset puts the default reader back.
  void SetUp() override {
    InstallBackends(Backends{});
    TheEditSettings() = EditSettings();
    TheEditSettings().ReadKey = ScriptedKey;
    g_keys.clear();
    g_reads.clear();
    g_ran_out = false;
  }
  void TearDown() override {
    TheEditSettings() = EditSettings();
    EXPECT_FALSE(g_ran_out) << "the editor read more keys than the script held";
  }

  // Edits initial on screen row 1 from column 1 with an empty prompt.
  Outcome Edit(const std::string& initial, uint8_t maximum, std::vector<uint16_t> keys,
               uint8_t control = kControl) {
    // Replaces the script but leaves g_reads alone. A test that edits twice and looks at the
    // record has to clear it in between, or the second call's reads follow the first's.
    g_keys.assign(keys.begin(), keys.end());
    ShortString text(initial.data(), initial.size());
    // Starts as true, so a false in the outcome was written by EditLine.
    bool escaped = true;
    EditLine("", 1, 1, maximum, kPrompt, kText, control, &escaped, &text);
    return {std::string(reinterpret_cast<const char*>(text.Data()), text.Length()), escaped};
  }

  std::vector<uint8_t> CursorColumns() const {
    std::vector<uint8_t> columns;
    for (const KeyRead& read : g_reads) columns.push_back(read.cursor_column);
    return columns;
  }
};

// The last key has to finish the edit and no earlier one may, because the test demands that the
// script is used up exactly.
struct EditCase {
  const char* what;
  std::string initial;
  uint8_t maximum;
  std::vector<uint16_t> keys;
  std::string result;
  bool escaped;
};

class EditResultTest : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditResultTest, GivesTheEditedText) {
  const EditCase& c = GetParam();
  Outcome outcome = Edit(c.initial, c.maximum, c.keys);
  EXPECT_EQ(outcome.text, c.result) << c.what;
  EXPECT_EQ(outcome.escaped, c.escaped) << c.what;
  // Catches an edit that ended before its script did. TearDown catches the opposite, so together
  // they show that exactly these keys were read.
  EXPECT_TRUE(g_keys.empty()) << c.what << ": keys left unread";
}

const uint16_t kBackspace = kKeyBackspace;

// An edit starts in insert mode behind the text, and a character as the very first key replaces
// the whole text, so many scripts open with Home or another command. Overtype on "abc" with
// maximum 3: Home goes to place 1, Insert switches the mode, x, y and z replace a, b and c, and w
// finds no place 4. Esc on " abcdefgh" with maximum 5 cuts to " abcd" and then trims to "abcd";
// trimming first would give "abcde".
INSTANTIATE_TEST_SUITE_P(
    Keys, EditResultTest,
    ::testing::Values(
        EditCase{"a character first replaces the old text", "old", 10, {'x', 'y', kEnter}, "xy",
                 false},
        EditCase{"a cursor key first keeps it", "old", 10, {kKeyLeft, 'x', kEnter}, "olxd", false},
        EditCase{"Home then a character inserts in front", "old", 10, {kKeyHome, 'x', kEnter},
                 "xold", false},
        EditCase{"insert mode ignores characters at the maximum", "abc", 3,
                 {kKeyHome, 'x', 'y', kEnter}, "abc", false},
        EditCase{"overtype replaces up to the last allowed place", "abc", 3,
                 {kKeyHome, kKeyInsert, 'x', 'y', 'z', 'w', kEnter}, "xyz", false},
        EditCase{"overtype behind the text grows it to the maximum", "ab", 3,
                 {kKeyInsert, 'c', 'd', kEnter}, "abc", false},
        EditCase{"Backspace at the start and Del behind the text do nothing", "abc", 10,
                 {kKeyDelete, kKeyHome, kBackspace, kEnter}, "abc", false},
        EditCase{"Backspace and Ctrl-G delete", "abcd", 10,
                 {kBackspace, kKeyHome, kCtrl('G'), kEnter}, "bc", false},
        EditCase{"DeleteWord on the first letter", "abc def", 10, {kKeyHome, kCtrl('T'), kEnter},
                 "def", false},
        EditCase{"DeleteWord on the blank", "abc def", 10,
                 {kKeyHome, kKeyRight, kKeyRight, kKeyRight, kCtrl('T'), kEnter}, "abcdef", false},
        EditCase{"DeleteToEnd and DeleteToStart", "abcdef", 10,
                 {kKeyHome, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyCtrlEnd, kKeyLeft,
                  kKeyCtrlHome, kEnter},
                 "d", false},
        EditCase{"Ctrl-Y deletes the line", "abc", 10, {kCtrl('Y'), 'x', kEnter}, "x", false},
        EditCase{"Ctrl-R restores the text passed in", "abc", 10, {'x', kCtrl('R'), kEnter}, "abc",
                 false},
        EditCase{"an initial text beyond the maximum is cut", "abcdefgh", 5, {kEnter}, "abcde",
                 false},
        EditCase{"Esc gives the text passed in, cut and trimmed", " abcdefgh", 5,
                 {'x', kEsc}, "abcd", true},
        EditCase{"the result is trimmed", "  x  ", 10, {kEnter}, "x", false},
        EditCase{"Ctrl-Break escapes", "abc", 10, {'x', kKeyCtrlBreak}, "abc", true},
        EditCase{"the right button escapes", "abc", 10, {'x', kMouseRight}, "abc", true},
        EditCase{"the left button accepts", "abc", 10, {kKeyLeft, 'x', kMouseLeft}, "abxc", false},
        EditCase{"Ctrl-Q then d moves behind the text", "abc", 10,
                 {kKeyHome, kCtrl('Q'), 'd', 'x', kEnter}, "abcx", false},
        EditCase{"Ctrl-Q then an unbound key takes both keys and does nothing", "abc", 10,
                 {kCtrl('Q'), 'z', 'x', kEnter}, "abcx", false},
        EditCase{"an unbound extended key does nothing", "abc", 10, {kKeyF2, 'x', kEnter}, "abcx",
                 false},
        EditCase{"a character from 128 up is entered", "abc", 10, {kKeyEnd, 0x82, 0xE1, kEnter},
                 "abc\x82\xE1", false},
        EditCase{"Ctrl-P enters a control character", "abc", 10, {kCtrl('P'), kCtrl('A'), kEnter},
                 "\x01", false},
        EditCase{"maximum length 0 takes nothing", "abc", 0, {'x', kKeyInsert, 'y', kEnter}, "",
                 false},
        EditCase{"a maximum above 254 counts as 254", std::string(260, 'a'), 255, {kEnter},
                 std::string(254, 'a'), false}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
      // Test names may hold only letters, digits and underscores, so the text in what cannot serve
      // and the index, counted from 0, is used.
      return "case" + std::to_string(info.index);
    });

TEST_F(LineEditorTest, WordMovesStopAtWordStarts) {
  // Nine keys give nine columns, each taken before its key acts. The first 8 is therefore the
  // start behind seven characters, and the move of the last Ctrl-F shows in the read of Enter.
  Edit("abc def", 20,
       {kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlLeft, kKeyCtrlRight, kKeyCtrlRight, kKeyCtrlRight,
        kCtrl('A'), kCtrl('F'), kEnter});
  // Behind the text, d, a, a again; d, behind the text, still there; then the
  // control-letter forms of the same moves.
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{8, 5, 1, 1, 5, 8, 8, 5, 8}));
}

// The maximum is 5, but with two letters in the text the limit is place 3: Right and Ctrl-D stay
// there, and Ctrl-S stays on place 1 after Home.
TEST_F(LineEditorTest, CursorStandsAtMostOneCellBehindTheText) {
  Edit("ab", 5, {kKeyRight, kCtrl('D'), kKeyHome, kCtrl('S'), kKeyEnd, kEnter});
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{3, 3, 3, 1, 1, 3}));
}

TEST_F(LineEditorTest, FieldHasOneCellBehindTheMaximumLength) {
  for (uint8_t column = 1; column <= 6; ++column) TheScreen().At(1, column) = {'#', 0x07};
  // The text is cut to "abc", and the cursor may stand at place 4 behind it. That takes 3 + 1
  // cells, the fourth a blank; the marks drawn before show where the field stops.
  Edit("abcxyz", 3, {kKeyEnd, kKeyRight, kEnter});
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{4, 4, 4}));
  const char* shown = "abc ";
  for (uint8_t column = 1; column <= 4; ++column) {
    // The plus turns the uint8_t into an int, as the message would otherwise print it as a
    // character.
    EXPECT_EQ(TheScreen().At(1, column), (Cell{uint8_t(shown[column - 1]), kText})) << +column;
  }
  EXPECT_EQ(TheScreen().At(1, 5), (Cell{'#', 0x07})) << "the field is maximum + 1 cells";
}

// A text longer than its field is shown and edited whole: the field
// scrolls sideways to keep the cursor in it, and what lies beyond the
// field is kept.
TEST_F(LineEditorTest, AFieldShorterThanTheTextScrollsSideways) {
  for (uint8_t column = 1; column <= 7; ++column) TheScreen().At(1, column) = {'#', 0x07};
  const std::string text = "0123456789abcdefghij";
  g_keys = {kKeyHome, kKeyEnd, kBackspace, kKeyHome, kKeyDelete, 'X', kKeyEnd, 'Y', kEnter};
  ShortString edited(text.data(), text.size());
  bool escaped = true;
  // The text may grow to 254 characters while the field has 6 cells. With the cursor behind the
  // text in the sixth cell, five characters are visible. Deleting 0 and j and adding X and Y
  // brings the length back to 20.
  EditLine("", 1, 1, 254, 6, kPrompt, kText, kControl, &escaped, &edited);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(edited.Data()), edited.Length()),
            "X123456789abcdefghiY");
  // Cursor behind the text in the last cell; Home, End; after Backspace
  // the text's end still fills the field; Home, Del, X; End, Y.
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{6, 1, 6, 6, 1, 1, 2, 6, 6}));
  EXPECT_EQ(TheScreen().At(1, 7), (Cell{'#', 0x07})) << "the field keeps its six cells";
  std::string shown;
  for (uint8_t column = 1; column <= 6; ++column) shown += char(TheScreen().At(1, column).character);
  EXPECT_EQ(shown, "fghiY ") << "the end of the text, the cursor's cell behind it";
}

// The text is cut to nothing, yet the cursor needs a place, so the field still has 0 + 1 cells.
TEST_F(LineEditorTest, MaximumLengthZeroShowsOneCell) {
  TheScreen().At(1, 2) = {'#', 0x07};
  Edit("abc", 0, {kEnter});
  EXPECT_EQ(TheScreen().At(1, 1), (Cell{' ', kText}));
  EXPECT_EQ(TheScreen().At(1, 2), (Cell{'#', 0x07}));
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{1}));
}

TEST_F(LineEditorTest, ControlCharactersShowAsLettersInTheControlAttribute) {
  // The escape ends at z because z is no hexadecimal digit; a letter from a to f there would
  // become part of the code.
  Edit("a\x01z", 5, {kEnter});
  EXPECT_EQ(TheScreen().At(1, 1), (Cell{'a', kText}));
  EXPECT_EQ(TheScreen().At(1, 2), (Cell{'A', kControl}));
  EXPECT_EQ(TheScreen().At(1, 3), (Cell{'z', kText}));
  EXPECT_EQ(TheScreen().At(1, 4), (Cell{' ', kText}));
}

// With equal attributes a code 1 shown as A would look just like a typed A, so the literal key is
// refused and the key after it keeps its usual meaning.
TEST_F(LineEditorTest, LiteralKeyIsDroppedWhenControlCharactersWouldNotStandOut) {
  // Ctrl-P does nothing, so Ctrl-A is WordLeft and x goes in front.
  Outcome outcome = Edit("abc", 10, {kCtrl('P'), kCtrl('A'), 'x', kEnter}, kText);
  EXPECT_EQ(outcome.text, "xabc");
}

TEST_F(LineEditorTest, LiteralKeyShowsTheBlockCursorWhileItWaits) {
  // The key after Ctrl-P comes through the same reader and has its own read: reads 2 and 5 are the
  // waits, 3 and 6 the states after them. End comes first so that the literal character does not
  // replace "ab" and lands in column 3.
  Edit("ab", 10, {kKeyEnd, kCtrl('P'), kCtrl('A'), kKeyInsert, kCtrl('P'), kCtrl('B'), kEnter});
  ASSERT_EQ(g_reads.size(), 7u);
  EXPECT_EQ(g_reads[2].shape, CursorShape::kBlock);
  EXPECT_EQ(g_reads[3].shape, CursorShape::kFat);
  EXPECT_EQ(g_reads[5].shape, CursorShape::kBlock);
  EXPECT_EQ(g_reads[6].shape, CursorShape::kNormal) << "back to the overtype cursor";
  EXPECT_EQ(TheScreen().At(1, 3), (Cell{'A', kControl}));
  EXPECT_EQ(TheScreen().At(1, 4), (Cell{'B', kControl}));
}

TEST_F(LineEditorTest, InsertModeSetsTheFatCursorAndTheInsertBit) {
  // Starts from values the editor has to change: bit off, cursor invisible and away from the
  // field. This makes both the change and the restoring visible.
  SetInsertBit(false);
  SetCursorShape(CursorShape::kInvisible);
  MoveCursor(20, 30);
  // Insert toggles the mode, so the four reads see insert, overtype, insert and overtype.
  Edit("abc", 10, {kKeyInsert, kKeyInsert, kKeyInsert, kEnter});
  ASSERT_EQ(g_reads.size(), 4u);
  EXPECT_EQ(g_reads[0].shape, CursorShape::kFat);
  EXPECT_TRUE(g_reads[0].insert_bit);
  EXPECT_EQ(g_reads[1].shape, CursorShape::kNormal);
  EXPECT_FALSE(g_reads[1].insert_bit);
  EXPECT_EQ(g_reads[2].shape, CursorShape::kFat);
  EXPECT_TRUE(g_reads[2].insert_bit);
  EXPECT_FALSE(g_reads[3].insert_bit);
  // The cursor comes back as it was; the insert bit keeps the last mode.
  CursorState after = GetCursor();
  EXPECT_EQ(after.shape, CursorShape::kInvisible);
  EXPECT_EQ(after.row, 20);
  EXPECT_EQ(after.column, 30);
  EXPECT_FALSE(InsertBit());
}

TEST_F(LineEditorTest, EachCallStartsInInsertMode) {
  // Leaves the insert bit off. If the next call took its mode from that bit, x would overwrite a
  // and give "xbc".
  Edit("abc", 10, {kKeyInsert, kEnter});
  g_reads.clear();
  Outcome outcome = Edit("abc", 10, {kKeyHome, 'x', kEnter});
  EXPECT_EQ(outcome.text, "xabc");
  EXPECT_TRUE(g_reads[0].insert_bit);
}

TEST_F(LineEditorTest, BreakCheckIsOffWhileEditingAndRestoredAfter) {
  // Switched on first, because a check that was off already would show neither the switching off
  // nor the restoring.
  SetBreakCheck(true);
  Edit("abc", 10, {kEnter});
  ASSERT_EQ(g_reads.size(), 1u);
  EXPECT_FALSE(g_reads[0].break_check);
  EXPECT_TRUE(BreakCheck());
}

TEST_F(LineEditorTest, PromptAndFieldInWindowCoordinates) {
  ASSERT_TRUE(OpenWindow(10, 5, 40, 10, true, true, 0x2F, 0x2F, 0x2F, ""));
  TheEditSettings().WindowCoordinates = true;
  g_keys = {'h', 'i', kEnter};
  ShortString text("old");
  bool escaped = true;
  // Row comes before column here, while OpenWindow above takes the column first. The prompt's
  // seven characters fill columns 13 to 19, the field takes the 4 + 1 cells from 20 to 24, and the
  // cursor starts at 20 + 3 = 23.
  EditLine("Name = ", 2, 3, 4, kPrompt, kText, kControl, &escaped, &text);
  EXPECT_FALSE(escaped);
  EXPECT_EQ(text, ShortString("hi"));
  // Interior starts at screen row 6, column 11: row 2, column 3 is (7, 13).
  const char* prompt = "Name = ";
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(TheScreen().At(7, uint8_t(13 + i)), (Cell{uint8_t(prompt[i]), kPrompt})) << i;
  }
  const char* field = "hi   ";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(TheScreen().At(7, uint8_t(20 + i)), (Cell{uint8_t(field[i]), kText})) << i;
  }
  EXPECT_EQ(TheScreen().At(7, 25), (Cell{' ', 0x2F}));
  EXPECT_EQ(g_reads[0].cursor_column, 23) << "behind the initial text";
}

TEST_F(LineEditorTest, SettingsChangeTheDefaults) {
  EditSettings& settings = TheEditSettings();
  settings.StartAtEnd = false;
  settings.ReplaceOnFirstChar = false;
  settings.TrimResult = false;
  // x goes in front and gives "x ab". Ctrl-R brings back " ab" and also returns the cursor to its
  // starting place, here 1, so y gives "y ab".
  Outcome outcome = Edit(" ab", 10, {'x', kCtrl('R'), 'y', kEnter});
  EXPECT_EQ(outcome.text, "y ab") << "cursor at the start, no replacement, no trimming";
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{1, 2, 1, 2}));

  settings = EditSettings();
  // Assigning fresh settings removed the scripted reader, so it has to be set again before the
  // next call.
  settings.ReadKey = ScriptedKey;
  settings.StartInInsertMode = false;
  settings.CursorPastEnd = false;
  settings.FieldPadChar = '.';
  g_reads.clear();
  TheScreen().At(1, 4) = {'#', 0x07};
  // Starting at 2 behind a, b fills place 2 and moves the cursor to 3. c fills place 3, the cursor
  // may not go further, and so d replaces c.
  outcome = Edit("a", 3, {kKeyEnd, 'b', 'c', 'd', kEnter});
  EXPECT_EQ(outcome.text, "abd") << "overtype from the start, the cursor stops on the last place";
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{2, 2, 3, 3, 3}));
  EXPECT_EQ(TheScreen().At(1, 4), (Cell{'#', 0x07})) << "the field is maximum cells long";
  Edit("", 3, {kEnter});
  EXPECT_EQ(TheScreen().At(1, 1), (Cell{'.', kText}));
  EXPECT_EQ(TheScreen().At(1, 3), (Cell{'.', kText}));
}

TEST_F(LineEditorTest, FullTextStartsOnItsLastPlaceWhenTheCursorMayNotPassTheEnd) {
  // Found by fuzzing: the start placed the cursor one cell behind the field.
  TheEditSettings().CursorPastEnd = false;
  // The position is checked in the state itself as well as on the screen: place 4 would be behind
  // the text, but with maximum 3 the field has no cell for it.
  EditState state;
  StartEdit(&state, "abc", 3);
  EXPECT_EQ(state.position, 3);
  Edit("abc", 3, {kEnter});
  EXPECT_EQ(CursorColumns(), (std::vector<uint8_t>{3}));
}

TEST_F(LineEditorTest, StateMachineKeepsPositionWithinTheText) {
  // Applied directly, the commands never leave the cursor beyond the text.
  const EditCommand commands[] = {EditCommand::Right, EditCommand::End,  EditCommand::WordRight,
                                  EditCommand::Left,  EditCommand::Char, EditCommand::DeleteLeft,
                                  EditCommand::Home,  EditCommand::WordLeft};
  EditState state;
  StartEdit(&state, "ab cd", 6);
  for (int round = 0; round < 40; ++round) {
    // 7 and 8 have no common factor, so eight rounds use all eight commands, stepping backwards
    // through the array, and 40 rounds make five passes. DeleteLeft comes right after Home, so it
    // is tried at place 1.
    ApplyEditCommand(&state, commands[(round * 7) % 8], 'q');
    // Places count from 1 and Length() + 1 is the place behind the text, so an empty text still
    // has place 1.
    ASSERT_GE(state.position, 1);
    ASSERT_LE(state.position, state.text.Length() + 1) << round;
    ASSERT_LE(state.text.Length(), 6u);
  }
}

// The editor's own key reader against the headless keyboard and mouse.
class EditMouseTest : public ::testing::Test {
 protected:
  void TearDown() override { TheEditSettings() = EditSettings(); }

  Outcome Edit(const char* initial) {
    ShortString text(initial);
    bool escaped = true;
    EditLine("> ", 3, 1, 20, kPrompt, kText, kControl, &escaped, &text);
    return {std::string(reinterpret_cast<const char*>(text.Data()), text.Length()), escaped};
  }
};

TEST_F(EditMouseTest, WithoutMouseDriverTheKeyboardReaderStays) {
  HeadlessBackend backend(false);
  backend.Install();
  TheEditSettings() = EditSettings();
  // The backend was built without a mouse, so this call must neither change the reader nor ask for
  // mouse reports.
  EnableEditMouse();
  EXPECT_FALSE(TheEditSettings().MouseButtonsAsKeys);
  EXPECT_EQ(TheEditSettings().ReadKey, &GetKeyCode);
  EXPECT_EQ(backend.MouseReportRequests(), 0);
  backend.PushText("ok");
  backend.PushKey(kEnter);
  EXPECT_EQ(Edit("old").text, "ok");
}

TEST_F(EditMouseTest, ButtonsActAsKeysOnceEnabled) {
  HeadlessBackend backend(true);
  backend.Install();
  TheEditSettings() = EditSettings();
  EnableEditMouse();
  EnableEditMouse();
  EXPECT_TRUE(TheEditSettings().MouseButtonsAsKeys);
  EXPECT_EQ(TheEditSettings().ReadKey, &GetKeyOrButton);
  EXPECT_EQ(backend.MouseReportRequests(), 1) << "only the first call has an effect";

  // Input is queued before the call, since Edit returns only after a key or button has ended it.
  // Home comes first so that x is inserted, and the left click then takes the part of Enter.
  backend.PushKey(kKeyHome);
  backend.PushText("x");
  backend.PushClick(10, 3, kLeftButton);
  Outcome accepted = Edit("abc");
  EXPECT_EQ(accepted.text, "xabc");
  EXPECT_FALSE(accepted.escaped);

  backend.PushText("x");
  backend.PushClick(10, 3, kRightButton);
  Outcome left = Edit("abc");
  EXPECT_EQ(left.text, "abc");
  EXPECT_TRUE(left.escaped);

  // Both buttons together are Help, which does nothing in the field.
  backend.PushKey(kKeyHome);
  // The last argument is the set of buttons held, so these events press left, add right, release
  // left and release right. If the left press alone counted as Enter, the edit would end before y
  // is read.
  backend.PushMouse(10, 3, kLeftButton);
  backend.PushMouse(10, 3, kLeftButton | kRightButton);
  backend.PushMouse(10, 3, kRightButton);
  backend.PushMouse(10, 3, 0);
  backend.PushText("y");
  backend.PushKey(kEnter);
  EXPECT_EQ(Edit("abc").text, "yabc");
  EXPECT_EQ(backend.PendingInput(), 0u);
}

TEST_F(EditMouseTest, PointerIsHiddenWhileDrawingAndShownAfter) {
  HeadlessBackend backend(true);
  backend.Install();
  TheEditSettings() = EditSettings();
  EnableEditMouse();
  backend.PushMouse(4, 3, 0);  // the pointer's cell becomes known
  ShowPointer();
  // If the pointer were not shown at this point, finding it shown after the edit would say nothing
  // about restoring it.
  ASSERT_TRUE(PointerShown());
  backend.PushText("q");
  backend.PushKey(kEnter);
  Edit("");
  EXPECT_TRUE(PointerShown());
  EXPECT_EQ(TheScreen().At(3, 3), (Cell{'q', kText})) << "field drawn under the pointer";
}

}  // namespace
}  // namespace kintu
