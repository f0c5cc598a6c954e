/* The small memory model of a DOS program: code in one segment, and all the
   data (constants, initialised and zeroed data, the stack) in another, both
   addressed from 0. The check measures the two against their 64 KB. */
MEMORY {
  code (rx) : ORIGIN = 0, LENGTH = 16M
  data (rw) : ORIGIN = 0, LENGTH = 16M
}
SECTIONS {
  .text : { *(.text.startup .text.startup.*) *(.text .text.*) } > code
  .rodata : { *(.rodata .rodata.*) } > data
  .init_array : { *(.init_array .init_array.* .ctors .ctors.*) } > data
  .data : { *(.data .data.*) } > data
  .bss : { *(.bss .bss.*) *(COMMON) } > data
  /DISCARD/ : { *(.comment) *(.note.*) *(.eh_frame) }
}
