// Parameter requests: placeholders collected from batch-file text, and the
// dialogue run headless against a batch file on disk and an environment
// block in an in-memory image.
#include "menu_ui/parameter_request.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "kintu_env/environment_image.h"
#include "menu_model/menu_table.h"
#include "posix/memory_image.h"
#include "services/cp437.h"
#include "tests/support/golden.h"
#include "tests/support/headless.h"
#include "tests/support/program_state.h"
#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"
#include "textscreen/key_codes.h"
#include "textscreen/keyboard.h"
#include "textscreen/windows.h"
#include "widgets/line_editor.h"

namespace kintu {
namespace {

// Feeds a TextReader from a string instead of a file. Read carries on where the last call stopped
// and returns the number of bytes copied, which is 0 once the text is used up.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string data) : data_(std::move(data)) {}
  int32_t Read(uint8_t* buffer, size_t count) override {
    size_t n = std::min(count, data_.size() - at_);
    for (size_t i = 0; i < n; ++i) buffer[i] = uint8_t(data_[at_ + i]);
    at_ += n;
    return int32_t(n);
  }

 private:
  std::string data_;
  size_t at_ = 0;
};

// Screens seen whenever the dialogue waited for a key.
std::vector<Screen> g_snapshots;
// Installed as the idle hook, it stores a copy of the screen as it stands before the next key is
// taken, so the first element shows the dialogue still untouched.
void Snapshot(void* /*context*/) { g_snapshots.push_back(TheScreen()); }

// Gives a test a menu of one entry, a directory for the batch file and an environment block. A
// test fills the block with Set, writes the batch file and queues its keys, and only then calls
// Request, because the dialogue runs to its end inside that call.
class ParameterRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreshProgramState();
    backend_.Install();
    image_ = MemoryImage(NewEnvironmentImage(1024));
    // The address of the member is installed, so a test can assign a smaller image to image_ later
    // and the program works on that one without a second install.
    InstallRealModeMemory(&image_);
    TheMenuTable().Count = 1;
    MenuEntry entry;
    // The place in the table and the Number differ: the dialogue is asked for entry 1, but the
    // Number 5 leads it to MENU05.BAT.
    entry.Number = 5;
    entry.Title = "Backup";
    TheMenuTable().SetEntry(1, entry);
    TheMenuPrefix() = Short(dir_.path() + "/MENU");
    TheWindowDefaults().shadow = true;
    TheWindowDefaults().shadow_attribute = 0x00;
    // A background like the menu's, so that window and shadow show.
    ScreenFill(2000, 177, 1, 1, 0x10);
    // The list is a global, so screens from an earlier test, or from an earlier round of a test
    // that calls SetUp again, have to go.
    g_snapshots.clear();
    SetIdleHook(Snapshot);
  }
  void TearDown() override {
    SetTextDecoder(nullptr);
    SetIdleHook(nullptr);
    FreshProgramState();
  }

  MasterEnvironment Environment() { return FindMasterEnvironment(); }
  // The ASSERT leaves just this helper: a test whose entry does not fit is marked as failed but
  // runs on.
  void Set(const std::string& entry) { ASSERT_TRUE(AppendEnvironmentEntry(Environment(), entry)); }
  // Lists the entries in the order they have in the block. The tests rely on it, since a value
  // stored by the dialogue moves to the end while an untouched one keeps its place.
  std::vector<std::string> Entries() {
    EnvironmentEntries entries;
    EXPECT_TRUE(ReadEnvironmentEntries(Environment(), &entries));
    return entries.entries;
  }
  void WriteBatch(const std::string& text) { dir_.Write("MENU05.BAT", text); }

  // Runs the dialogue for entry 1; true when the user escaped.
  bool Request() {
    // Starts as true, so that a dialogue which returns without setting it is caught by the tests
    // that expect false.
    bool escaped = true;
    RequestParameters(1, &escaped);
    EXPECT_EQ(backend_.PendingInput(), 0u) << "keys left unread";
    EXPECT_EQ(OpenWindowCount(), 0u) << "the dialogue left a window open";
    return escaped;
  }

  // The characters of screen row from column first to last.
  static std::string RowText(const Screen& screen, uint8_t row, uint8_t first, uint8_t last) {
    std::string text;
    // Both ends count, so columns 16 to 31 give 16 characters. last must stay below 255, or the
    // 8-bit column would wrap to 0 and the loop would not end.
    for (uint8_t column = first; column <= last; ++column) {
      text += char(screen.At(row, column).character);
    }
    return text;
  }

  // How many of the waits showed the message that a value did not fit; the
  // last such screen is kept in no_room_.
  size_t NoRoomSnapshots() {
    size_t count = 0;
    for (const Screen& screen : g_snapshots) {
      for (uint8_t row = 1; row <= kScreenRows; ++row) {
        if (RowText(screen, row, 1, kScreenColumns).find("Insufficient environment space") !=
            std::string::npos) {
          no_room_ = screen;
          ++count;
          // One hit is enough for a screen, so the result counts waits and not rows; a message
          // that waited for two keys would give 2.
          break;
        }
      }
    }
    return count;
  }

  HeadlessBackend backend_;
  Screen no_room_;
  MemoryImage image_;
  testing::TempDir dir_;
};

// Collecting from batch-file text.

struct CollectCase {
  const char* what;
  std::string file;
  std::vector<std::string> names;
  std::vector<bool> echoed;
};

// Needs the dialogue's fixture although no dialogue runs, because collecting also looks up the
// current value of a name in the environment block.
class CollectTest : public ParameterRequestTest,
                    public ::testing::WithParamInterface<CollectCase> {};

TEST_P(CollectTest, FindsThePlaceholders) {
  const CollectCase& c = GetParam();
  StringSource source(c.file);
  TextReader reader(source, "TEST.BAT");
  ParameterList list;
  CollectParameters(reader, &list);
  std::vector<std::string> names;
  std::vector<bool> echoed;
  for (uint8_t i = 1; i <= list.count; ++i) {
    names.push_back(Text(list.items[i].name));
    echoed.push_back(list.items[i].echoed);
  }
  EXPECT_EQ(names, c.names) << c.what;
  EXPECT_EQ(echoed, c.echoed) << c.what;
}

// Puts the letters from A on into format, one for each line. A doubled %% becomes a single %, so
// "ECHO %%P%c%%\r\n" gives ECHO %PA%, then ECHO %PB%. The buffer cuts a line at 63 characters.
std::string Lines(int count, const char* format) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, format, 'A' + i);
    text += line;
  }
  return text;
}

// A name is the text between two % signs, so %1 %2 gives "1 " with its blank, and '%s=%s' gives
// "s=", dropped for its equals sign. Lower-case noecho makes a parameter blind when it stands in
// the line anywhere behind the placeholder before it: in %USER% %PWnoecho% both are blind, in the
// reverse order just the first. A name already listed keeps its first setting, so the noecho next
// to the later %Path% has no effect.
INSTANTIATE_TEST_SUITE_P(
    Files, CollectTest,
    ::testing::Values(
        CollectCase{"two on a line, a repeat adds nothing",
                    "ECHO %USER% %HOST%\r\nREM nothing\r\nECHO %USER%\r\n", {"USER", "HOST"},
                    {true, true}},
        CollectCase{"batch arguments give the text between the first two",
                    "COPY %1 %2\r\n", {"1 "}, {true}},
        CollectCase{"a lone % ends its line", "ECHO %A% is 50% off\r\nECHO %B\r\n", {"A"},
                    {true}},
        CollectCase{"two % side by side give an empty name", "ECHO %%\r\n", {""}, {true}},
        CollectCase{"noecho later on the line makes both blind", "ECHO %USER% %PWnoecho%\r\n",
                    {"USER", "PWNOECHO"}, {false, false}},
        CollectCase{"noecho on its own line makes only that one blind",
                    "ECHO %USER%\r\nECHO %PWnoecho%\r\n", {"USER", "PWNOECHO"}, {true, false}},
        CollectCase{"noecho right in front of the opening % counts",
                    "SET X=noecho%PW%\r\n", {"PW"}, {false}},
        CollectCase{"noecho in capitals is echoed", "ECHO %PWNOECHO% %X%\n", {"PWNOECHO", "X"},
                    {true, true}},
        CollectCase{"noecho before a placeholder is out of its line once passed",
                    "ECHO %PWnoecho% %USER%\n", {"PWNOECHO", "USER"}, {false, true}},
        CollectCase{"names are upper-cased and the first spelling wins",
                    "PATH %path%\r\nPATH %PATH%;%Path%noecho%\r\n", {"PATH"}, {true}},
        CollectCase{"a name holding = is never asked, and the line goes on",
                    "printf '%s=%s\\n' a\r\nSET %X=% %Y%\r\nECHO %=%\r\n", {"Y"}, {true}},
        CollectCase{"Ctrl-Z ends the file", "ECHO %A%\r\n\x1A" "ECHO %B%\r\n", {"A"}, {true}},
        CollectCase{"only the first ten are taken",
                    Lines(11, "ECHO %%P%c%%\r\n"),
                    {"PA", "PB", "PC", "PD", "PE", "PF", "PG", "PH", "PI", "PJ"},
                    std::vector<bool>(10, true)},
        CollectCase{"names beyond the tenth on one line are ignored",
                    Lines(9, "ECHO %%P%c%%\r\n") + "ECHO %X% %Y% %PA%\r\n",
                    {"PA", "PB", "PC", "PD", "PE", "PF", "PG", "PH", "PI", "X"},
                    std::vector<bool>(10, true)}),
    [](const ::testing::TestParamInfo<CollectCase>& info) {
      return "case" + std::to_string(info.index);
    });

TEST_F(ParameterRequestTest, CollectingTakesCurrentValuesAndStopsAfterTheTenthLine) {
  Set("PA=first");
  // The names pA to pJ fill the list of ten exactly. The eleventh line adds no parameter; it is
  // there to show where reading stopped.
  std::string file = Lines(10, "ECHO %%p%c%%\r\n") + "ECHO 100%\r\n";
  StringSource source(file);
  TextReader reader(source, "TEST.BAT");
  ParameterList list;
  CollectParameters(reader, &list);
  ASSERT_EQ(list.count, 10);
  EXPECT_EQ(Text(list.items[1].value), "first") << "looked up whatever the case";
  EXPECT_EQ(Text(list.items[2].value), "");
  EXPECT_FALSE(reader.AtEnd()) << "the eleventh line is never read";
  EXPECT_EQ(reader.ReadLine(), ShortString("ECHO 100%"));
}

TEST_F(ParameterRequestTest, MissingEnvironmentEndsTheProgramWithItsMessage) {
  // With no memory installed there is no block to find. The end of the program arrives as a
  // ProgramEnded exception, so RequestParameters is called directly and not through Request, whose
  // checks would be skipped.
  InstallRealModeMemory(nullptr);
  WriteBatch("ECHO %USER%\r\n");
  bool escaped = false;
  try {
    RequestParameters(1, &escaped);
    FAIL() << "the program went on";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
  EXPECT_EQ(backend_.StandardOutput(), "Master environment not found\r\n");
}

TEST_F(ParameterRequestTest, NoBatchFileOrNoPlaceholderAsksNothing) {
  Set("USER=ann");
  Screen before = TheScreen();
  // Has to come before WriteBatch, while the directory still lacks the batch file.
  EXPECT_FALSE(Request()) << "no batch file";
  WriteBatch("REM Backup nothing to ask\r\nECHO 100%\r\n");
  EXPECT_FALSE(Request()) << "no placeholder";
  EXPECT_EQ(TheScreen(), before);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"USER=ann"}));
}

TEST_F(ParameterRequestTest, WindowThatCannotOpenEndsTheProgramSilently) {
  WriteBatch("ECHO %USER%\r\n");
  SetWindowMemoryLimit(10);
  bool escaped = false;
  try {
    RequestParameters(1, &escaped);
    FAIL() << "the program went on";
  } catch (const ProgramEnded& ended) {
    EXPECT_EQ(ended.exit_code, 0);
  }
  SetWindowMemoryLimit(0);
  EXPECT_EQ(backend_.StandardOutput(), "");
}

// The dialogue.

TEST_F(ParameterRequestTest, OneParameterWindow) {
  Set("USER=ann");
  WriteBatch("REM Backup Copies the files\r\nNET USE %user%\r\n");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  ASSERT_FALSE(g_snapshots.empty());
  ExpectScreenMatchesGolden("parameter_request_one", g_snapshots.front());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"USER=ann"}));
}

TEST_F(ParameterRequestTest, TenParameterWindowListsEchoedValuesOnly) {
  Set("SOURCE=C:\\DATA");
  Set("TARGET=A:\\");
  Set("PASSNOECHO=hunter2");
  Set("LABEL=" + std::string(60, 'L'));
  // The lines name exactly ten parameters. USER turns blind along with PASSNOECHO because noecho
  // stands later on the same line.
  WriteBatch(
      "REM Backup Copies the files\r\n"
      "XCOPY %SOURCE% %TARGET% /S\r\n"
      "LOGIN %USER% %PASSnoecho%\r\n"
      "ECHO %DRIVE% %LABEL% %DATE% %TIME% %HOST%\r\n"
      "ECHO %COMMENT%\r\n");
  backend_.PushKey(kKeyEscape);
  EXPECT_TRUE(Request());
  ASSERT_FALSE(g_snapshots.empty());
  ExpectScreenMatchesGolden("parameter_request_ten", g_snapshots.front());
  // The title has 33 characters with its blanks and the window 51 columns, 15 to 65, so centring
  // leaves (51 - 33) / 2 = 9 cells in front.
  EXPECT_EQ(RowText(g_snapshots.front(), 9, 15, 65).find(" Parameters Requested for Backup "),
            9u);
  EXPECT_EQ(TheScreen().At(9, 15), (Cell{177, 0x10})) << "closing restores the screen";
}

TEST_F(ParameterRequestTest, EnterStoresTrimmedValuesAtTheEnd) {
  Set("A=  one  ");
  Set("B=two");
  Set("C=three");
  WriteBatch("ECHO %A% %B%\r\n");
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  // A and B were taken out and appended in the order asked, which leaves C in front. B moves too,
  // although its text is unchanged.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C=three", "A=one", "B=two"}));
}

// "S=" would be stored as the variable S: a batch file's printf '%s=%s'
// asks for nothing and changes nothing.
TEST_F(ParameterRequestTest, NameWithAnEqualsSignChangesNoOtherVariable) {
  Set("S=kept");
  WriteBatch("printf '%s=%s\\n' a b\r\nREM %USER%\r\n");
  backend_.PushText("me");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"S=kept", "USER=me"}));
}

TEST_F(ParameterRequestTest, EscOnTheSecondOfThreeStopsThere) {
  Set("A=1");
  Set("B= 2 ");
  Set("C=3");
  WriteBatch("ECHO %A%\r\nECHO %B%\r\nECHO %C%\r\n");
  // The first character typed replaces the value on offer, so A becomes x and not 1x. The y typed
  // for B is dropped by the Esc.
  backend_.PushText("x");
  backend_.PushKey(kKeyEnter);
  backend_.PushText("y");
  backend_.PushKey(kKeyEscape);
  EXPECT_TRUE(Request());
  // A as entered, B again with its own value trimmed, C untouched in place.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"C=3", "A=x", "B=2"}));
}

TEST_F(ParameterRequestTest, BlindInputShowsStarsAndStoresTheKeys) {
  Set("PWNOECHO=old");
  WriteBatch("LOGIN %PWnoecho%\r\n");
  backend_.PushText("s3");
  backend_.PushKey(kKeyLeft);  // keys without a character are skipped
  backend_.PushKey(kKeyBackspace);  // takes back the 3, and its star
  backend_.PushText("Q");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"PWNOECHO=sQ"}));
  ASSERT_GE(g_snapshots.size(), 2u);
  // The last two waits are those for Q and for Enter. Before Q just the s is left, which makes one
  // star, and Q adds the second. The blank behind the single star shows that the star of the
  // deleted 3 was wiped.
  EXPECT_EQ(RowText(g_snapshots[g_snapshots.size() - 2], 18, 16, 31), "PWNOECHO = *    ");
  EXPECT_EQ(RowText(g_snapshots.back(), 18, 16, 31), "PWNOECHO = **   ");
  for (const Screen& screen : g_snapshots) {
    for (uint8_t row = 1; row <= kScreenRows; ++row) {
      std::string text = RowText(screen, row, 1, kScreenColumns);
      EXPECT_EQ(text.find("s3"), std::string::npos) << "row " << +row;
      EXPECT_EQ(text.find("old"), std::string::npos) << "row " << +row;
      EXPECT_EQ(text.find('Q'), std::string::npos) << "row " << +row;
    }
  }
}

TEST_F(ParameterRequestTest, BlindEnterFirstDeletesAndBackspaceOnNothingDoesNothing) {
  Set("KEYNOECHO=abc");
  Set("PWNOECHO=secret");
  WriteBatch("ECHO %PWnoecho%\r\nECHO %KEYnoecho%\r\n");
  // Answers PWNOECHO, asked first because the batch file names it first, whatever the order in the
  // block. A blind field starts empty, so Enter without typing removes the variable.
  backend_.PushKey(kKeyEnter);
  // The two Backspaces find nothing to take back. Had the field started with the old abc, they
  // would leave a, and the stored value would be ak.
  backend_.PushKey(kKeyBackspace);
  backend_.PushKey(kKeyBackspace);
  backend_.PushText("k");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"KEYNOECHO=k"}));
}

// However the dialogue is left with Esc, it leads to no entry: every blind
// value asked for is gone from the block and from its spare room, typed or
// kept; echoed values are stored as before, and a blind parameter after the
// Esc, never asked, stays as it was.
TEST_F(ParameterRequestTest, EscAnywhereRemovesTheBlindValuesAskedFor) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    std::vector<std::string> left;
  };
  auto typed = [](const char* text, std::vector<uint16_t> more) {
    std::vector<uint16_t> keys;
    for (const char* c = text; *c; ++c) keys.push_back(KeyCodeOfCharacter(uint8_t(*c)));
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const Case cases[] = {
      {"Esc in the blind field after typing", typed("hunter2", {kKeyEscape}),
       {"LATERNOECHO=old", "USER=u"}},
      {"Esc first in the blind field", {kKeyEscape}, {"LATERNOECHO=old", "USER=u"}},
      {"Esc in a later echoed field", typed("hunter2", {kKeyEnter, kKeyEscape}),
       {"LATERNOECHO=old", "USER=u"}},
      {"Esc in a later echoed field after a typed one",
       typed("hunter2", {kKeyEnter, KeyCodeOfCharacter('x'), kKeyEscape}),
       {"LATERNOECHO=old", "USER=u"}},
  };
  for (const Case& c : cases) {
    // Each round needs a new block, or the variables left by the round before would still be in
    // it.
    SetUp();
    Set("PWNOECHO=hunter1");
    Set("USER=u");
    Set("LATERNOECHO=old");
    WriteBatch("LOGIN %PWnoecho%\r\nREM %USER%\r\nREM %LATERnoecho%\r\n");
    for (uint16_t key : c.keys) backend_.PushKey(key);
    EXPECT_TRUE(Request()) << c.what;
    std::vector<std::string> entries = Entries();
    // The order depends on how far the dialogue got: USER moves behind LATERNOECHO if it was asked
    // for and stays in front if not.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, c.left) << c.what;
    // The whole image is searched, not just the entries, because a removed value could linger in
    // the bytes behind the end of the block. The text "hunter" matches the stored hunter1 as well
    // as the typed hunter2.
    const std::vector<uint8_t>& image = image_.Bytes();
    const std::string bytes(image.begin(), image.end());
    EXPECT_EQ(bytes.find("hunter"), std::string::npos) << c.what;
  }
}

TEST_F(ParameterRequestTest, EmptyNameCannotBeStoredAndSaysSo) {
  WriteBatch("ECHO %%\r\nECHO %NEXTnoecho%\r\n");
  // %% gives a parameter with an empty name, under which nothing can be stored. The v is refused
  // with the message for a full environment, though there is plenty of room.
  backend_.PushText("v");
  backend_.PushKey(kKeyEnter);
  // The key that dismisses the message is taken whole: its scan code must
  // not reach the blind input that follows.
  backend_.PushKey(kKeyF5);
  backend_.PushText("n");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"NEXTNOECHO=n"}));
  EXPECT_EQ(NoRoomSnapshots(), 1u);
  EXPECT_EQ(backend_.StandardOutput(), "");
}

// With the environment nearly full, the one-parameter window has no row to
// spare: the message comes in a window of its own, centred over the screen,
// and stays until a key.
TEST_F(ParameterRequestTest, NoRoomIsSaidInAWindowThatWaitsForAKey) {
  // In 32 bytes the old entry fits with its 18 characters. The edited one would have 5 + 13 + 15 =
  // 33, too many even once the old entry is taken out.
  image_ = MemoryImage(NewEnvironmentImage(32));
  Set("PATH=/bin:/usr/bin");
  WriteBatch("REM Backup Copies the files\r\nREM %PATH%\r\n");
  // End comes first so that the text is added to the value; typed straight away, it would replace
  // it.
  backend_.PushKey(kKeyEnd);
  backend_.PushText(":/usr/local/bin");
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyF5);  // any key, taken whole
  EXPECT_FALSE(Request());
  ASSERT_EQ(NoRoomSnapshots(), 1u);
  ExpectScreenMatchesGolden("parameter_request_no_room", no_room_);
  // The text of 30 characters, two blanks and two frame lines make 34 columns. Centred on 80 they
  // leave 23 on each side, hence columns 24 to 57.
  EXPECT_EQ(RowText(no_room_, 13, 24, 57), "\xB3 Insufficient environment space \xB3");
  EXPECT_EQ(no_room_.At(13, 26).attribute, 0x4F);
  EXPECT_EQ(TheScreen().At(13, 26), (Cell{177, 0x10})) << "the message is gone";
  EXPECT_EQ(Entries(), (std::vector<std::string>{"PATH=/bin:/usr/bin"}));
}

TEST_F(ParameterRequestTest, FullEnvironmentKeepsTheOldValueAndGoesOn) {
  image_ = MemoryImage(NewEnvironmentImage(32));
  Set("A=1");
  Set("B=22");
  WriteBatch("ECHO %A% %B%\r\n");
  // A= and thirty x make 32 characters, so the zero byte that ends the entry no longer fits into
  // the block.
  backend_.PushText(std::string(30, 'x'));
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyEnter);  // dismisses the message
  backend_.PushText("3");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"A=1", "B=3"}));
}

// A value longer than its field: shown and edited whole in a field that
// scrolls, and stored only when the user changed it; else it stays whole
// in its place.
std::string LongPath(size_t length) {
  // Adds pieces such as /opt/tool0/bin: and cuts the result to length. The running number tells
  // the pieces apart, and a shorter path is the beginning of a longer one: LongPath(216) starts
  // with LongPath(42).
  std::string path;
  for (int i = 0; path.size() < length; ++i) path += "/opt/tool" + std::to_string(i) + "/bin:";
  return path.substr(0, length);
}

struct LongValueCase {
  const char* what;
  std::string value;
  std::vector<uint16_t> keys;
  std::string stored;  // empty: left as it was, in its place
  bool escaped;
  friend void PrintTo(const LongValueCase& c, std::ostream* out) { *out << c.what; }
};

class LongValueTest : public ParameterRequestTest,
                      public ::testing::WithParamInterface<LongValueCase> {};

TEST_P(LongValueTest, NothingTheUserLeftIsLost) {
  const LongValueCase& c = GetParam();
  Set("A=1");
  Set("PATH=" + c.value);
  Set("Z=9");
  WriteBatch("REM Tools Runs them\r\nREM %PATH%\r\n");
  for (uint16_t key : c.keys) backend_.PushKey(key);
  EXPECT_EQ(Request(), c.escaped) << c.what;
  // PATH was set between A and Z, so its place tells the outcomes apart: still in the middle, it
  // was not written again; at the end, it was.
  if (c.stored.empty()) {
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A=1", "PATH=" + c.value, "Z=9"})) << c.what;
  } else {
    EXPECT_EQ(Entries(), (std::vector<std::string>{"A=1", "Z=9", "PATH=" + c.stored})) << c.what;
  }
}

// The editor holds 254 characters, so of the path of 300 it has the first 254; Backspace at the
// end takes one off and 253 are stored. Enter alone must leave the 300 as they were. In the case
// that adds ":x", End has to come first, since a character typed at once would replace the value.
INSTANTIATE_TEST_SUITE_P(
    Values, LongValueTest,
    ::testing::Values(
        LongValueCase{"Enter keeps it", LongPath(216), {kKeyEnter}, "", false},
        LongValueCase{"Esc keeps it", LongPath(216), {kKeyLeft, kKeyEscape}, "", true},
        LongValueCase{"an edit at its end keeps all before it", LongPath(216),
                      {kKeyEnd, ':', 'x', kKeyEnter}, LongPath(216) + ":x", false},
        LongValueCase{"an edit at its start keeps all behind it", LongPath(216),
                      {kKeyHome, kKeyDelete, kKeyEnter}, LongPath(216).substr(1), false},
        LongValueCase{"a value beyond the editor's 254 is kept whole on Enter", LongPath(300),
                      {kKeyEnter}, "", false},
        LongValueCase{"and taken as edited once the user edits it", LongPath(300),
                      {kKeyBackspace, kKeyEnter}, LongPath(253), false},
        LongValueCase{"a new text replaces it", LongPath(300), {0x19 /* Ctrl-Y */, 'n', 'e', 'w', kKeyEnter},
                      "new", false}),
    [](const ::testing::TestParamInfo<LongValueCase>& info) {
      return "case" + std::to_string(info.index);
    });

TEST_F(ParameterRequestTest, ALongValueShowsItsEndInTheField) {
  // The cursor stands behind the last character and takes one of the field's 42 cells, so 41
  // characters show: the visible part begins at 216 - 41 = 175.
  Set("PATH=" + LongPath(216));
  WriteBatch("REM Tools Runs them\r\nREM %PATH%\r\n");
  backend_.PushKey(kKeyHome);
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  ASSERT_EQ(g_snapshots.size(), 2u);
  // Prompt "PATH = " in columns 16 to 22, the field's 42 cells up to 64.
  EXPECT_EQ(RowText(g_snapshots[0], 18, 16, 64), "PATH = " + LongPath(216).substr(175) + " ");
  EXPECT_EQ(g_snapshots[0].At(18, 65).character, 179);
  EXPECT_EQ(RowText(g_snapshots[1], 18, 23, 64), LongPath(42)) << "after Home, its start";
}

// In a UTF-8 locale the caller's values are UTF-8: shown decoded, left as
// they are unless edited, stored in code page 437 once edited.
TEST_F(ParameterRequestTest, Utf8ValuesAreShownDecodedAndRewrittenOnlyWhenEdited) {
  SetTextDecoder(DecodeUtf8Step);
  // The accented e has a character in code page 437, 0x82. The euro sign has none there and is
  // shown as a question mark.
  Set("NAME=caf\xC3\xA9 \xE2\x82\xAC");
  Set("Z=9");
  WriteBatch("REM Backup Copies the files\r\nREM %NAME%\r\n");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"NAME=caf\xC3\xA9 \xE2\x82\xAC", "Z=9"}));
  ASSERT_FALSE(g_snapshots.empty());
  EXPECT_EQ(RowText(g_snapshots[0], 18, 16, 28), "NAME = caf\x82 ?");

  // A second dialogue on the same block, now with an edit. Backspace removes the question mark and
  // ! takes its place; the value is stored as shown, so the accented e becomes the single byte
  // 0x82 and the euro sign is gone.
  backend_.PushKey(kKeyBackspace);
  backend_.PushText("!");
  backend_.PushKey(kKeyEnter);
  EXPECT_FALSE(Request());
  SetTextDecoder(nullptr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Z=9", "NAME=caf\x82 !"}));
}

// Not converted, not stored again, and removed with the dialogue all the same.
TEST_F(ParameterRequestTest, BlindEscFirstRemovesAValueThatIsNotItsOwnBytesToo) {
  SetTextDecoder(DecodeUtf8Step);
  Set("PWNOECHO=p\xC3\xA4ss\xE2\x82\xAC");
  Set("Z=9");
  WriteBatch("LOGIN %PWnoecho%\r\n");
  backend_.PushKey(kKeyEscape);
  EXPECT_TRUE(Request());
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Z=9"}));
}

TEST_F(ParameterRequestTest, LongNameKeepsPromptAndFieldInsideTheWindow) {
  // Between the frame lines at 15 and 65 lie 49 columns. The prompt shows 48 of the 50 letters,
  // which leaves a single cell for the field.
  std::string name(50, 'N');
  WriteBatch("ECHO %" + name + "% %SHORT%\r\n");
  backend_.PushText("abc");
  backend_.PushKey(kKeyEnter);
  backend_.PushKey(kKeyEscape);
  EXPECT_TRUE(Request());
  ASSERT_FALSE(g_snapshots.empty());
  const Screen& shown = g_snapshots.back();
  // Rows 18 and 19 inside, columns 16 to 64; the frame stays at 65.
  EXPECT_EQ(RowText(shown, 18, 16, 64), name.substr(0, 48) + " ");
  EXPECT_EQ(shown.At(18, 65).character, 179);
  EXPECT_EQ(shown.At(19, 65).character, 179);
}

}  // namespace
}  // namespace kintu
