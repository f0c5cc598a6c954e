// Asking for the values of a chosen entry's batch-file placeholders (%name%)
// and storing them in the master environment for the batch file that runs
// next.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "menu_model/master_environment.h"
#include "services/text_file.h"

namespace kintu {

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

// Asks for the parameters of the batch file of entry index, stores each
// value, and sets *escaped when the user left with Esc. A batch file that
// another user may have planted is refused: a window says so until a key,
// nothing is asked or stored, and *escaped and *refused are set.
void RequestParameters(uint16_t entry_index, bool* escaped, bool* refused = nullptr);

}  // namespace kintu
