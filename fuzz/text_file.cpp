// Text-file reading: lines, numbers and characters in any order over any
// bytes. A line holds no line end and no Ctrl-Z, and every read makes progress.
#include "fuzz/support/fuzz_support.h"
#include "services/program_end.h"
#include "tests/support/headless.h"

using namespace kintu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Input input(data, size);
  std::string operations = input.Bytes(32), file = input.Rest();
  fuzzing::MemorySource source(reinterpret_cast<const uint8_t*>(file.data()), file.size());
  fuzzing::EndTrap trap;
  TextReader reader(source, "FUZZ.TXT");
  try {
    for (size_t step = 0; step <= file.size() + operations.size(); ++step) {
      uint8_t op = operations.empty() ? 0 : operations[step % operations.size()] % 4;
      if (op == 0) {
        ShortString line = reader.ReadLine();
        FUZZ_CHECK(line.Pos('\r') == 0 && line.Pos('\n') == 0 && line.Pos(0x1A) == 0);
      } else if (op == 1) {
        reader.ReadNumber();
      } else if (op == 2) {
        FUZZ_CHECK(reader.AtEnd() || reader.ReadChar() != 0x1A);
      } else {
        reader.SkipLine();
      }
      FUZZ_CHECK(reader.LineNumber() <= file.size() + 1);
    }
    FUZZ_CHECK(reader.AtEnd());
  } catch (const ProgramEnded& end) {
    FUZZ_CHECK(end.exit_code == kInvalidNumericFormat);
  }
  return 0;
}
