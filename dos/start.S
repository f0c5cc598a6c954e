// Start-up code of KINTU.EXE, a small-model DOS program: code from CS:0000,
// data, bss and stack in one segment of their own (DS = ES = SS). The MZ
// header (tools/mz_exe.cpp) starts the program here with SS:SP already on
// that segment; DS and ES still hold the PSP.
//
// The compiler's code is 32-bit code with operand and address prefixes: it
// uses 32-bit offsets and ESP, never assumes CS = DS, but takes ES = DS for
// its string instructions and SS = DS for pointers to locals.

        .code16
        .section .text.start, "ax"
        .globl  _start
_start:
        cli
        movw    %ss, %ax                // the data segment, as the header set it
        movw    %es, %bx                // the PSP
        movw    %ax, %ds
        movw    %ax, %es
        movl    $__stack_top, %esp      // the high word of ESP must be 0
        sti
        cld

        // Clear the bss, which the file does not store: four bytes a step
        // (the linker script aligns both ends to 4).
        xorl    %eax, %eax
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        shrl    $2, %ecx
        addr32 rep stosl
        movw    %bx, dos_psp_segment

        // The canary, 16 bytes at the stack's low end; checked at every wait
        // and at the end of the program.
        movl    $0x4B494E54, %eax
        movl    %eax, __stack_guard
        movl    %eax, __stack_guard + 4
        movl    %eax, __stack_guard + 8
        movl    %eax, __stack_guard + 12

        // Constructors of static objects, in link order.
        movl    $__init_array_start, %esi
1:      cmpl    $__init_array_end, %esi
        jae     2f
        pushl   %esi
        calll   *(%esi)
        popl    %esi
        addl    $4, %esi
        jmp     1b
2:
        calll   KintuDosMain            // never returns; ends with INT 21h 4Ch
        movw    $0x4CFF, %ax
        int     $0x21

// Ctrl-Break (INT 1Bh from the BIOS) and DOS's Ctrl-C (INT 23h) do nothing:
// the BIOS still puts key code 0 into the keyboard buffer, and the program's
// break check decides what it means.
        .globl  dos_ignore_break
dos_ignore_break:
        iret

// A critical error (INT 24h) fails the DOS call, which reports it, instead
// of asking "Abort, Retry, Fail?" over the menu.
        .globl  dos_fail_critical
dos_fail_critical:
        movb    $3, %al
        iret

        .section .bss.dos_psp, "aw", @nobits
        .globl  dos_psp_segment
        .balign 2
dos_psp_segment:
        .skip   2

        .section .note.GNU-stack, "", @progbits
