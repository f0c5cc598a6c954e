/*
 * Checks that DOS-style file access works on a POSIX file system: names are found whatever their
 * letter case, wildcards match as listed here, and a file is replaced whole or not at all. The
 * cases build a small tree in a temporary directory, act through InputFile, DirectorySearch or
 * OutputFile, and then look at the directory itself. Output goes through Create, Write and Commit
 * in that order; until Commit the new data lies in a temporary file beside the target. The error
 * numbers are DOS's: 3 for a path not found, 5 for access denied, 101 for a failed disk write.
 */
#include "services/dos_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/short_text.h"
#include "tests/support/temp_dir.h"

namespace kintu {
namespace {

using testing::TempDir;

// The buffer of 3 bytes forces several reads: "hello" comes as 3 bytes, then 2, then 0. A negative
// result ends the loop like the end of the file.
std::string ReadAll(InputFile& file) {
  std::string data;
  uint8_t buffer[3];
  for (int32_t got; (got = file.Read(buffer, sizeof buffer)) > 0;) data.append(reinterpret_cast<char*>(buffer), got);
  return data;
}

// Collects the names in the order the search gives them, unsorted, so the expected lists below
// check that order too.
std::vector<std::string> Search(const std::string& pattern, uint8_t attributes = 255) {
  std::vector<std::string> names;
  DirectorySearch search;
  for (bool found = search.FindFirst(Short(pattern), attributes); found; found = search.FindNext()) {
    names.push_back(Text(search.Name()));
  }
  return names;
}

// Sorted because readdir promises no order. Dot files are included, so a temporary file left
// behind shows up in the comparisons.
std::vector<std::string> Entries(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InputFileTest, FindsTheFileWhateverTheCaseOfEachComponent) {
  TempDir dir;
  dir.MakeDir("Menus/sub");
  dir.Write("Menus/sub/Main01.bat", "hello");
  for (const char* name : {"/Menus/sub/Main01.bat", "/MENUS/SUB/MAIN01.BAT", "\\menus\\Sub\\main01.BAT",
                                  "/menus//sub/./MAIN01.bat"}) {
    InputFile file;
    ASSERT_TRUE(file.Open(Short(dir.path() + name))) << name;
    EXPECT_EQ(ReadAll(file), "hello") << name;
    EXPECT_EQ(file.Close(), 0);
  }
}

TEST(InputFileTest, RelativeNamesStartInTheCurrentDirectory) {
  TempDir dir;
  dir.Write("abc.txt", "x");
  std::string previous = std::filesystem::current_path().string();
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  InputFile file;
  bool opened = file.Open("ABC.TXT");
  // The process goes back before the result is checked, so that a failed check does not leave
  // later tests in a deleted directory.
  ASSERT_EQ(chdir(previous.c_str()), 0);
  EXPECT_TRUE(opened);
}

TEST(InputFileTest, WhatCannotBeReadAsAFileDoesNotOpen) {
  TempDir dir;
  dir.MakeDir("M05.BAT");
  dir.Write("file", "x");
  // Opening a pipe for reading normally waits for a writer. There is none here, so an Open that
  // did not look at the file type first could hang.
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", dir.File("dangling").c_str()), 0);
  for (const char* name : {"M05.BAT", "missing", "file/below", "nodir/file", "pipe", "dangling", ""}) {
    InputFile file;
    EXPECT_FALSE(file.Open(Short(dir.File(name)))) << name;
    EXPECT_FALSE(file.IsOpen());
  }
}

// The system would stop a name at a NUL byte and find another file.
TEST(DosFilesTest, ANameWithANulByteNamesNoFile) {
  TempDir dir;
  dir.Write("abc", "wrong file");
  dir.Write("abc01.bat", "wrong file");
  // The NUL is added as a std::string of length 1, because a literal would end there. Cut at that
  // byte, the name would be the existing file abc.
  std::string name = dir.File("abc") + std::string(1, '\0') + "x";
  InputFile input;
  EXPECT_FALSE(input.Open(Short(name)));
  OutputFile output;
  EXPECT_EQ(output.Create(Short(name)), 3);
  EXPECT_TRUE(Search(name + "??.bat").empty());
  EXPECT_EQ(dir.Read("abc"), "wrong file");
}

// a.TXT has no exact match among the three files. The expected answer is then A.TXT, the first of
// them in byte order.
TEST(InputFileTest, PrefersTheExactNameAmongNamesThatDifferInCase) {
  TempDir dir;
  dir.Write("a.txt", "lower");
  dir.Write("A.TXT", "upper");
  dir.Write("A.txt", "mixed");
  struct Case {
    const char* name;
    const char* content;
  } cases[] = {{"a.txt", "lower"}, {"A.TXT", "upper"}, {"A.txt", "mixed"}, {"a.TXT", "upper"}};
  for (const Case& c : cases) {
    InputFile file;
    ASSERT_TRUE(file.Open(Short(dir.File(c.name))));
    EXPECT_EQ(ReadAll(file), c.content) << c.name;
  }
}

TEST(DirectorySearchTest, DosWildcardsWithLetterCaseIgnored) {
  TempDir dir;
  for (const char* name : {"main.bat", "main7.bat", "Main07.BAT", "main123.bat", "mainab.bat", "main07.txt",
                           "main07.bat.bak", "main07", "other01.bat", ".bat", "MAIN1.BATX"}) {
    dir.Write(name, "");
  }
  dir.MakeDir("main05.bat");
  EXPECT_EQ(Search(dir.path() + "/MAIN??.bat"),
            (std::vector<std::string>{"MAIN.BAT", "MAIN05.BAT", "MAIN07.BAT", "MAIN7.BAT", "MAINAB.BAT"}));
  EXPECT_EQ(Search(dir.path() + "/??.bat"), (std::vector<std::string>{".BAT"}));
  // The pattern .* also takes a name without an extension, and one with a second dot.
  EXPECT_EQ(Search(dir.path() + "/main07.*"),
            (std::vector<std::string>{"MAIN07", "MAIN07.BAT", "MAIN07.BAT.BAK", "MAIN07.TXT"}));
  EXPECT_EQ(Search(dir.path() + "/m*.b?t"), (std::vector<std::string>{"MAIN.BAT", "MAIN05.BAT", "MAIN07.BAT",
                                                                       "MAIN123.BAT", "MAIN7.BAT", "MAINAB.BAT"}));
  EXPECT_EQ(Search(dir.path() + "/main07"), (std::vector<std::string>{"MAIN07"}));
  EXPECT_TRUE(Search(dir.path() + "/none??.bat").empty());
  EXPECT_TRUE(Search(dir.path() + "/nodir/*.*").empty());
}

TEST(DirectorySearchTest, AttributeMaskAdmitsDotFilesAndDirectoriesOnRequest) {
  TempDir dir;
  dir.Write("a.bat", "");
  dir.Write(".b.bat", "");
  dir.MakeDir("c.bat");
  // The lists fit a split at the first dot: .b.bat has an empty name and the extension b.bat, so
  // *.bat misses it and *.* finds it. With mask 0 only the plain file is left.
  EXPECT_EQ(Search(dir.path() + "/*.bat", 255), (std::vector<std::string>{"A.BAT", "C.BAT"}));
  EXPECT_EQ(Search(dir.path() + "/*.*", 255), (std::vector<std::string>{".B.BAT", "A.BAT", "C.BAT"}));
  EXPECT_EQ(Search(dir.path() + "/*.*", 0), (std::vector<std::string>{"A.BAT"}));
}

TEST(DirectorySearchTest, TheDirectoryOfThePatternIsFoundWhateverItsCase) {
  TempDir dir;
  dir.MakeDir("Menus");
  dir.Write("Menus/m1.bat", "");
  EXPECT_EQ(Search(dir.path() + "\\MENUS\\M??.BAT"), (std::vector<std::string>{"M1.BAT"}));
  InputFile file;  // the found upper-case name opens
  EXPECT_TRUE(file.Open(Short(dir.path() + "/MENUS/M1.BAT")));
}

// The underscore (0x5F) lies between the upper-case and the lower-case letters. Sorted by the
// names as stored, _.x would come before a1.x and b.x; in upper case it comes last.
TEST(DirectorySearchTest, NamesComeInOrderOfTheirUpperCaseBytes) {
  TempDir dir;
  for (const char* name : {"b.x", "A.x", "_.x", "a1.x", "Z.x", "0.x"}) dir.Write(name, "");
  EXPECT_EQ(Search(dir.path() + "/*.x"), (std::vector<std::string>{"0.X", "A.X", "A1.X", "B.X", "Z.X", "_.X"}));
}

TEST(DirectorySearchTest, FilesFoundOpenAfterAChangeOfTheDirectory) {
  TempDir dir;
  dir.Write("Mixed01.bat", "one");
  ASSERT_EQ(Search(dir.path() + "/MIXED??.BAT"), (std::vector<std::string>{"MIXED01.BAT"}));
  // Only the case of the name changes, after the search has seen the old spelling. An Open that
  // relied on a remembered spelling would miss the file.
  ASSERT_EQ(rename(dir.File("Mixed01.bat").c_str(), dir.File("mIXED01.bat").c_str()), 0);
  dir.Write("Mixed01.BAT.new", "");
  InputFile file;
  ASSERT_TRUE(file.Open(Short(dir.File("MIXED01.BAT"))));
  EXPECT_EQ(ReadAll(file), "one");
}

// WriteFile makes the whole sequence and returns the first error, or 0. On an early return the
// OutputFile is destroyed without a Commit. Each test gets a fresh directory, as the framework
// builds a new fixture object for it.
class OutputFileTest : public ::testing::Test {
 protected:
  uint16_t WriteFile(const std::string& name, const std::string& data) {
    OutputFile file;
    uint16_t error = file.Create(Short(name));
    if (error != 0) return error;
    error = file.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return error != 0 ? error : file.Commit();
  }

  TempDir dir_;
};

TEST_F(OutputFileTest, CreatesTheNameAsWrittenWithDefaultPermissions) {
  // The mask is set so that the result does not depend on the user's own: 0666 without the bits of
  // 022 is 0644.
  mode_t old_mask = umask(022);
  EXPECT_EQ(WriteFile(dir_.File("NewK.CFG"), "data"), 0);
  umask(old_mask);
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"NewK.CFG"}));
  EXPECT_EQ(dir_.Read("NewK.CFG"), "data");
  struct stat info;
  ASSERT_EQ(stat(dir_.File("NewK.CFG").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(OutputFileTest, ReplacesAnExistingFileOfAnyCaseKeepingItsPermissions) {
  dir_.MakeDir("Menus");
  // The old contents are longer than the new, so a file overwritten without being cut would show
  // its old tail.
  dir_.Write("Menus/mainK.cfg", "old contents, longer than the new");
  ASSERT_EQ(chmod(dir_.File("Menus/mainK.cfg").c_str(), 0640), 0);
  EXPECT_EQ(WriteFile(dir_.path() + "\\MENUS\\MAINK.CFG", "new"), 0);
  EXPECT_EQ(Entries(dir_.File("Menus")), (std::vector<std::string>{"mainK.cfg"}));
  EXPECT_EQ(dir_.Read("Menus/mainK.cfg"), "new");
  struct stat info;
  ASSERT_EQ(stat(dir_.File("Menus/mainK.cfg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(OutputFileTest, ALinkKeepsPointingAtTheReplacedFile) {
  dir_.MakeDir("real");
  dir_.Write("real/k.cfg", "old");
  ASSERT_EQ(symlink("real/k.cfg", dir_.File("K.CFG").c_str()), 0);
  EXPECT_EQ(WriteFile(dir_.File("K.CFG"), "new"), 0);
  struct stat info;
  // lstat looks at the link itself. stat would follow it and could not tell a link from a regular
  // file put in its place.
  ASSERT_EQ(lstat(dir_.File("K.CFG").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(dir_.Read("real/k.cfg"), "new");
  EXPECT_EQ(Entries(dir_.File("real")), (std::vector<std::string>{"k.cfg"}));
}

// A link that another user planted in the folder: following it would let
// whoever builds (root, say) replace a file the link's owner may not write.
TEST_F(OutputFileTest, ALinkIsFollowedOnlyToAFileOfTheSameOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "changing a link's owner needs root";
  dir_.Write("secret", "root only");
  ASSERT_EQ(chmod(dir_.File("secret").c_str(), 0600), 0);
  ASSERT_EQ(symlink("secret", dir_.File("K.CFG").c_str()), 0);
  ASSERT_EQ(lchown(dir_.File("K.CFG").c_str(), 4321, 4321), 0);
  // The link belongs to user 4321 and its target to root, so the write must end with error 5 and
  // leave no temporary file.
  EXPECT_EQ(WriteFile(dir_.File("k.cfg"), "planted"), 5);
  EXPECT_EQ(dir_.Read("secret"), "root only");
  struct stat info;
  ASSERT_EQ(lstat(dir_.File("K.CFG").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link itself stays too";
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"K.CFG", "secret"}));

  // Link and file of one owner, other than the one who builds: followed.
  ASSERT_EQ(chown(dir_.File("secret").c_str(), 4321, 4321), 0);
  EXPECT_EQ(WriteFile(dir_.File("k.cfg"), "shared"), 0);
  EXPECT_EQ(dir_.Read("secret"), "shared");
}

TEST_F(OutputFileTest, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  pid_t gone = fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) _exit(0);
  // The child must be waited for: until then its process number still exists, and its file would
  // not look stale.
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string stale = ".kintu-" + std::to_string(gone) + "-3.tmp";
  // The parent of this process is still running, so a file with its number must stay.
  const std::string running = ".kintu-" + std::to_string(getppid()) + "-0.tmp";
  dir_.Write(stale, "left by a killed build");
  dir_.Write(running, "a build still writing");
  // The name must match to its end and must belong to a file: the longer name and the directory
  // below both stay.
  dir_.Write(".kintu-" + std::to_string(gone) + "-3.tmp.keep", "not ours");
  dir_.MakeDir(".kintu-" + std::to_string(gone) + "-4.tmp");
  EXPECT_EQ(WriteFile(dir_.File("k.cfg"), "data"), 0);
  std::vector<std::string> kept = {".kintu-" + std::to_string(gone) + "-3.tmp.keep",
                                   ".kintu-" + std::to_string(gone) + "-4.tmp", running, "k.cfg"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(Entries(dir_.path()), kept);
}

// Error 5 stands for a target that exists but may not be replaced, error 3 for a path that leads
// to no file name: a missing directory, a file used as one, or nothing after the last slash.
TEST_F(OutputFileTest, RefusedTargetsLeaveEverythingAsItWas) {
  dir_.Write("readonly.cfg", "keep");
  ASSERT_EQ(chmod(dir_.File("readonly.cfg").c_str(), 0444), 0);
  dir_.MakeDir("adir.cfg");
  struct Case {
    std::string name;
    uint16_t error;
  } cases[] = {
      {dir_.File("READONLY.CFG"), 5},
      {dir_.File("adir.cfg"), 5},
      {dir_.File("missing/k.cfg"), 3},
      {dir_.File("readonly.cfg/k.cfg"), 3},
      {dir_.File("adir.cfg/"), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(WriteFile(c.name, "x"), c.error) << c.name;
  EXPECT_EQ(dir_.Read("readonly.cfg"), "keep");
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"adir.cfg", "readonly.cfg"}));
  EXPECT_TRUE(Entries(dir_.File("adir.cfg")).empty());
}

TEST_F(OutputFileTest, ATargetMadeReadOnlyWhileWritingIsRefusedAtCommit) {
  dir_.Write("k.cfg", "keep");
  OutputFile file;
  ASSERT_EQ(file.Create(Short(dir_.File("k.cfg"))), 0);
  ASSERT_EQ(file.Write(reinterpret_cast<const uint8_t*>("new"), 3), 0);
  // A rename needs write permission on the directory, not on the file it replaces, so the system
  // alone would let it through. Commit must look at the target's permissions again.
  ASSERT_EQ(chmod(dir_.File("k.cfg").c_str(), 0444), 0);
  EXPECT_EQ(file.Commit(), 5);
  EXPECT_EQ(dir_.Read("k.cfg"), "keep");
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"k.cfg"}));
}

TEST_F(OutputFileTest, AbandonedOrDestroyedFilesLeaveNoTrace) {
  dir_.Write("k.cfg", "keep");
  {
    OutputFile file;
    ASSERT_EQ(file.Create(Short(dir_.File("k.cfg"))), 0);
    ASSERT_EQ(file.Write(reinterpret_cast<const uint8_t*>("x"), 1), 0);
    EXPECT_EQ(Entries(dir_.path()).size(), 2u);  // the new data lives beside the target
    file.Abandon();
    // After Abandon the object takes no more data, and a later Commit must not report success.
    EXPECT_EQ(file.Write(reinterpret_cast<const uint8_t*>("x"), 1), 101);
    EXPECT_NE(file.Commit(), 0);
  }
  {
    OutputFile file;
    // Destroyed without a Commit or an Abandon: the target must not appear, not even empty.
    ASSERT_EQ(file.Create(Short(dir_.File("new.cfg"))), 0);
  }
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"k.cfg"}));
  EXPECT_EQ(dir_.Read("k.cfg"), "keep");
}

TEST_F(OutputFileTest, AnEndOfTheProgramWhileWritingRemovesTheTemporaryFile) {
  dir_.Write("k.cfg", "keep");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile file;
    if (file.Create(Short(dir_.File("k.cfg"))) != 0) _exit(1);
    file.Write(reinterpret_cast<const uint8_t*>("new"), 3);
    // std::exit does not destroy local objects, so the destructor of file never runs here. The
    // temporary file has to be removed by something that runs at exit.
    std::exit(7);  // as a fatal error elsewhere ends the program
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"k.cfg"}));
  EXPECT_EQ(dir_.Read("k.cfg"), "keep");
}

// A file size limit makes the disk refuse the write (EFBIG), as a full disk
// would; it is set in a child process so that the test runner keeps its own.
TEST_F(OutputFileTest, AWriteTheDiskRefusesIsError101AndRemovesTheTemporaryFile) {
  dir_.Write("k.cfg", "keep");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal would kill the child at the limit. Ignored, it lets the write fail
    // with EFBIG, so Write can return its error.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile file;
    if (file.Create(Short(dir_.File("k.cfg"))) != 0) _exit(1);
    std::string data(100, 'x');
    uint16_t error = file.Write(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    // _exit runs neither destructors nor exit handlers, so the temporary file is gone afterwards
    // only if the failed Write removed it. The codes 1 and 2 tell a failed Create from a wrong
    // error.
    _exit(error == 101 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"k.cfg"}));
  EXPECT_EQ(dir_.Read("k.cfg"), "keep");
}

TEST_F(OutputFileTest, AnExistingFileOfTheTemporaryNameIsNeverTaken) {
  // Links planted at the first names the temporary file could take.
  for (unsigned i = 0; i < 50; ++i) {
    std::string name = ".kintu-" + std::to_string(getpid()) + "-" + std::to_string(i) + ".tmp";
    symlink("victim", dir_.File(name).c_str());
  }
  dir_.Write("victim", "untouched");
  // The links carry the number of this running process, so they are not stale and stay. The
  // temporary file must take a name that is still free, not write through a link into victim.
  EXPECT_EQ(WriteFile(dir_.File("k.cfg"), "data"), 0);
  EXPECT_EQ(dir_.Read("victim"), "untouched");
  EXPECT_EQ(dir_.Read("k.cfg"), "data");
  // 50 links, victim and k.cfg.
  EXPECT_EQ(Entries(dir_.path()).size(), 52u);
}

}  // namespace
}  // namespace kintu
