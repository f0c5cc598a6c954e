// Writes KINTU.EXE from the linked ELF file: a 32-byte MZ header without
// relocations, then the load image. Sections whose name begins with ".text"
// lie at CS:0000, all other allocated sections at DS:0000, where DS is the
// paragraph __data_load / 16 of the image. The header starts the program at
// CS:0000 with SS:SP = DS:__stack_top and asks DOS for exactly the memory up
// to __memory_end, bss and stack included, which the file does not store.
//
//   mz_exe kintu.elf KINTU.EXE
#include <elf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Elf {
  std::vector<uint8_t> bytes;

  template <typename T>
  const T* At(size_t offset, size_t count = 1) const {
    if (offset > bytes.size() || count * sizeof(T) > bytes.size() - offset) return nullptr;
    return reinterpret_cast<const T*>(bytes.data() + offset);
  }
  const Elf32_Ehdr* Header() const { return At<Elf32_Ehdr>(0); }
  const Elf32_Shdr* Sections() const { return At<Elf32_Shdr>(Header()->e_shoff, Header()->e_shnum); }
  const char* Name(const Elf32_Shdr& strings, uint32_t offset) const {
    return offset < strings.sh_size ? reinterpret_cast<const char*>(bytes.data() + strings.sh_offset + offset) : "";
  }
};

bool Fail(const std::string& message) {
  std::fprintf(stderr, "mz_exe: %s\n", message.c_str());
  return false;
}

bool FindSymbol(const Elf& elf, const char* name, uint32_t* value) {
  const Elf32_Shdr* sections = elf.Sections();
  for (int i = 0; i < elf.Header()->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_SYMTAB) continue;
    const Elf32_Shdr& strings = sections[sections[i].sh_link];
    size_t count = sections[i].sh_size / sizeof(Elf32_Sym);
    const Elf32_Sym* symbols = elf.At<Elf32_Sym>(sections[i].sh_offset, count);
    if (symbols == nullptr) return false;
    for (size_t s = 0; s < count; ++s) {
      if (std::strcmp(elf.Name(strings, symbols[s].st_name), name) == 0) {
        *value = symbols[s].st_value;
        return true;
      }
    }
  }
  return false;
}

// The load image: code, then the data segment's stored sections.
bool BuildImage(const Elf& elf, uint32_t data_load, std::vector<uint8_t>* image) {
  const Elf32_Shdr* sections = elf.Sections();
  const Elf32_Shdr& names = sections[elf.Header()->e_shstrndx];
  for (int i = 0; i < elf.Header()->e_shnum; ++i) {
    const Elf32_Shdr& section = sections[i];
    if ((section.sh_flags & SHF_ALLOC) == 0 || section.sh_type != SHT_PROGBITS) continue;
    if (section.sh_size == 0) continue;
    std::string name = elf.Name(names, section.sh_name);
    uint32_t base = name.rfind(".text", 0) == 0 ? 0 : data_load;
    uint32_t at = base + section.sh_addr;
    const uint8_t* from = elf.At<uint8_t>(section.sh_offset, section.sh_size);
    if (from == nullptr) return Fail("section " + name + " lies outside the file");
    if (image->size() < at + section.sh_size) image->resize(at + section.sh_size, 0);
    std::memcpy(image->data() + at, from, section.sh_size);
  }
  return true;
}

void PutWord(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  (*out)[at] = static_cast<uint8_t>(value & 0xFF);
  (*out)[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The 32-byte header: two paragraphs, no relocation entries.
std::vector<uint8_t> Header(uint32_t image_bytes, uint32_t extra_paragraphs, uint32_t data_paragraph,
                            uint32_t stack_top) {
  std::vector<uint8_t> header(32, 0);
  uint32_t file_bytes = image_bytes + 32;
  header[0] = 'M';
  header[1] = 'Z';
  PutWord(&header, 2, file_bytes % 512);                // bytes in the last page
  PutWord(&header, 4, (file_bytes + 511) / 512);        // pages of 512 bytes
  PutWord(&header, 6, 0);                               // relocation entries
  PutWord(&header, 8, 2);                               // header paragraphs
  PutWord(&header, 10, extra_paragraphs);               // minimum beyond the image
  PutWord(&header, 12, extra_paragraphs);               // and no more
  PutWord(&header, 14, data_paragraph);                 // SS, relative to the image
  PutWord(&header, 16, stack_top);                      // SP
  PutWord(&header, 20, 0);                              // IP
  PutWord(&header, 22, 0);                              // CS
  PutWord(&header, 24, 0x1C);                           // relocation table (empty)
  return header;
}

bool Convert(const char* input, const char* output) {
  Elf elf;
  std::ifstream in(input, std::ios::binary);
  if (!in) return Fail(std::string("cannot read ") + input);
  elf.bytes.assign(std::istreambuf_iterator<char>(in), {});
  const Elf32_Ehdr* header = elf.Header();
  if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_ident[EI_CLASS] != ELFCLASS32 || elf.Sections() == nullptr) {
    return Fail(std::string(input) + " is no 32-bit ELF file");
  }
  uint32_t data_load = 0, stack_top = 0, memory_end = 0;
  if (!FindSymbol(elf, "__data_load", &data_load) || !FindSymbol(elf, "__stack_top", &stack_top) ||
      !FindSymbol(elf, "__memory_end", &memory_end)) {
    return Fail("the linker script's symbols __data_load, __stack_top, __memory_end are missing");
  }
  if (data_load % 16 != 0 || stack_top > 0xFFFE) return Fail("bad data segment or stack top");
  std::vector<uint8_t> image(data_load, 0);
  if (!BuildImage(elf, data_load, &image)) return false;
  uint32_t memory_bytes = data_load + memory_end;
  if (memory_bytes < image.size()) return Fail("stored data lies past __memory_end");
  uint32_t extra = (memory_bytes - static_cast<uint32_t>(image.size()) + 15) / 16;
  if (extra > 0xFFFF || image.size() > 0x7FFFF) return Fail("program too large");
  std::vector<uint8_t> exe = Header(static_cast<uint32_t>(image.size()), extra, data_load / 16, stack_top);
  exe.insert(exe.end(), image.begin(), image.end());
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(exe.data()), static_cast<std::streamsize>(exe.size()));
  if (!out.flush()) return Fail(std::string("cannot write ") + output);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mz_exe INPUT.elf OUTPUT.EXE\n");
    return 2;
  }
  return Convert(argv[1], argv[2]) ? 0 : 1;
}
