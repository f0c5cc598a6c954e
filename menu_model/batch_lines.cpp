#include "menu_model/batch_lines.h"

#include "base/upper_case.h"
#include "services/program_end.h"

namespace kintu {
namespace {

// Built where it is looked for: a ShortString kept for it would hold 256
// bytes of memory all the time.
constexpr char kNoEchoMarker[] = "noecho%";

bool HasName(const ParameterList& list, const ShortString& name) {
  for (uint8_t i = 1; i <= list.count; ++i) {
    if (list.items[i].name == name) return true;
  }
  return false;
}

MasterEnvironment LocateEnvironment(ParameterList* list) {
  MasterEnvironment environment = FindMasterEnvironment();
  if (environment.segment == 0) {
    WipeParameters(list);
    WriteLine("Master environment not found");
    EndProgram(0);
  }
  return environment;
}

// Takes the placeholders of one line, with their current values when
// with_values is set. The "noecho%" test looks at the line as it stands, so
// a placeholder followed on its line by a blind one is blind as well. Once
// ten are held, further names are ignored.
void ScanLine(ShortString line, ParameterList* list, bool with_values) {
  for (;;) {
    size_t opening = line.Pos('%');
    if (opening == 0) return;
    ShortString rest = line.Copy(opening + 1, ShortString::kCapacity);
    size_t closing = rest.Pos('%');
    if (closing == 0 || list->count == kMaxParameters) return;

    RequestedParameter& slot = list->items[list->count + 1];
    slot.echoed = line.Pos(ShortString(kNoEchoMarker)) == 0;
    slot.name = rest.Copy(1, closing - 1);
    if (slot.name.Pos('=') != 0) {
      // "NAME=" is how the block spells the variable NAME: a value stored
      // under "S=" (from printf '%s=%s') would replace S. Such a name is
      // shell text, not a parameter: it is never asked.
      slot.name.Wipe();
      line = rest.Copy(closing + 1, ShortString::kCapacity);
      continue;
    }
    if (with_values) {
      list->environment = LocateEnvironment(list);
      // The current value may be a blind one: no copy of it is left behind.
      ShortString current = GetEnvironmentText(list->environment, slot.name, &slot.exact);
      slot.value = current;
      current.Wipe();
    }
    line = rest.Copy(closing + 1, ShortString::kCapacity);
    UpperCaseText(slot.name);
    if (HasName(*list, slot.name)) {
      slot.name.Wipe();
      slot.value.Wipe();
    } else {
      ++list->count;
    }
  }
}

}  // namespace

bool IsHelpLine(ShortString& line) {
  if (line.Length() < 8) return false;
  for (size_t i = 0; i < 8; ++i) line[i] = UpperCaseChar(line[i]);
  return line.StartsWith("REM HELP");
}

void CollectParameters(TextReader& reader, ParameterList* list) {
  while (list->count < kMaxParameters && !reader.AtEnd()) {
    ScanLine(reader.ReadLine(), list, true);
  }
}

void CollectParameterNames(TextReader& reader, ParameterList* list) {
  while (list->count < kMaxParameters && !reader.AtEnd()) {
    ScanLine(reader.ReadLine(), list, false);
  }
}

void WipeParameters(ParameterList* list) {
  for (RequestedParameter& parameter : list->items) {
    parameter.name.Wipe();
    parameter.value.Wipe();
  }
  list->count = 0;
}

}  // namespace kintu
