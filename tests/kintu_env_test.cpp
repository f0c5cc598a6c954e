// Drives build/kintu-env as a caller would, and shells that evaluate its export.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "menu_model/master_environment.h"
#include "posix/memory_image.h"
#include "tests/support/latin1_locale.h"
#include "tests/support/shell_command.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

// The directory macro must be a string literal, since it is joined to the name at compile time.
const std::string kTool = KINTU_BINARY_DIR "/kintu-env";

using Result = testing::ShellResult;
std::string Quoted(const std::string& text) { return testing::ShellQuoted(text); }

// Runs a sh command line; its standard error goes to a file beside it.
Result RunShell(const testing::TempDir& dir, const std::string& command) {
  return testing::RunShellCommand(dir, command);
}

// Reads a little-endian word, low byte first. The casts to unsigned keep a byte of 80h or more
// from being sign-extended into the high half. Both at and at + 1 must lie inside the string.
uint16_t Word(const std::string& bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// lstat does not follow links, so even a link that leads nowhere counts as existing.
bool Exists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

// The image file as kintu opens it, for changes "made by the menu".
class OpenedImage {
 public:
  // The image has to be installed before the search, because FindMasterEnvironment takes no
  // argument and works on the installed memory.
  explicit OpenedImage(const std::string& path) {
    EXPECT_TRUE(memory_.Open(path, true)) << path;
    InstallRealModeMemory(&memory_);
    environment_ = FindMasterEnvironment();
  }
  // Uninstalls before memory_ is destroyed, so that no pointer to a dead object stays behind. The
  // installed memory is shared by the whole process, so two of these objects must not overlap in
  // time; tests that run the tool afterwards keep the object in a block of its own.
  ~OpenedImage() { InstallRealModeMemory(nullptr); }
  const MasterEnvironment& environment() const { return environment_; }
  // An empty value deletes the variable. Names are stored in upper case, so "del" reaches DEL.
  bool Set(const std::string& name, const std::string& value) {
    return SetEnvironmentValue(environment_, ShortString(name.data(), name.size()),
                               ShortString(value.data(), value.size()));
  }
  // Copies by length, so control bytes in the value survive. A variable that is gone reads as an
  // empty string.
  std::string Get(const std::string& name) {
    ShortString value = GetEnvironmentValue(environment_, ShortString(name.data(), name.size()));
    return std::string(reinterpret_cast<const char*>(value.Data()), value.Length());
  }

 private:
  FileMemoryImage memory_;
  MasterEnvironment environment_;
};

TEST(KintuEnvTest, CreateLaysTheImageOutAsDosDoes) {
  testing::TempDir dir;
  struct Case {
    const char* size_option;
    uint16_t bytes;
  } cases[] = {{"", 1024}, {"--size 16", 16}, {"--size=100", 112}, {"--size 32768", 32768}};
  // Sizes are rounded up to whole paragraphs of 16 bytes, so 100 becomes 112.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size_option);
    const std::string image = dir.File("image");
    // create refuses a file that already has content, so the image of the previous round must go.
    unlink(image.c_str());
    Result run = RunShell(dir, kTool + " create " + image + " " + c.size_option + " mdir=/m/");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string bytes = dir.Read("image");
    // Follows the chain a DOS program would: the segment half of interrupt vector 2Eh, at 2Eh * 4
    // + 2, leads to the PSP of the command interpreter.
    const uint16_t psp = Word(bytes, 0x2E * 4 + 2);
    // A memory control block sits one paragraph before the memory it describes: a letter, then the
    // owner's segment, then the size in paragraphs. 'M' says that another block follows, 'Z' marks
    // the last.
    const size_t control = (psp - 1) * 16u;
    EXPECT_EQ(bytes[control], 'M');
    EXPECT_EQ(Word(bytes, control + 1), psp);
    // Offset 2Ch of a PSP holds the segment of its environment.
    const uint16_t segment = Word(bytes, psp * 16u + 0x2C);
    const size_t block = (segment - 1) * 16u;
    EXPECT_EQ(bytes[block], 'M');
    EXPECT_EQ(Word(bytes, block + 1), psp);
    EXPECT_EQ(Word(bytes, block + 3), c.bytes / 16);
    // The paragraph right behind the environment is the next control block, and it closes the
    // chain.
    EXPECT_EQ(bytes[segment * 16u + c.bytes], 'Z');
    // The length is given because the text contains a zero byte. The name was typed as mdir and is
    // stored in upper case.
    EXPECT_EQ(bytes.substr(segment * 16u, 9), std::string("MDIR=/m/\0", 9));

    OpenedImage opened(image);
    EXPECT_EQ(opened.environment().segment, segment);
    EXPECT_EQ(opened.environment().size, c.bytes);
    // 9 bytes for the entry with its zero and 1 for the end marker: a block of 16 bytes has 6
    // left.
    EXPECT_EQ(EnvironmentFree(opened.environment()), c.bytes - 9 - 1);
  }
}

// --room sizes the block to what is stored plus the room, in whole
// paragraphs and at most 32768 bytes; more than that block can hold is
// refused with nothing written.
TEST(KintuEnvTest, CreateWithRoomSizesTheBlockToItsContent) {
  testing::TempDir dir;
  const std::string image = dir.File("image");
  const std::string big(20000, 'b');
  struct Case {
    std::string arguments;
    int status;
    uint32_t size;  // of the block made
    std::string message;
  } cases[] = {
      {"--room 100 A=1", 0, 112, ""},                         // 4 + 1 + 100 -> 112
      {"--room=0 ABC=12345", 0, 16, ""},                       // 10 -> 16
      {"--room 32768 A=1", 0, 32768, ""},                      // capped
      {"--room 100 --from-environment", 0, 0, ""},             // the caller's, checked below
      {"--size 64 --room 10 A=1", 2, 0, "cannot be given together"},
      {"--room 40000 A=1", 2, 0, "--room takes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    unlink(image.c_str());
    Result run = RunShell(dir, kTool + " create " + image + " " + c.arguments);
    ASSERT_EQ(run.status, c.status) << run.err;
    // Status 2 stands for a wrong command line. The file must not be created even when only the
    // options are at fault.
    if (c.status != 0) {
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      EXPECT_FALSE(Exists(image));
      continue;
    }
    OpenedImage opened(image);
    if (c.size != 0) {
      EXPECT_EQ(opened.environment().size, c.size);
    } else {
      // The size of the caller's environment is not known here, so only the room is checked:
      // rounding up to a paragraph adds at most 15 bytes to the 100 asked for.
      EXPECT_GE(EnvironmentFree(opened.environment()), 100);
      EXPECT_LT(EnvironmentFree(opened.environment()), 100 + 16);
    }
  }
  // Two variables of 20000 bytes are more than any block holds.
  unlink(image.c_str());
  // The assignments before the command put both variables into the tool's environment only. Each
  // entry takes 20004 bytes with name and zero, so together they exceed 32768.
  Result run = RunShell(dir, "B1=" + big + " B2=" + big + " " + kTool + " create " + image +
                                 " --room 100 --from-environment");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the most an environment block can hold"), std::string::npos) << run.err;
  EXPECT_FALSE(Exists(image));
}

// blind lists the parameters that the menu asks for blind, with its own scan:
// a placeholder followed on its line by a noecho one is blind too, a name
// keeps its first kind, at most ten names count. --remove-from takes them out
// of an image, their bytes cleared, and leaves the rest.
TEST(KintuEnvTest, BlindListsAndRemovesTheBlindParametersOfABatchFile) {
  testing::TempDir dir;
  dir.Write("E01.BAT",
            "REM Entry Its_title\r\n"
            "REM %user% then %PASSnoecho%\r\n"
            "echo %SHOWN%\r\n"
            "echo %SHOWN% %SHOWNnoecho%\n"  // LF is no line end: one line with the next
            "echo %P3% %P4% %P5% %P6% %P7% %P8%\r\n"
            "echo %LATEnoecho%\r\n");
  Result listed = RunShell(dir, kTool + " blind " + dir.File("E01.BAT"));
  ASSERT_EQ(listed.status, 0) << listed.err;
  // USER is blind because PASSnoecho follows on its line. SHOWN was first met as a plain name and
  // stays one. P8 is the tenth name, so LATEnoecho comes too late to count.
  EXPECT_EQ(listed.out, "USER\nPASSNOECHO\nSHOWNNOECHO\n");

  const std::string image = dir.File("image");
  ASSERT_EQ(RunShell(dir, kTool + " create " + image +
                              " USER=me PASSNOECHO=hunter2 SHOWN=kept OTHER=x").status, 0);
  Result removed = RunShell(dir, kTool + " blind " + dir.File("E01.BAT") + " --remove-from " + image);
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, listed.out);
  // Searches the whole file and not only the environment's entries, so a value left behind in
  // unused bytes would be found.
  EXPECT_EQ(dir.Read("image").find("hunter2"), std::string::npos);
  OpenedImage opened(image);
  // Removed as well, although its own placeholder has no noecho.
  EXPECT_EQ(opened.Get("USER"), "");
  EXPECT_EQ(opened.Get("SHOWN"), "kept");
  EXPECT_EQ(opened.Get("OTHER"), "x");
}

// A name with a letter beyond ASCII is stored by kintu in code page 437 (Ä
// is 8Eh) and is removed under that spelling; the list shows it in UTF-8.
TEST(KintuEnvTest, BlindRemovesANonAsciiNameUnderTheSpellingKintuStored) {
  testing::TempDir dir;
  // The batch file spells the letter as a lower-case UTF-8 ä. Names are put into upper case, so
  // the stored name has 8Eh and the list shows C3h 84h.
  dir.Write("E01.BAT", "REM Entry Its_title\r\nREM %P\xC3\xA4SSnoecho%\r\n");
  const std::string image = dir.File("image");
  ASSERT_EQ(RunShell(dir, kTool + " create " + image + " OTHER=x").status, 0);
  {
    // The block closes the image again before the tool works on the same file.
    OpenedImage opened(image);
    ASSERT_TRUE(opened.Set("P\x8ESSNOECHO", "hunter2"));
  }
  // The locale decides how the name is printed, so it is fixed here and not taken from whoever
  // runs the tests.
  Result removed = RunShell(dir, "LC_ALL=C.UTF-8 " + kTool + " blind " + dir.File("E01.BAT") +
                                     " --remove-from " + image);
  ASSERT_EQ(removed.status, 0) << removed.err;
  EXPECT_EQ(removed.out, "P\xC3\x84SSNOECHO\n");
  EXPECT_EQ(dir.Read("image").find("hunter2"), std::string::npos);
  OpenedImage opened(image);
  EXPECT_EQ(opened.Get("OTHER"), "x");
}

TEST(KintuEnvTest, BlindNeverReadsAPipeAndSaysWhatIsWrong) {
  testing::TempDir dir;
  // Opening a pipe for reading waits for a writer. There is none here, so a tool that simply
  // opened the file would hang the test.
  ASSERT_EQ(mkfifo(dir.File("P01.BAT").c_str(), 0600), 0);
  // The last case names the pipe as well but gives status 2: the incomplete option is reported
  // before the batch file is looked at.
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {dir.File("P01.BAT"), 1, "not a regular file"},
      {dir.File("missing.bat"), 1, "No such file"},
      {"", 2, "needs a BATCHFILE"},
      {dir.File("P01.BAT") + " --remove-from", 2, "--remove-from needs a FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    Result run = RunShell(dir, kTool + " blind " + c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(KintuEnvTest, CreateMakesAnOwnerOnlyFileWhateverTheUmask) {
  testing::TempDir dir;
  // A mask of 0277 would cut a requested 0600 down to 0400, and a mask of 0 would let any wider
  // mode through, so only a mode that does not depend on the mask passes all three.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    const std::string image = dir.File("image" + std::to_string(mask));
    // The child inherits the mask from this process. It is put back before the first ASSERT, which
    // could leave the test early.
    mode_t old = umask(mask);
    Result run = RunShell(dir, kTool + " create " + image + " A=1");
    umask(old);
    ASSERT_EQ(run.status, 0) << run.err;
    struct stat status;
    ASSERT_EQ(stat(image.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "umask " << mask;
  }
}

TEST(KintuEnvTest, CreateWritesNothingWhenTheVariablesDoNotFit) {
  testing::TempDir dir;
  const std::string image = dir.File("image");
  const std::string value(250, 'v');
  // 16 bytes hold one entry of 14 characters with its zero and the end marker.
  struct Case {
    std::string arguments;
    int status;
  } cases[] = {
      {"--size 16 A=" + std::string(13, 'x'), 1},
      {"--size 496 A=" + value + " B=" + value, 1},
      {"--size 64 --from-environment", 1},
      {"--size 0 A=1", 2},
      {"--size 32769 A=1", 2},
      {"--size 12x A=1", 2},
      {"--size -16 A=1", 2},
      {"--size", 2},
      {"A=1 novalue", 2},
      {"=1", 2},
      {"--bogus", 2},
      {"A=" + std::string(256, 'v'), 2},
  };
  // Status 1 means that the variables do not fit, status 2 that an argument is wrong. The two long
  // entries need 253 bytes each and one for the end marker, 507 in a block of 496.
  for (const Case& c : cases) {
    // env -i leaves LONG as the tool's only variable. Its entry of 256 bytes is what overflows the
    // block of 64.
    Result run = RunShell(dir, "env -i LONG=" + value + " " + kTool + " create " + image + " " +
                              c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_FALSE(run.err.empty()) << c.arguments;
    EXPECT_FALSE(Exists(image)) << c.arguments;
  }
  // One character less than the first case fills the 16 bytes exactly, which shows that the
  // refusals above were not one byte too strict.
  EXPECT_EQ(RunShell(dir, kTool + " create " + image + " --size 16 A=" + std::string(12, 'x')).status,
            0);
}

TEST(KintuEnvTest, CreateReplacesOnlyAnEmptyFileOfTheCaller) {
  testing::TempDir dir;
  dir.Write("empty", "");
  dir.Write("taken", "precious");
  // A link to a file with content must be refused like the file itself, and the file behind it
  // left alone.
  ASSERT_EQ(symlink(dir.File("taken").c_str(), dir.File("link").c_str()), 0);

  // Starts with a wider mode, to show that taking over an empty file also narrows it to the owner.
  ASSERT_EQ(chmod(dir.File("empty").c_str(), 0644), 0);
  EXPECT_EQ(RunShell(dir, kTool + " create " + dir.File("empty") + " A=1").status, 0);
  // The file is larger than the default block of 1024 bytes because the vectors and control blocks
  // come before it.
  EXPECT_GT(dir.Read("empty").size(), 1024u);
  struct stat status;
  ASSERT_EQ(stat(dir.File("empty").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  // The file called empty now holds the image made above and is therefore refused as well.
  for (const char* name : {"taken", "link", "empty"}) {
    Result run = RunShell(dir, kTool + " create " + dir.File(name) + " A=2");
    EXPECT_EQ(run.status, 1) << name;
    EXPECT_NE(run.err.find("exists"), std::string::npos) << run.err;
  }
  EXPECT_EQ(dir.Read("taken"), "precious");
  // A failed create leaves an empty file empty.
  dir.Write("empty2", "");
  EXPECT_EQ(RunShell(dir, kTool + " create " + dir.File("empty2") + " --size 16 A=" +
                         std::string(20, 'x')).status,
            1);
  EXPECT_EQ(dir.Read("empty2"), "");
}

TEST(KintuEnvTest, CreateKeepsTheCallersVariablesAsTheyAreAndStoresArgumentsAsTheMenuDoes) {
  testing::TempDir dir;
  const std::string image = dir.File("image");
  // Longer than an argument may be, since a value of 256 characters is refused there, but the
  // caller's own variables are taken at this length.
  const std::string long_value(600, 'L');
  // The arguments are applied after the environment with their names in upper case: drop= deletes
  // DROP, while lower=9 makes a new LOWER beside the caller's lower.
  Result run = RunShell(dir, "env -i lower=1 MIXed=2 DROP=3 LONG=" + long_value + " " + kTool +
                            " create " + image +
                            " --size 2048 --from-environment drop= mc=07 lower=9");
  ASSERT_EQ(run.status, 0) << run.err;
  Result shown = RunShell(dir, kTool + " show " + image);
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Used bytes, each entry with its zero: 8 + 8 + 606 + 6 + 8 = 636. One more goes to the end
  // marker, and 2048 - 637 leaves 1411.
  EXPECT_EQ(shown.out, "lower=1\nMIXed=2\nLONG=" + long_value +
                           "\nMC=07\nLOWER=9\n"
                           "5 variables in 2048 bytes at segment 0121: 636 used, 1411 free\n");
}

TEST(KintuEnvTest, ShowAndExportRefuseWhatIsNoImage) {
  testing::TempDir dir;
  dir.Write("text", "no image at all");
  struct Case {
    std::string arguments;
    int status;
  } cases[] = {
      {"", 2},
      {"frobnicate", 2},
      {"show", 2},
      {"export", 2},
      {"export a b", 2},
      {"show " + dir.File("missing"), 1},
      {"export " + dir.File("missing"), 1},
      {"show " + dir.File("text"), 1},
      {"export " + dir.path(), 1},
  };
  // Status 2 is for a wrong command line, status 1 for a file that cannot be read as an image.
  for (const Case& c : cases) {
    Result run = RunShell(dir, kTool + " " + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    // Callers evaluate what export prints, so a message on standard output would be run as shell
    // commands. It belongs on standard error.
    EXPECT_TRUE(run.out.empty()) << c.arguments;
    EXPECT_NE(run.err.find("kintu-env: "), std::string::npos) << c.arguments;
  }
  for (const char* command : {"--help", "create --help", "export --help", "show -h"}) {
    Result run = RunShell(dir, kTool + " " + command);
    EXPECT_EQ(run.status, 0) << command;
    EXPECT_NE(run.out.find("usage: kintu-env"), std::string::npos) << command;
  }
}

TEST(KintuEnvTest, ExportRefusesABlockWithoutEndMarker) {
  testing::TempDir dir;
  const std::string image = dir.File("image");
  ASSERT_EQ(RunShell(dir, kTool + " create " + image + " --size 16 A=1").status, 0);
  {
    OpenedImage opened(image);
    // A=1 with its zero takes 4 bytes and B= with ten digits the other 12, so the last string runs
    // to the edge of the block without a zero. The bytes are written directly, past the function
    // that sets variables.
    const uint8_t full[16] = {'A', '=', '1', 0, 'B', '=', '2', '2', '2', '2',
                              '2', '2', '2', '2', '2', '2'};
    ASSERT_TRUE(TheRealModeMemory()->WriteBytes(opened.environment().segment, 0, full, 16));
  }
  // The caller's A differs from the image's A=1, so there would be something to export. The empty
  // output shows that not even the readable entry is given out.
  Result run = RunShell(dir, "env -i A=0 " + kTool + " export " + image);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  Result shown = RunShell(dir, kTool + " show " + image);
  // show is meant for looking at an image, so it reports the damage in its text and still
  // succeeds.
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("damaged"), std::string::npos) << shown.out;
}

// The shells a menu may run under: sh (dash on Debian) and bash where present.
std::vector<std::string> Shells() {
  // /bin/sh is always in the list; the others are added only if they can be run.
  std::vector<std::string> shells = {"/bin/sh"};
  for (const char* shell : {"/bin/dash", "/bin/bash"}) {
    char a[4096], b[4096];
    if (access(shell, X_OK) != 0) continue;
    // Where sh is a link to dash or bash, both resolve to one path, and that shell is not tested
    // twice.
    if (realpath(shell, a) && realpath("/bin/sh", b) && std::string(a) == b) continue;
    shells.push_back(shell);
  }
  return shells;
}

TEST(KintuEnvTest, EvaluatedExportBringsTheMenusChangesIntoTheShellExactly) {
  // Holds what a shell would act on: both quotes, runs of blanks, expansions, a backslash before a
  // line end, operators, bytes outside printable ASCII and a line end at the very end.
  const std::string tricky =
      "it's \"quoted\" '' \t blank  $HOME ${X} `touch BACKQUOTED` $(touch SUBSTITUTED) "
      "back\\slash \\' \\\n next line;| & > \xE9\x01 end\n";
  for (const std::string& shell : Shells()) {
    SCOPED_TRACE(shell);
    testing::TempDir dir;
    const std::string image = dir.File("image");
    // The caller's environment, the same for create and for export.
    const std::string caller = "cd " + Quoted(dir.path()) +
                               " && env -i PATH=/usr/bin:/bin KEEP='same value' "
                               "DEL=doomed CHANGE=old lower=1 " + shell + " -c ";
    // Quoted twice over: the outer sh strips one layer and hands the rest as a single argument to
    // the shell under test.
    Result created = RunShell(dir, caller + Quoted(kTool + " create image --from-environment"));
    ASSERT_EQ(created.status, 0) << created.err;

    // Nothing changed yet: nothing to do.
    Result idle = RunShell(dir, caller + Quoted(kTool + " export image"));
    EXPECT_EQ(idle.status, 0) << idle.err;
    EXPECT_EQ(idle.out, "");

    {
      OpenedImage opened(image);
      ASSERT_TRUE(opened.Set("CHANGE", tricky));
      // A lone single quote is the value that simple single-quoting cannot hold.
      ASSERT_TRUE(opened.Set("NEW", "'"));
      ASSERT_TRUE(opened.Set("del", ""));
      ASSERT_TRUE(opened.Set("odd.name", "x"));  // stored as ODD.NAME
      ASSERT_EQ(opened.Get("CHANGE"), tricky);
    }
    // The output of export is evaluated in the same shell, whose variables are then written out
    // with printf %s, which adds no line end and interprets nothing. ${DEL+set} tells a deleted
    // variable from one that is merely empty.
    const std::string script =
        "env | sort > before && eval \"$(" + kTool + " export image)\" && env | sort > after"
        " && printf %s \"$CHANGE\" > change && printf %s \"$NEW\" > new"
        " && if [ -n \"${DEL+set}\" ]; then echo still set; fi";
    Result run = RunShell(dir, caller + Quoted(script));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // A name with a dot cannot be a shell variable. It is named on standard error, and the other
    // changes still go through.
    EXPECT_NE(run.err.find("ODD.NAME"), std::string::npos) << run.err;
    EXPECT_EQ(dir.Read("change"), tricky);
    EXPECT_EQ(dir.Read("new"), "'");
    // These files would exist if the shell had run either command inside the value.
    EXPECT_FALSE(Exists(dir.File("BACKQUOTED")));
    EXPECT_FALSE(Exists(dir.File("SUBSTITUTED")));

    // Everything else stays: only the changed, the new and the deleted variables differ.
    std::string before = dir.Read("before"), after = dir.Read("after");
    EXPECT_NE(before.find("KEEP=same value\n"), std::string::npos);
    EXPECT_NE(after.find("KEEP=same value\n"), std::string::npos);
    EXPECT_NE(after.find("lower=1\n"), std::string::npos);
    EXPECT_NE(before.find("DEL=doomed\n"), std::string::npos);
    EXPECT_EQ(after.find("DEL="), std::string::npos);
    // The caller's lower-case name was taken over as it is, so no upper-case twin may appear.
    EXPECT_EQ(after.find("LOWER="), std::string::npos);
  }
}

// What the menu stored (code page 437) reaches the shell in the locale's
// character set (UTF-8, ISO-8859-1; the C locale takes the bytes), once:
// kintu-menu keeps one image for the session, so the next round's export
// finds the shell holding that form already. The caller's own values come
// back byte for byte, whatever they hold.
TEST(KintuEnvTest, ExportGivesWhatTheMenuStoredInTheLocalesCharacterSetOnceAndTheCallersOwnUntouched) {
  // The é is 82h and the pound sign 9Ch in code page 437, E9h and A3h in ISO-8859-1, and two bytes
  // each in UTF-8. The third name also carries a LOCPATH assignment, which lands behind LC_ALL= in
  // the env command and tells the C library where to find that locale.
  struct Locale {
    std::string name;
    std::string name_value;  // NAME as the shell gets it
  } locales[] = {{"C.UTF-8", "caf\xC3\xA9 \xC2\xA3\x08"},
                 {"C", "caf\x82 \x9C\x08"},
                 {std::string(testing::kLatin1Locale) + " LOCPATH=" + Quoted(testing::Latin1LocalePath()),
                  "caf\xE9 \xA3\x08"}};
  for (const Locale& locale : locales) {
    SCOPED_TRACE(locale.name);
    testing::TempDir dir;
    const std::string image = dir.File("image");
    // MINE holds a euro sign, which code page 437 lacks, and RAW is not valid UTF-8. Converting
    // either one there and back would damage it.
    const std::string caller = "cd " + Quoted(dir.path()) + " && env -i PATH=/usr/bin:/bin LC_ALL=" +
                               locale.name +
                               " MINE='caf\xC3\xA9 \xE2\x82\xAC' RAW='\xE9t\xE9' NAME=old sh -c ";
    ASSERT_EQ(RunShell(dir, caller + Quoted(kTool + " create image --from-environment")).status, 0);
    {
      OpenedImage opened(image);
      ASSERT_TRUE(opened.Set("NAME", "caf\x82 \x9C\x08"));  // as typed: e acute, pound, Backspace
    }
    // The second export runs after the eval in the same shell. NAME there already has the locale's
    // form while the image still holds code page 437, so the two must be compared after
    // conversion, or the variable would be exported again each round.
    const std::string script =
        "eval \"$(" + kTool + " export image)\" && printf %s \"$NAME\" > name"
        " && printf %s \"$MINE\" > mine && printf %s \"$RAW\" > raw"
        " && " + kTool + " export image > second";
    Result run = RunShell(dir, caller + Quoted(script));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(dir.Read("name"), locale.name_value);
    // Both caller values must match byte for byte in all three locales, also where their bytes
    // mean nothing in that character set.
    EXPECT_EQ(dir.Read("mine"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(dir.Read("raw"), "\xE9t\xE9");
    EXPECT_EQ(dir.Read("second"), "") << "the next round exports nothing again";
  }
}

}  // namespace
}  // namespace kintu
