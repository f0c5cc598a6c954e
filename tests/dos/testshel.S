// TESTSHEL.COM, the command interpreter of the DOS tests. It plays the
// resident part of a real interpreter for one program run:
//
//  - it owns an environment block (from ENV.BIN: a word with the block's
//    size in bytes, then its first bytes) and points vector 2Eh at itself;
//  - it feeds keys (KEYS.BIN: key codes as words) into the BIOS keyboard
//    buffer from an INT 28h hook, one whenever the buffer is empty; the word
//    FFFFh there takes a snapshot of the screen instead (appended to
//    SNAPS.BIN), and FFFEh with three more words (x and y in pixels,
//    buttons) sets the state of a mouse driver of its own, which it puts
//    on INT 33h for cases that have such words; once the keys are used up and the program keeps waiting,
//    it feeds Esc and notes that the run got stuck;
//  - it sets the clock to 5 December 2026, 12:00:00 and runs the program
//    with INT 21h 4B00h (CMD.BIN: 80 bytes of the
//    program's path, zero-terminated, then 128 bytes of command tail),
//    standard output going to STDOUT.TXT;
//  - it writes the screen (SCREEN.BIN), its environment block (ENVOUT.BIN),
//    the exit code with the termination type and the stuck flag (EXIT.BIN),
//    the times and free memory of EXEC and the first idle call, and the
//    least free memory at any wait for a key (TIME.BIN).
//
// A snapshot is the 4000 bytes of B800:0000, then the cursor's column and
// row (0-based), its start and end scan lines and the keyboard status byte
// (0040:0017), from the BIOS data area.
//
// "TESTSHEL /R" only installs the key feeder and stays resident, for runs
// under another command interpreter.
//
// All files are in the current directory.

        .code16
        .text
        .globl  _start
_start:
        jmp     main

old28:          .long   0
old2e:          .long   0
key_count:      .word   0
key_index:      .word   0
idle_dry:       .word   0
stuck:          .byte   0
busy:           .byte   0
env_size:       .word   0
env_segment:    .word   0
saved_stdout:   .word   0
saved_sp:       .word   0
exit_code:      .word   0
cursor:         .byte   0, 0, 0, 0, 0
// TIME.BIN: the clock at EXEC and at the first idle call (BIOS ticks, then
// the timer's input clocks within the tick), the largest free memory block
// (paragraphs) at both times, and the least of it whenever the program
// waited with the keyboard empty.
times:          .long   0
                .word   0
                .long   0
                .word   0
free_at_exec:   .word   0
free_at_idle:   .word   0
free_lowest:    .word   0xFFFF
idle_seen:      .byte   0
// The scripted mouse: its state as INT 33h function 3 reports it.
mouse_x:        .word   0
mouse_y:        .word   0
mouse_buttons:  .word   0
old33:          .long   0
scripted_mouse: .byte   0

exec_block:     .word   0               // environment: a copy of ours
                .word   tail, 0         // command tail (segment set at run)
                .word   fcb, 0
                .word   fcb, 0
fcb:            .fill   16, 1, 0

name_cmd:       .asciz  "CMD.BIN"
name_env:       .asciz  "ENV.BIN"
name_keys:      .asciz  "KEYS.BIN"
name_snaps:     .asciz  "SNAPS.BIN"
name_screen:    .asciz  "SCREEN.BIN"
name_envout:    .asciz  "ENVOUT.BIN"
name_exit:      .asciz  "EXIT.BIN"
name_stdout:    .asciz  "STDOUT.TXT"
name_time:      .asciz  "TIME.BIN"
missing:        .ascii  "TESTSHEL: CMD.BIN, ENV.BIN or KEYS.BIN missing\r\n$"

program:        .fill   80, 1, 0
tail:           .fill   128, 1, 0

        .equ    KEYS_MAX, 1024
        .equ    DRY_LIMIT, 3000

// The interpreter's own INT 2Eh: nothing to run.
int2e:
        iret

// INT 33h of the scripted mouse: reset (a driver with three buttons),
// state, and moving the pointer; everything else is taken and ignored.
int33:
        cmpw    $0, %ax
        jne     1f
        movw    $0xFFFF, %ax
        movw    $3, %bx
        iret
1:      cmpw    $3, %ax
        jne     2f
        movw    %cs:mouse_buttons, %bx
        movw    %cs:mouse_x, %cx
        movw    %cs:mouse_y, %dx
        iret
2:      cmpw    $4, %ax
        jne     3f
        movw    %cx, %cs:mouse_x
        movw    %dx, %cs:mouse_y
3:      iret

// INT 28h, which the program calls while it waits for a key.
int28:
        pushf
        lcall   *%cs:old28
        cmpb    $0, %cs:busy
        jne     9f
        movb    $1, %cs:busy
        pushal
        push    %ds
        push    %es
        movw    %cs, %ax
        movw    %ax, %ds
        cmpb    $0, idle_seen
        jne     0f
        movb    $1, idle_seen           // the program's first wait: its picture is up
        movw    $times + 6, %di
        call    stamp_time
        call    largest_free
        movw    %bx, free_at_idle
0:      movw    $0x40, %ax
        movw    %ax, %es
        movw    %es:0x1A, %ax           // the BIOS buffer's head and tail
        cmpw    %es:0x1C, %ax
        jne     8f
        call    largest_free            // the memory in use while it waits
        cmpw    free_lowest, %bx
        jae     1f
        movw    %bx, free_lowest
1:      movw    key_index, %si
        cmpw    key_count, %si
        jae     5f
        incw    key_index
        shlw    $1, %si
        movw    keys(%si), %cx
        cmpw    $0xFFFF, %cx
        jne     2f
        call    append_snapshot
        jmp     1b
2:      cmpw    $0xFFFE, %cx
        jne     3f
        movw    keys + 2(%si), %ax      // a mouse state, one per wait
        movw    %ax, mouse_x
        movw    keys + 4(%si), %ax
        movw    %ax, mouse_y
        movw    keys + 6(%si), %ax
        movw    %ax, mouse_buttons
        addw    $3, key_index
        jmp     8f
3:      movb    $0x05, %ah              // store the key in the buffer
        int     $0x16
        jmp     8f
5:      incw    idle_dry                // no keys left, and still waiting
        cmpw    $DRY_LIMIT, idle_dry
        jb      8f
        movb    $1, stuck
        movw    $0x011B, %cx
        movb    $0x05, %ah
        int     $0x16
8:      pop     %es
        pop     %ds
        popal
        movb    $0, %cs:busy
9:      iret

// Copies the screen and cursor into cursor/B800 and writes them to the
// handle in BX. DS = CS.
write_screen:
        push    %bx
        movw    $0x40, %ax
        movw    %ax, %es
        movw    %es:0x50, %ax           // column, row of page 0
        movw    %ax, cursor
        movb    %es:0x61, %al           // start line
        movb    %es:0x60, %ah           // end line
        movw    %ax, cursor + 2
        movb    %es:0x17, %al           // the keyboard status byte
        movb    %al, cursor + 4
        movw    $2, %ax                 // the mouse pointer out of the picture
        int     $0x33
        pop     %bx
        push    %bx
        push    %ds
        movw    $0xB800, %ax
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    $4000, %cx
        movb    $0x40, %ah
        int     $0x21
        pop     %ds
        movw    $1, %ax
        int     $0x33
        pop     %bx
        movw    $cursor, %dx
        movw    $5, %cx
        movb    $0x40, %ah
        int     $0x21
        ret

// The time to DS:DI: the BIOS tick count, then where timer 0 is within the
// tick in its input clocks (0 to 65535). The BIOS runs the timer in mode 3,
// which counts down by two twice a period: the half comes from the timer's
// output (the read-back status, bit 7, high in the first half). A tick
// whose interrupt is still pending while the timer is in the first half of
// the next period is counted here.
stamp_time:
        push    %es
        push    %bx
        movw    $0x40, %ax
        movw    %ax, %es
        pushf
        cli
        movb    $0xC2, %al              // read-back of timer 0: status, count
        outb    %al, $0x43
        inb     $0x40, %al
        movb    %al, %bl
        inb     $0x40, %al
        movb    %al, %ah
        inb     $0x40, %al
        xchgb   %al, %ah
        negw    %ax                     // clocks into the half, times two
        shrw    $1, %ax
        testb   $0x80, %bl
        jnz     1f
        orw     $0x8000, %ax            // the second half
1:      movw    %ax, 4(%di)
        movb    $0x0A, %al              // the interrupt controller's requests
        outb    %al, $0x20
        inb     $0x20, %al
        movw    %es:0x6C, %cx
        movw    %es:0x6E, %dx
        testb   $1, %al
        jz      2f
        testb   $0x80, %bl
        jz      2f
        addw    $1, %cx
        adcw    $0, %dx
2:      movw    %cx, (%di)
        movw    %dx, 2(%di)
        popf
        pop     %bx
        pop     %es
        ret

// BX = the largest free block in paragraphs.
largest_free:
        movw    $0xFFFF, %bx
        movb    $0x48, %ah
        int     $0x21
        ret

append_snapshot:
        movw    $0x3D01, %ax            // open for writing
        movw    $name_snaps, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movw    $0x4202, %ax            // to its end
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        call    write_screen
        movb    $0x3E, %ah
        int     $0x21
1:      ret

// Reads the file named at DX into DS:DI, at most CX bytes. AX = bytes read,
// carry set when the file cannot be read.
read_file:
        push    %cx
        movw    $0x3D00, %ax
        int     $0x21
        pop     %cx
        jc      1f
        movw    %ax, %bx
        movw    %di, %dx
        movb    $0x3F, %ah
        int     $0x21
        pushf
        push    %ax
        movb    $0x3E, %ah
        int     $0x21
        pop     %ax
        popf
1:      ret

// Creates the file named at DX and writes CX bytes from ES:SI (DS = CS).
write_file:
        push    %cx
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        pop     %cx
        jc      1f
        movw    %ax, %bx
        push    %ds
        push    %es
        pop     %ds
        movw    %si, %dx
        movb    $0x40, %ah
        int     $0x21
        pop     %ds
        movb    $0x3E, %ah
        int     $0x21
1:      ret

hook_idle:
        movw    $0x3528, %ax
        int     $0x21
        movw    %bx, old28
        movw    %es, old28 + 2
        movw    $0x2528, %ax
        movw    $int28, %dx
        int     $0x21
        ret

load_keys:
        movw    $name_keys, %dx
        movw    $keys, %di
        movw    $KEYS_MAX * 2, %cx
        call    read_file
        jc      1f
        shrw    $1, %ax
        movw    %ax, key_count
        movw    %ax, %cx                // scripted mouse states among them?
        xorw    %si, %si
2:      jcxz    1f
        cmpw    $0xFFFE, keys(%si)
        jne     3f
        movb    $1, scripted_mouse
3:      addw    $2, %si
        decw    %cx
        jmp     2b
1:      ret

main:
        movw    $stack_top, %sp
        cld
        movw    $0x81, %si              // "/R": the resident feeder
1:      lodsb
        cmpb    $' ', %al
        je      1b
        cmpb    $'/', %al
        jne     run_case
        call    load_keys
        call    hook_idle
        movw    $(image_end - _start + 0x100 + 15) / 16, %dx
        movw    $0x3100, %ax
        int     $0x21

run_case:
        movw    $(image_end - _start + 0x100 + 15) / 16, %bx
        movb    $0x4A, %ah              // keep only this program's memory
        int     $0x21

        movw    $name_cmd, %dx
        movw    $program, %di
        movw    $208, %cx
        call    read_file
        jc      no_case
        movw    $name_env, %dx
        movw    $keys, %di              // the keys' room as a loading place
        movw    $KEYS_MAX * 2, %cx
        call    read_file
        jc      no_case
        movw    %ax, %bp                // bytes read, the size word included
        movw    keys, %bx
        movw    %bx, env_size
        addw    $15, %bx
        shrw    $4, %bx
        movb    $0x48, %ah              // the environment block, ours
        int     $0x21
        jc      no_case
        movw    %ax, env_segment
        movw    %ax, %es
        xorw    %di, %di
        movw    env_size, %cx
        xorb    %al, %al
        rep stosb
        xorw    %di, %di
        movw    $keys + 2, %si
        movw    %bp, %cx
        subw    $2, %cx
        jbe     2f
        cmpw    env_size, %cx
        jbe     3f
        movw    env_size, %cx
3:      rep movsb
2:      movw    %cs, %ax
        movw    %ax, %es
        movw    env_segment, %ax
        movw    %ax, %es:0x2C
        call    load_keys
        jc      no_case

        movw    $name_snaps, %dx        // an empty SNAPS.BIN
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      no_case
        movw    %ax, %bx
        movb    $0x3E, %ah
        int     $0x21

        movw    $0x352E, %ax            // vector 2Eh: this interpreter
        int     $0x21
        movw    %bx, old2e
        movw    %es, old2e + 2
        movw    $0x252E, %ax
        movw    $int2e, %dx
        int     $0x21
        call    hook_idle
        cmpb    $0, scripted_mouse
        je      1f
        movw    $0x3533, %ax
        int     $0x21
        movw    %bx, old33
        movw    %es, old33 + 2
        movw    $0x2533, %ax
        movw    $int33, %dx
        int     $0x21
1:
        movw    $2026, %cx              // the clock of the POSIX tests' runs:
        movw    $0x0C05, %dx            // 5 December 2026, 12:00:00
        movb    $0x2B, %ah
        int     $0x21
        movw    $0x0C00, %cx
        xorw    %dx, %dx
        movb    $0x2D, %ah
        int     $0x21

        movw    $0x0003, %ax            // a clear colour text screen
        int     $0x10

        movw    $name_stdout, %dx       // standard output into STDOUT.TXT
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      no_case
        push    %ax
        movb    $0x45, %ah
        movw    $1, %bx
        int     $0x21
        movw    %ax, saved_stdout
        pop     %bx
        push    %bx
        movw    $1, %cx
        movb    $0x46, %ah
        int     $0x21
        pop     %bx
        movb    $0x3E, %ah
        int     $0x21

        movw    %cs, %ax
        movw    %ax, exec_block + 4
        movw    %ax, exec_block + 8
        movw    %ax, exec_block + 12
        call    largest_free
        movw    %bx, free_at_exec
        movw    %cs, %ax
        movw    %ax, %es
        movw    $exec_block, %bx
        movw    $times, %di
        call    stamp_time
        movw    $program, %dx
        movw    %sp, saved_sp
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs, %bx
        movw    %bx, %ss
        movw    %cs:saved_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        cld
        jnc     4f
        movb    $0xFF, %ah              // EXEC itself failed: code in AL
        movw    %ax, exit_code
        jmp     5f
4:      movb    $0x4D, %ah
        int     $0x21
        movw    %ax, exit_code
5:
        movw    saved_stdout, %bx
        movw    $1, %cx
        movb    $0x46, %ah
        int     $0x21

        push    %ds
        lds     old28, %dx
        movw    $0x2528, %ax
        int     $0x21
        pop     %ds
        push    %ds
        lds     old2e, %dx
        movw    $0x252E, %ax
        int     $0x21
        pop     %ds
        cmpb    $0, scripted_mouse
        je      1f
        push    %ds
        lds     old33, %dx
        movw    $0x2533, %ax
        int     $0x21
        pop     %ds
1:

        movw    $name_screen, %dx
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      6f
        movw    %ax, %bx
        call    write_screen
        movb    $0x3E, %ah
        int     $0x21
6:
        movw    env_segment, %es
        xorw    %si, %si
        movw    env_size, %cx
        movw    $name_envout, %dx
        call    write_file
        movw    %cs, %ax
        movw    %ax, %es
        movw    exit_code, %ax          // code, type, stuck flag
        movw    %ax, keys
        movb    stuck, %al
        movb    %al, keys + 2
        movw    $keys, %si
        movw    $3, %cx
        movw    $name_exit, %dx
        call    write_file
        movw    $times, %si
        movw    $18, %cx
        movw    $name_time, %dx
        call    write_file
        movw    $0x4C00, %ax
        int     $0x21

no_case:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    $missing, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

        .balign 2
keys:   .fill   KEYS_MAX, 2, 0
        .fill   512, 1, 0
stack_top:
image_end:

        .section .note.GNU-stack, "", @progbits
