// The input decoder over any bytes from the terminal (UTF-8 or a single-byte
// character set, with or without terminfo's key strings), fed in reads of
// any size at any times: it never waits forever (once the Esc wait has
// passed nothing stays begun), every event is one the keyboard and mouse
// layers can take, and an ordinary text that follows is given back whole.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "posix/input_decoder.h"
#include "posix/terminal_input.h"
#include "posix/terminal_profile.h"

using namespace kintu;

static const TerminalProfile& Profile(bool utf8) {
  static TerminalProfile profiles[2];
  static bool loaded = false;
  if (!loaded) {
    for (int i = 0; i < 2; ++i) {
      FUZZ_CHECK(LoadTerminalProfile("xterm-256color", &profiles[i]));
      BuildGlyphTables(i == 1 ? "UTF-8" : "ISO-8859-1", &profiles[i]);
    }
    loaded = true;
  }
  return profiles[utf8 ? 1 : 0];
}

// Pushes bytes in reads whose sizes and times come from the input; gives
// the character bytes of the key events.
static std::string Feed(InputDecoder& decoder, const std::string& bytes, fuzzing::Input& input,
                        int64_t* now) {
  std::string characters;
  size_t done = 0;
  for (size_t rounds = 0; done < bytes.size() || rounds == 0; ++rounds) {
    FUZZ_CHECK(rounds <= 2 * bytes.size() + 2);  // every round takes bytes or events
    size_t read = 1 + input.Byte() % 64;
    if (read > bytes.size() - done) read = bytes.size() - done;
    done += decoder.Push(reinterpret_cast<const uint8_t*>(bytes.data()) + done, read);
    *now += input.Byte() % 80;
    decoder.Expire(*now);
    InputEvent event;
    while (decoder.Next(&event)) {
      FUZZ_CHECK(event.kind == InputEvent::Kind::kKey || event.kind == InputEvent::Kind::kMouse);
      if (event.kind == InputEvent::Kind::kMouse) {
        FUZZ_CHECK(event.column >= 1 && event.row >= 1 && event.buttons <= 7);
      } else {
        characters += static_cast<char>(event.key & 0xFF);
      }
    }
    if (bytes.empty()) break;
  }
  return characters;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  fuzzing::Input input(data, size);
  uint8_t mode = input.Byte();
  const TerminalProfile& profile = Profile(mode & 1);
  DecoderSetup setup = DecoderSetupFor(profile);
  if ((mode & 2) == 0) setup.key_strings = nullptr;
  setup.escape_wait_ms = mode & 4 ? 0 : 50;
  InputDecoder decoder(setup);
  int64_t now = 0;

  std::string noise = input.Bytes(4096);
  std::string text = input.Bytes(255);
  Feed(decoder, noise, input, &now);
  // Once the wait has passed, nothing is left begun.
  now += 50;
  decoder.Expire(now);
  InputEvent event;
  while (decoder.Next(&event)) {
  }
  FUZZ_CHECK(decoder.TimeLeft(now) == -1);

  // Printable ASCII after it comes back byte for byte.
  for (char& c : text) c = static_cast<char>(' ' + static_cast<uint8_t>(c) % 95);
  FUZZ_CHECK(Feed(decoder, text, input, &now) == text);
  return 0;
}
