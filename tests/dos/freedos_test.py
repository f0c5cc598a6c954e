#!/usr/bin/env python3
"""KINTU.EXE on a real DOS: the FreeDOS kernel with FreeCOM, booted headless
in QEMU from a floppy image made with mtools. Keys go in through QMP's
send-key, the screen is read from the text page (pmemsave of B8000h) and
memory control blocks, environments and the BIOS data area from a dump of
the first 640 KB. Every wait polls for the state it waits for, under one
overall limit. One boot per FreeCOM version, both at once; the cases of a
boot run one after the other on its prompt.

    freedos_test.py KINTU.EXE OVERFLOW.EXE FREEDOS_DIR EXAMPLES_DIR
"""

import json
import os
import socket
import subprocess
import sys
import shutil
import tempfile
import threading
import time
import traceback

WAIT_LIMIT = 20.0  # seconds for any one state to come

# --- files of the test disk -------------------------------------------------

EXIT_LADDER = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 50, 99, 100, 101, 102, 103,
               104, 105, 106, 200, 203, 254, 255]


def exit_ladder():
    # Descending jumps (a redirection on an IF line would empty the file even
    # where the IF is false). It goes to a file, so that the screen and the
    # environment stay as KINTU left them.
    lines = ["IF ERRORLEVEL %d GOTO E%d" % (n, n) for n in reversed(EXIT_LADDER)]
    for n in EXIT_LADDER:
        lines += [":E%d" % n, "ECHO EXIT=%d >A:\\EL.TXT" % n, "GOTO EDONE"]
    return lines + [":EDONE"]


def batch(*lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp437")


def test_files():
    files = {}
    # R: KINTU with the arguments, its exit code, the cursor where it left it
    # (PAUSE writes there), then the exit code on a clear screen.
    files["R.BAT"] = batch("@ECHO OFF", "KINTU %1 %2", *exit_ladder(), "PAUSE", "CLS",
                           "TYPE A:\\EL.TXT", "ECHO RUN-DONE")
    # R2: KINTU in an inner shell.
    # R after a program that sets the stage, with no prompt in between.
    for name, program in (("IR", "INSERT"), ("P1R", "PAGE1"), ("L50R", "LINES50")):
        files[name + ".BAT"] = batch("@ECHO OFF", program, "CALL R")
    files["R2.BAT"] = batch("@ECHO OFF", "KINTU", *exit_ladder(), "ECHO INNER-DONE")
    files["CLR.BAT"] = batch("@ECHO OFF", "SET MC=", "SET MDIR=MAIN", "CLS", "ECHO CLEARED")
    # A menu whose ESCAPE entry leads nowhere.
    files["E01.BAT"] = batch("REM[ESCAPE] NOWHERE 01", "REM Out Leads_nowhere")
    files["E02.BAT"] = batch("REM Stay Stays_here")
    # A menu for the MENU.BAT loop: its entry only waits for a key.
    files["L01.BAT"] = batch("REM Round One_round", "PAUSE")
    # A shortcut file with a malformed count.
    files["BAD01.BAT"] = batch("REM Bad Bad_menu")
    files["BADK.CFG"] = batch(" Bad ", " Bad ", "X")
    # A menu whose shortcut file is read-only (attribute set on the image).
    files["RO01.BAT"] = batch("REM Ro Read_only")
    files["ROK.CFG"] = batch(" Read only ", " Ro ", "0")
    # Fills the environment to the last few bytes, and empties it again.
    fill, unfill = ["@ECHO OFF"], ["@ECHO OFF"]
    index = 0
    for size, count in ((60, 20), (20, 10), (8, 8), (3, 8), (1, 8)):
        for _ in range(count):
            name = "F%02d" % index
            index += 1
            fill.append("SET %s=%s" % (name, "v" * size))
            unfill.append("SET %s=" % name)
    files["FILL.BAT"] = batch(*fill, "CLS", "ECHO FILLED")
    files["UNFILL.BAT"] = batch(*unfill, "CLS", "ECHO EMPTIED")
    # Small programs: video page 1; the 50-line mode; mode 3 again.
    files["PAGE1.COM"] = bytes([0xB8, 0x01, 0x05, 0xCD, 0x10, 0xCD, 0x20])
    files["LINES50.COM"] = bytes([0xB8, 0x12, 0x11, 0xB3, 0x00, 0xCD, 0x10, 0xCD, 0x20])
    files["INSERT.COM"] = bytes([0xB8, 0x40, 0x00, 0x8E, 0xD8, 0x80, 0x0E, 0x17, 0x00, 0x80,
                                 0xCD, 0x20])  # sets the BIOS's insert bit
    files["MODE3.COM"] = bytes([0xB8, 0x03, 0x00, 0xCD, 0x10, 0xCD, 0x20])
    # EAT N: stays resident and leaves N paragraphs of its block free.
    files["EAT.COM"] = bytes([
        0xFC,              # cld
        0xBE, 0x81, 0x00,  # mov si, 81h: the command tail
        0x31, 0xDB,        # xor bx, bx
        0xAC,              # lodsb
        0x3C, 0x20,        # cmp al, ' '
        0x74, 0xFB,        # je lodsb
        0x2C, 0x30,        # sub al, '0'
        0x72, 0x0F,        # jb done
        0x3C, 0x09,        # cmp al, 9
        0x77, 0x0B,        # ja done
        0x98,              # cbw
        0x93,              # xchg ax, bx
        0xB9, 0x0A, 0x00,  # mov cx, 10
        0xF7, 0xE1,        # mul cx
        0x01, 0xC3,        # add bx, ax
        0xEB, 0xE8,        # jmp lodsb
        0xA1, 0x02, 0x00,  # done: mov ax, [2]: the block's end
        0x8C, 0xCA,        # mov dx, cs
        0x29, 0xD0,        # sub ax, dx
        0x29, 0xD8,        # sub ax, bx
        0x89, 0xC2,        # mov dx, ax
        0xB8, 0x00, 0x31,  # mov ax, 3100h: keep DX paragraphs
        0xCD, 0x21,
    ])
    return files


# --- the machine ---------------------------------------------------------------

QCODES = {" ": "spc", ".": "dot", "\\": "backslash", "/": "slash", "-": "minus",
          "=": "equal", "\n": "ret", ",": "comma", ";": "semicolon"}
SHIFTED = {":": "semicolon", "%": "5", "_": "minus", ">": "dot", "<": "comma", "\"": "apostrophe"}


class Failure(Exception):
    pass


class Machine:
    def __init__(self, name, image, work):
        self.name = name
        self.work = work
        self.socket_path = os.path.join(work, "qmp.sock")
        self.process = subprocess.Popen(
            ["qemu-system-i386", "-m", "16", "-display", "none", "-net", "none",
             "-drive", "file=%s,format=raw,if=floppy" % image, "-boot", "a",
             "-qmp", "unix:%s,server=on,wait=off" % self.socket_path],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + WAIT_LIMIT
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX)
                self.socket.connect(self.socket_path)
                break
            except OSError:
                self.socket.close()
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise Failure("QEMU did not start: %s" % self.process.stderr.read())
                time.sleep(0.02)
        self.stream = self.socket.makefile("rw")
        self.stream.readline()  # the greeting
        self.call("qmp_capabilities")

    def close(self):
        try:
            self.call("quit")
        except Exception:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def call(self, command, **arguments):
        self.stream.write(json.dumps({"execute": command, "arguments": arguments}) + "\n")
        self.stream.flush()
        while True:
            reply = json.loads(self.stream.readline())
            if "error" in reply:
                raise Failure("QMP %s: %s" % (command, reply["error"]))
            if "return" in reply:
                return reply["return"]

    def memory(self, address, size):
        path = os.path.join(self.work, "dump")
        self.call("pmemsave", val=address, size=size, filename=path)
        with open(path, "rb") as f:
            return f.read()

    def screen(self):
        """The 25 rows of the text page at B800:0000 as text."""
        cells = self.memory(0xB8000, 4000)
        return [bytes(cells[r * 160:(r + 1) * 160:2]).decode("cp437") for r in range(25)]

    def keys(self, *names):
        """Keys by QEMU's names; "ctrl-c" holds ctrl with c."""
        for name in names:
            parts = name.split("-") if len(name) > 1 and "-" in name else [name]
            self.call("send-key", keys=[{"type": "qcode", "data": p} for p in parts],
                      **{"hold-time": 20})

    def burst(self, modifier, key, count):
        """count presses of key with modifier held, all at once: they wait
        in the BIOS's buffer together."""
        def event(name, down):
            return {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": name}}}
        events = [event(modifier, True)]
        for _ in range(count):
            events += [event(key, True), event(key, False)]
        self.call("input-send-event", events=events + [event(modifier, False)])

    def type(self, text):
        for c in text:
            if c.isalpha():
                self.keys(("shift-" if c.isupper() else "") + c.lower())
            elif c.isdigit():
                self.keys(c)
            elif c in QCODES:
                self.keys(QCODES[c])
            elif c in SHIFTED:
                self.keys("shift-" + SHIFTED[c])
            else:
                raise Failure("no key for %r" % c)

    def wait(self, what, test):
        """Polls the screen until test(rows) gives a true value, which it
        returns."""
        deadline = time.monotonic() + WAIT_LIMIT
        while True:
            rows = self.screen()
            result = test(rows)
            if result:
                return result
            if time.monotonic() > deadline:
                raise Failure("waited for %s; the screen:\n%s" % (what, "\n".join(rows)))
            time.sleep(0.02)

    def wait_text(self, text):
        return self.wait(repr(text), lambda rows: any(text in r for r in rows) and rows)

    def cursor(self):
        column, row = self.memory(0x450, 2)
        return row, column

    def prompt_ready(self):
        """The cursor stands behind the prompt: FreeCOM reads a line (keys
        typed while a command runs may be lost). The row of the prompt."""
        def ready(rows):
            row, column = self.cursor()
            return row < 25 and column == 4 and rows[row].startswith("A:\\>") and (row,)
        return self.wait("the prompt", ready)[0]

    def line(self, text):
        """Types a command line once the prompt is ready, and Enter once
        FreeCOM has echoed it; returns when the command has begun."""
        row = self.prompt_ready()
        self.type(text)
        self.wait("the echo of " + text, lambda rows: rows[row][4:4 + len(text)] == text)
        self.keys("ret")
        self.wait("the start of " + text, lambda rows: self.cursor() != (row, 4 + len(text)))
    def command(self, text, marker):
        """A command line, then its batch file's end marker."""
        self.line(text)
        return self.wait_text(marker)

    def fresh_prompt(self):
        self.line("CLS")
        self.prompt_ready()


# --- what memory holds ----------------------------------------------------------

class Memory:
    def __init__(self, machine):
        self.bytes = machine.memory(0, 0xA0000)

    def byte(self, segment, offset):
        return self.bytes[segment * 16 + offset]

    def word(self, segment, offset):
        at = segment * 16 + offset
        return self.bytes[at] | self.bytes[at + 1] << 8

    def blocks(self):
        """The MCB chain: (segment of the MCB, owner, paragraphs, name). The
        first block is the lowest one from which the chain runs to its end
        near 640 KB."""
        for start in range(0x40, 0x3000):
            chain = self.walk(start)
            if chain:
                return chain
        raise Failure("no memory control block chain found")

    def walk(self, segment):
        chain = []
        while len(chain) < 1000:
            if segment * 16 + 16 > len(self.bytes):
                return None
            signature = self.byte(segment, 0)
            if signature not in (0x4D, 0x5A):
                return None
            size = self.word(segment, 3)
            name = bytes(self.bytes[segment * 16 + 8:segment * 16 + 16]).split(b"\0")[0]
            owner = self.word(segment, 1)
            if owner >= 0xA000 or segment + 1 + size > 0xA000:
                return None
            chain.append((segment, owner, size, name.decode("cp437", "replace")))
            if signature == 0x5A:
                return chain if 0x9F00 <= segment + 1 + size <= 0xA000 else None
            segment += 1 + size
        return None

    def free_paragraphs(self):
        return sum(size for _, owner, size, _ in self.blocks() if owner == 0)

    def unused_paragraphs(self):
        """Free memory and what the command interpreter holds, which it
        takes and gives back as it runs batch files."""
        blocks = self.blocks()
        shells = {seg + 1 for seg, owner, _, name in blocks if name == "COMMAND" and owner == seg + 1}
        return sum(size + 1 for _, owner, size, _ in blocks if owner == 0 or owner in shells)

    def owned_by(self, program):
        """Paragraphs of the blocks of the program named (its PSP's block
        carries the name) and its MCB headers."""
        blocks = self.blocks()
        owners = {seg + 1 for seg, owner, _, name in blocks if name == program and owner == seg + 1}
        if len(owners) != 1:
            raise Failure("%s runs %d times" % (program, len(owners)))
        return sum(size + 1 for _, owner, size, _ in blocks if owner in owners)

    def primary_environment(self):
        """The variables of the primary interpreter's environment, by the
        rule KINTU uses, as a dict, and the bytes still free in its block."""
        for _, owner, _, _ in self.blocks():
            if 8 < owner < 0x9FF0 and self.word(owner, 0x16) == owner:
                env = self.word(owner, 0x2C)
                if env and self.word(env - 1, 1) == owner:
                    return self.environment(env)
        raise Failure("no primary interpreter")

    def environment(self, segment):
        size = self.word(segment - 1, 3) * 16
        data = bytes(self.bytes[segment * 16:segment * 16 + size])
        end = data.index(b"\0\0")
        variables = {}
        for entry in data[:end].split(b"\0"):
            name, _, value = entry.decode("cp437").partition("=")
            variables[name] = value
        return variables, size - end - 2

    def cursor(self):
        """Row and column (1-based) of page 0's cursor and whether it shows."""
        column, row = self.byte(0x40, 0x50), self.byte(0x40, 0x51)
        return row + 1, column + 1, (self.byte(0x40, 0x61) & 0x20) == 0


# --- cases -------------------------------------------------------------------------

TITLE = "KINTU Example Menu"


def menu_shown(rows):
    screen = "".join(rows)
    return (TITLE in rows[2] and "F1-Help" in rows[24] and "any key" not in screen and
            "HELP :" not in screen and "Program Memory" not in screen)


def exit_code(rows):
    for r in rows:
        if r.startswith("EXIT="):
            return int(r[5:].split()[0])
    raise Failure("no exit code on the screen:\n" + "\n".join(rows))


def expect(condition, message):
    if not condition:
        raise Failure(message)


def after_run(m):
    """From PAUSE after KINTU: the cursor and the screen as KINTU left them,
    then the exit code."""
    rows = m.wait_text("any key")
    memory = Memory(m)
    m.keys("spc")
    end = m.wait_text("RUN-DONE")
    return rows, memory, exit_code(end)


def case_first_menu_and_esc(m, v):
    m.command("CLR", "CLEARED")
    m.prompt_ready()
    before = Memory(m)
    m.line("R")
    rows = m.wait("the first menu", lambda r: menu_shown(r) and r)
    expect("Welcome" in rows[10] and "Start here" in rows[24], "first menu:\n" + "\n".join(rows))
    v["kintu_paragraphs"] = Memory(m).owned_by("KINTU")
    m.keys("esc")
    rows, memory, code = after_run(m)
    expect(code == 0, "Esc gave exit code %d" % code)
    # The prompt goes to the bottom line, under an intact title bar.
    expect(rows[24].startswith("Press any key"), "PAUSE wrote on row %s" %
           [i + 1 for i, r in enumerate(rows) if "any key" in r])
    expect(TITLE in rows[2], "title bar overwritten:\n" + "\n".join(rows[:6]))
    row, column, shown = memory.cursor()
    expect(shown, "the cursor is hidden after Esc")
    after = memory.primary_environment()[0]
    expect(after == before.primary_environment()[0], "Esc changed the environment: %s" % after)


def case_choice_seen_by_set_and_errorlevel(m, v):
    m.command("CLR", "CLEARED")
    m.line("R")
    m.wait("the menu", menu_shown)
    m.keys("down", "down", "ret")  # Date and time, entry 3
    rows, memory, code = after_run(m)
    expect(code == 3, "exit code %d" % code)
    expect(rows[5].startswith("Press any key"), "after a choice DOS writes on row 6:\n" +
           "\n".join(rows[:8]))
    m.command("SET", "MC=")
    rows = m.wait_text("MC=03")
    expect(any(r.startswith("MDIR=MAIN") for r in rows), "MDIR lost")


def case_number_mode(m, v):
    m.command("CLR", "CLEARED")
    m.line("R 7")
    _, _, code = after_run(m)
    expect(code == 7, "KINTU 7 ended with %d" % code)
    expect("MC" not in Memory(m).primary_environment()[0], "number mode set MC")


def case_menu_bat_loop_gives_memory_back(m, v):
    m.command("CLR", "CLEARED")
    m.prompt_ready()
    free_before = Memory(m).unused_paragraphs()
    m.line("SET MDIR=L")
    m.line("MENU")
    for _ in range(4):
        m.wait("the loop's menu", lambda r: "One_round" in r[24] and "any key" not in "".join(r))
        m.keys("ret")
        m.wait_text("any key")  # the entry's PAUSE
        m.keys("spc")
    m.wait("the loop's menu", lambda r: "One_round" in r[24] and "any key" not in "".join(r))
    m.keys("esc")
    m.fresh_prompt()
    m.prompt_ready()
    free_after = Memory(m).unused_paragraphs()
    expect(free_after == free_before, "free memory %d paragraphs before four rounds, %d after"
           % (free_before, free_after))


def case_command_c(m, v):
    m.command("CLR", "CLEARED")
    m.line("COMMAND /C R2")
    m.wait("the menu", menu_shown)
    m.keys("down", "down", "ret")
    rows = m.wait_text("INNER-DONE")
    m.fresh_prompt()
    m.prompt_ready()
    env = Memory(m).primary_environment()[0]
    expect(env.get("MC") == "03", "MC in the primary interpreter: %r" % env.get("MC"))


def case_second_command(m, v):
    m.command("CLR", "CLEARED")
    m.command("COMMAND", "FreeCom")
    m.fresh_prompt()
    m.line("R2")
    m.wait("the menu", menu_shown)
    m.keys("down", "down", "ret")
    m.wait_text("INNER-DONE")
    m.line("EXIT")
    m.fresh_prompt()
    m.prompt_ready()
    env = Memory(m).primary_environment()[0]
    expect(env.get("MC") == "03", "MC in the primary interpreter: %r" % env.get("MC"))


def case_full_environment(m, v):
    m.command("CLR", "CLEARED")
    m.command("FILL", "FILLED")
    m.prompt_ready()
    before, free = Memory(m).primary_environment()
    expect(free < 6, "the environment still has %d bytes free" % free)
    m.line("R")
    m.wait("the menu", menu_shown)
    m.keys("down", "down", "ret")
    m.wait_text("Insufficient environment space")
    m.keys("spc")
    rows, memory, code = after_run(m)
    expect(code == 3, "exit code %d" % code)
    after = memory.primary_environment()[0]
    expect(after == before, "the full environment changed: %s" %
           sorted(set(after.items()) ^ set(before.items())))
    m.command("UNFILL", "EMPTIED")


def case_help_page_given_back(m, v):
    m.command("CLR", "CLEARED")
    m.line("R")
    m.wait("the menu", menu_shown)
    shown = Memory(m).owned_by("KINTU")
    m.keys("f1")
    m.wait_text("HELP :")
    with_help = Memory(m).owned_by("KINTU")
    m.keys("esc")
    m.wait("the menu again", menu_shown)
    closed = Memory(m).owned_by("KINTU")
    expect(closed == shown, "KINTU holds %d paragraphs after the help, %d before" % (closed, shown))
    # At most 128 KB of conventional memory, the menu shown and with the help page.
    expect(with_help * 16 <= 128 * 1024, "KINTU holds %d bytes with the menu, %d with the help page: "
           "more than 128 KB" % (shown * 16, with_help * 16))
    m.keys("esc")
    after_run(m)


def case_break_on(m, v):
    m.command("CLR", "CLEARED")
    m.line("BREAK ON")
    m.line("R")
    m.wait("the menu", menu_shown)
    # Ctrl-C (PgDn in the list) several at once, so that DOS finds one
    # waiting when the program calls it, and Ctrl-Break.
    m.burst("ctrl", "c", 3)  # fourteen bytes: QEMU's keyboard queue holds sixteen
    m.keys("ctrl-pause", "f2")
    # F2's window: every key before it was taken.
    rows = m.wait("the information window or ^C",
                  lambda r: ("Program Memory" in "".join(r) or "^C" in "".join(r)) and r)
    expect("^C" not in "".join(rows), "DOS wrote ^C:\n" + "\n".join(rows))
    m.keys("esc")
    m.wait("the menu", menu_shown)
    m.keys("esc")
    after_run(m)
    m.command("BREAK", "BREAK is")
    rows = m.wait_text("BREAK is")
    expect(any("BREAK is on" in r for r in rows), "BREAK was not given back")
    m.line("BREAK OFF")


def case_insert_bit(m, v):
    m.command("CLR", "CLEARED")
    m.line("IR")
    m.wait("the menu", menu_shown)
    m.keys("f2")  # a few waits later
    m.wait_text("Program Memory")
    state = Memory(m).byte(0x40, 0x17)
    m.keys("esc", "esc")
    after_run(m)
    expect(state & 0x80, "the menu cleared the insert bit")


def case_escape_leading_nowhere(m, v):
    m.command("CLR", "CLEARED")
    m.line("SET MDIR=E")
    m.line("R")
    m.wait("the menu", lambda r: "Stays_here" in r[24] or "Leads_nowhere" in r[24])
    m.keys("esc")
    m.wait_text("No Menu")
    m.keys("spc")
    m.wait("the menu again", lambda r: "No Menu" not in "".join(r) and "F1-Help" in r[24])
    m.keys("esc")
    rows = m.wait("the end or the message",
                  lambda r: ("any key" in "".join(r) or "No Menu" in "".join(r)) and r)
    if "No Menu" in "".join(rows):
        m.keys("spc")
        m.wait("the menu", lambda r: "No Menu" not in "".join(r))
        m.keys("esc")  # kills nothing: the loop is the fault
        raise Failure("Esc after the ESCAPE entry that led nowhere showed No Menu again")
    m.keys("spc")
    code = exit_code(m.wait_text("RUN-DONE"))
    expect(code == 0, "exit code %d" % code)


def case_fatal_errors_end_at_the_bottom(m, v):
    for mdir, args, message in (("BAD", "", "Runtime error 106 at BADK.CFG line 3."),
                                ("RO", "build", "Runtime error 005 at ROK.CFG.")):
        m.command("CLR", "CLEARED")
        m.line("SET MDIR=%s" % mdir)
        m.line("R %s" % args)
        rows, memory, code = after_run(m)
        expect(code == int(message.split()[2]), "%s: exit code %d" % (mdir, code))
        expect(rows[23].rstrip() == message and rows[24].startswith("Press any key"),
               "%s: the message not on the bottom lines:\n%s" % (mdir, "\n".join(rows)))
        expect(memory.cursor()[2], "%s: the cursor is hidden" % mdir)


def case_video_modes(m, v):
    for program, runner, check in (("PAGE1", "P1R", lambda mem: mem.byte(0x40, 0x62) == 0),
                                   ("LINES50", "L50R", lambda mem: mem.byte(0x40, 0x84) == 24)):
        m.command("CLR", "CLEARED")
        m.line(runner)
        m.wait("the menu on page 0", menu_shown)
        memory = Memory(m)
        m.keys("esc")
        after_run(m)
        m.line("MODE3")
        expect(check(memory) and memory.byte(0x40, 0x49) == 3,
               "%s: mode %d, page %d, %d rows while the menu shows" % (
                   program, memory.byte(0x40, 0x49), memory.byte(0x40, 0x62),
                   memory.byte(0x40, 0x84) + 1))


def case_stack_overflow_gives_everything_back(m, v):
    m.command("CLR", "CLEARED")
    m.line("BREAK ON")
    m.prompt_ready()
    before = Memory(m)
    m.command("OVERFLOW", "stack overflow")
    m.fresh_prompt()
    m.prompt_ready()
    after = Memory(m)
    m.command("BREAK", "BREAK is")
    rows = m.wait_text("BREAK is")
    m.line("BREAK OFF")
    m.command("DIR T", "free")
    listing = "\n".join(m.screen())
    vector = lambda mem: mem.bytes[0x1B * 4:0x1B * 4 + 4]
    expect(vector(after) == vector(before), "INT 1Bh left at %s" % vector(after).hex())
    expect(any("BREAK is on" in r for r in rows), "BREAK was not given back")
    expect(".CFG" not in listing and "0 file" in listing.replace("(s)", ""),
           "a file was left in T:\n" + listing)


def case_little_memory(m, v):
    """Last: the memory the resident programs take stays taken."""
    m.command("CLR", "CLEARED")
    # Room for the menu and 4 KB, not for the 14 KB help page.
    need = v["kintu_paragraphs"]
    m.line("EAT %d" % (need + 256))
    m.fresh_prompt()
    m.line("R")
    m.wait("the menu", menu_shown)
    m.keys("f1")
    rows = m.wait("the help or its end",
                  lambda r: ("HELP :" in "".join(r) or "any key" in "".join(r)) and r)
    if "any key" in "".join(rows):
        m.keys("spc")
        raise Failure("F1 with little memory ended KINTU:\n" + "\n".join(rows))
    # The list: every help line written into the window, the last in view.
    rows = m.wait("the listed help or an error",
                  lambda r: ("Code page 437" in "".join(r) or "Runtime error" in "".join(r)) and r)
    expect(not any("Runtime error" in r for r in rows), "F1 with little memory:\n" + "\n".join(rows))
    expect(not any("Welcome to the KINTU" in r for r in rows), "the help was not listed")
    m.keys("spc")  # the list's any key
    m.wait("the menu", menu_shown)
    m.keys("esc")
    _, _, code = after_run(m)
    expect(code == 0, "exit code %d" % code)
    # Too little for the tables: a message and a non-zero end.
    m.line("EAT %d" % (v["image_paragraphs"] + 512))
    m.fresh_prompt()
    m.line("R")
    rows, _, code = after_run(m)
    expect(code == 203 and any("Runtime error 203" in r for r in rows),
           "too little memory for the tables: exit code %d:\n%s" % (code, "\n".join(rows)))


CASES_086 = [case_first_menu_and_esc, case_choice_seen_by_set_and_errorlevel, case_number_mode,
             case_menu_bat_loop_gives_memory_back, case_command_c, case_second_command,
             case_full_environment, case_help_page_given_back, case_break_on, case_insert_bit,
             case_escape_leading_nowhere, case_fatal_errors_end_at_the_bottom, case_video_modes,
             case_stack_overflow_gives_everything_back, case_little_memory]
CASES_082 = [case_first_menu_and_esc, case_choice_seen_by_set_and_errorlevel,
             case_menu_bat_loop_gives_memory_back, case_command_c, case_second_command,
             case_full_environment]


# --- boots -------------------------------------------------------------------------

def make_image(path, freedos, shell, kintu, overflow, examples):
    def run(*command):
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    run("mformat", "-C", "-i", path, "-f", "1440", "-B", os.path.join(freedos, "BOOTSECT.BIN"), "::")
    staging = path + ".files"
    os.makedirs(staging, exist_ok=True)
    files = test_files()
    files["CONFIG.SYS"] = batch("SHELL=A:\\COMMAND.COM A:\\ /E:1024 /P")
    files["AUTOEXEC.BAT"] = batch("@ECHO OFF", "PROMPT $P$G", "ECHO BOOT-READY")
    for name, data in files.items():
        with open(os.path.join(staging, name), "wb") as f:
            f.write(data)
    sources = [os.path.join(freedos, "KERNEL.SYS"), shell, os.path.join(freedos, "MEM.EXE"),
               kintu, overflow]
    sources += [os.path.join(examples, n) for n in sorted(os.listdir(examples))]
    sources += [os.path.join(staging, n) for n in sorted(files)]
    run("mcopy", "-i", path, *sources, "::")
    run("mmd", "-i", path, "::T")
    run("mattrib", "-i", path, "+r", "::ROK.CFG")


def recover(m):
    """After a failed case: KINTU and PAUSE ended, the line typed so far
    erased, mode 3 again (a case may leave the prompt on another page)."""
    for _ in range(3):
        m.keys("esc", "spc")

    def at_prompt(rows):
        row, column = m.cursor()
        return row < 25 and rows[row].startswith("A:\\>")
    try:
        m.wait("a prompt", at_prompt)
        m.keys("esc")
        m.line("MODE3")
    except Failure:
        m.keys("esc")
        m.type("MODE3\n")
    m.fresh_prompt()


def boot(name, shell, cases, arguments, results):
    kintu, overflow, freedos, examples = arguments
    with open(kintu, "rb") as f:
        header = f.read(32)
    # What DOS needs to load KINTU.EXE: its image and the least extra memory
    # of the MZ header, with its PSP and environment.
    pages, last, header_paragraphs, least = (int.from_bytes(header[i:i + 2], "little")
                                             for i in (4, 2, 8, 10))
    image = (pages * 512 - (512 - last if last else 0)) // 16 - header_paragraphs
    image_paragraphs = image + least + 16 + 64
    work = tempfile.mkdtemp(prefix="kintu-freedos-")
    image = os.path.join(work, "A.IMG")
    machine = None
    try:
        make_image(image, freedos, shell, kintu, overflow, examples)
        machine = Machine(name, image, work)
        machine.wait_text("BOOT-READY")
        values = {"image_paragraphs": image_paragraphs}
        for case in cases:
            label = "%s %s" % (name, case.__name__[5:])
            try:
                case(machine, values)
                results.append((label, None))
            except Exception as error:  # the next case starts from a fresh prompt
                detail = str(error) if isinstance(error, Failure) else traceback.format_exc()
                results.append((label, detail))
                try:
                    recover(machine)
                except Exception:
                    results.append(("%s: no prompt after the failure; cases left out" % name, "lost"))
                    return
    except Exception:
        results.append(("%s boot" % name, traceback.format_exc()))
    finally:
        if machine is not None:
            machine.close()
        # KINTU_FREEDOS_KEEP=1 keeps the disk image and the screen dump for a look.
        if not os.environ.get("KINTU_FREEDOS_KEEP"):
            shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    arguments = [os.path.abspath(a) for a in sys.argv[1:]]
    freedos = arguments[2]
    boots = [("FreeCOM 0.86", os.path.join(freedos, "COMMAND.COM"), CASES_086),
             ("FreeCOM 0.82pl3", os.path.join(freedos, "freecom-0.82", "COMMAND.COM"), CASES_082)]
    # KINTU_FREEDOS_CASES=name,name runs only those cases.
    chosen = os.environ.get("KINTU_FREEDOS_CASES")
    if chosen:
        names = chosen.split(",")
        boots = [(n, s, [c for c in cases if c.__name__[5:] in names]) for n, s, cases in boots]
    results = {name: [] for name, _, _ in boots}
    threads = [threading.Thread(target=boot, args=(name, shell, cases, arguments, results[name]))
               for name, shell, cases in boots]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    failed = 0
    for name, _, _ in boots:
        for label, detail in results[name]:
            print("%s %s" % ("FAIL" if detail else "ok  ", label))
            if detail:
                failed += 1
                print("     " + detail.replace("\n", "\n     "))
    print("%d cases, %d failed, %.1f s" % (sum(len(r) for r in results.values()), failed,
                                           time.monotonic() - start))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
