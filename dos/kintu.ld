/* Linker script of KINTU.EXE, small model. The code segment starts at
   CS:0000 with the start-up code. The data segment follows it in the file at
   the next paragraph; its offsets start at 0 again: guard bytes, constants,
   data, then bss and the stack, which the file does not store. Offset 0 is
   a guard so that a null pointer reads no real data.

   The big tables (menu table, saved window cells, help page) are not
   linked: they live in DOS memory blocks (dos/far_memory.cpp).
   mz_exe writes the header from the symbols defined here. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = 16384;

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  __code_end = .;
  __data_load = ALIGN(LOADADDR(.text) + SIZEOF(.text), 16);

  .data 0 : AT(__data_load)
  {
    __null_guard = .;
    LONG(0x4B4E554C) LONG(0x4B4E554C) LONG(0x4B4E554C) LONG(0x4B4E554C)
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*) .init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) : ALIGN(16)
  {
    __bss_start = .;
    *(EXCLUDE_FILE(*overflow_main.o) .bss EXCLUDE_FILE(*overflow_main.o) .bss.*)
    *(COMMON)
    /* OVERFLOW.EXE's pad, right below the stack, where its overflow lands. */
    *(.bss .bss.*)
    . = ALIGN(4);
    __bss_end = .;
  }
  .stack (NOLOAD) : ALIGN(16)
  {
    __stack_guard = .;
    . += 16;
    . += STACK_SIZE;
    __stack_top = .;
  }
  __memory_end = ALIGN(16);

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*) }
}

ASSERT(__code_end <= 0x10000, "KINTU.EXE: the code passes 64 KB")
ASSERT(__stack_top <= 0xFFF0, "KINTU.EXE: data, bss and stack pass 64 KB")
