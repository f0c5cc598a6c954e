// What the lines of a menu's batch file hold beyond its header: the help
// text and the %name% placeholders the dialogue asks for. The menu reads
// them, and so do the tools that check a menu folder or clean up after it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/short_string.h"
#include "menu_model/master_environment.h"
#include "services/text_file.h"

namespace kintu {

// A line of the help text: it begins with "REM HELP" in any case. The test
// upper-cases the line's first eight characters in place.
bool IsHelpLine(ShortString& line);

constexpr uint8_t kMaxParameters = 10;

struct RequestedParameter {
  ShortString name;   // upper-cased; may be empty
  ShortString value;  // the current value, then what the user entered
  bool echoed = true; // false: typed blind
  // value is the variable's whole value byte for byte (not cut, not
  // decoded); a value that is not, or is longer than its field, is stored
  // only when the user changed it, and else stays in place as it was.
  bool exact = true;
};

// The slots numbered 1 to kMaxParameters, as the parameters are counted;
// no slot 0 is kept (each holds two strings).
struct ParameterSlots {
  RequestedParameter& operator[](size_t number) { return slots[number - 1]; }
  const RequestedParameter& operator[](size_t number) const { return slots[number - 1]; }
  RequestedParameter* begin() { return slots; }
  RequestedParameter* end() { return slots + kMaxParameters; }
  RequestedParameter slots[kMaxParameters];
};

struct ParameterList {
  ParameterSlots items;  // slots 1 to count
  uint8_t count = 0;
  // The master environment located for the last placeholder found.
  MasterEnvironment environment;
};

// Reads the batch file's lines for placeholders until ten are held or the
// file ends. Ends the program with "Master environment not found" when the
// environment cannot be located for a placeholder.
void CollectParameters(TextReader& reader, ParameterList* list);
// The same scan for names and blind flags only: values stay empty and the
// environment is not looked at.
void CollectParameterNames(TextReader& reader, ParameterList* list);

// Overwrites every name and value of the list (blind values are secrets).
void WipeParameters(ParameterList* list);

}  // namespace kintu
