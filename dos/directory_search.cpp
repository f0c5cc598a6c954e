// The directory search of the DOS host: DOS's own wildcard search (4Eh, 4Fh)
// collects every name, which are then handed out sorted by their bytes, as
// on POSIX, so that both hosts give the same menu from the same files.
#include "services/dos_files.h"

#include "dos/interrupts.h"
#include "services/dos_names.h"

namespace kintu {
namespace {

constexpr uint16_t kNameBytes = 13;  // 8.3, a dot and the zero

// The names live in a memory block of their own (48h), sized to the count.
struct SearchState {
  bool in_use = false;
  uint16_t segment = 0;
  uint16_t count = 0;
  uint16_t room = 0;  // names the block holds
  uint16_t next = 0;
};
SearchState g_search;

struct __attribute__((packed)) DiskTransferArea {
  uint8_t reserved[21];
  uint8_t attribute;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[kNameBytes];
  uint8_t spare[85];
};
DiskTransferArea g_dta;

// Runs the search once; each name found goes to collect, until it says
// no more. False when none.
using Collect = bool (*)(void* context, const char* name);
bool Search(const char* pattern, uint16_t attributes, Collect collect, void* context) {
  dos::Registers r;
  r.ax = 0x1A00;
  r.dx = dos::Near(&g_dta);
  dos::Dos(r);
  r = dos::Registers();
  r.ax = 0x4E00;
  r.cx = attributes;
  r.dx = dos::Near(pattern);
  dos::Dos(r);
  bool any = false;
  while (!r.carry) {
    any = true;
    if (!collect(context, g_dta.name)) break;
    r = dos::Registers();
    r.ax = 0x4F00;
    dos::Dos(r);
  }
  return any;
}

uint16_t NameOffset(uint16_t index) { return static_cast<uint16_t>(index * kNameBytes); }

// Insertion sort in the far block: the lists are a directory's worth.
void SortNames(const SearchState& state) {
  char moving[kNameBytes], other[kNameBytes];
  for (uint16_t i = 1; i < state.count; ++i) {
    dos::CopyFromFar(state.segment, NameOffset(i), moving, kNameBytes);
    uint16_t j = i;
    for (; j > 0; --j) {
      dos::CopyFromFar(state.segment, NameOffset(j - 1), other, kNameBytes);
      if (CompareNames(other, moving) <= 0) break;
      dos::CopyToFar(state.segment, NameOffset(j), other, kNameBytes);
    }
    dos::CopyToFar(state.segment, NameOffset(j), moving, kNameBytes);
  }
}

void FreeNames(SearchState* state) {
  if (state->segment != 0) {
    dos::Registers r;
    r.ax = 0x4900;
    r.es = state->segment;
    dos::Dos(r);
  }
  *state = SearchState();
}

}  // namespace

DirectorySearch::~DirectorySearch() {
  if (state_ != nullptr) FreeNames(static_cast<SearchState*>(state_));
  state_ = nullptr;
}

bool DirectorySearch::FindFirst(const ShortString& pattern, uint8_t attributes) {
  if (state_ != nullptr) FreeNames(static_cast<SearchState*>(state_));
  state_ = nullptr;
  name_ = ShortString();
  // One search at a time: its names are in one block.
  if (g_search.in_use || pattern.Length() >= 128) return false;
  char path[128];
  for (uint8_t i = 0; i < pattern.Length(); ++i) {
    if (pattern[i] == 0) return false;
    path[i] = pattern[i] == '/' ? '\\' : static_cast<char>(pattern[i]);
  }
  path[pattern.Length()] = 0;
  // Every kind of entry but the volume label, which names no file.
  uint16_t mask = attributes & 0x37;
  uint16_t count = 0;
  auto counted = [](void* total, const char*) { return ++*static_cast<uint16_t*>(total) < 0xFFFF / kNameBytes; };
  if (!Search(path, mask, counted, &count)) return false;
  dos::Registers r;
  r.ax = 0x4800;
  r.bx = static_cast<uint16_t>((static_cast<uint32_t>(count) * kNameBytes + 15) / 16);
  dos::Dos(r);
  if (r.carry) return false;
  SearchState& state = g_search;
  state.in_use = true;
  state.segment = r.ax;
  state.count = 0;
  state.room = count;
  auto kept = [](void* names, const char* name) {
    auto* s = static_cast<SearchState*>(names);
    if (s->count == s->room) return false;
    dos::CopyToFar(s->segment, NameOffset(s->count++), name, kNameBytes);
    return true;
  };
  Search(path, mask, kept, &state);
  SortNames(state);
  state_ = &state;
  return FindNext();
}

bool DirectorySearch::FindNext() {
  auto* state = static_cast<SearchState*>(state_);
  if (state == nullptr || state->next >= state->count) return false;
  char name[kNameBytes];
  dos::CopyFromFar(state->segment, NameOffset(state->next++), name, kNameBytes);
  uint8_t length = 0;
  while (length < kNameBytes - 1 && name[length] != 0) ++length;
  name_ = ShortString(name, length);
  return true;
}

}  // namespace kintu
