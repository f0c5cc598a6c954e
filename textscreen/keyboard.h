// The keyboard layer: PC key codes (scan code high, character low) read
// through the installed input source, with the idle hook called on every
// poll and a blocking idle call between polls.
#pragma once

#include <cstdint>

namespace kintu {

// Called while a key is awaited; handed the context it was set with.
using IdleHookFunction = void (*)(void* context);
void SetIdleHook(IdleHookFunction hook, void* context = nullptr);
IdleHookFunction GetIdleHook();

// One keyboard byte: an extended key gives 0, then its scan code.
uint8_t GetKey();
// GetKey would return at once.
bool KeyWaiting();
// One 16-bit key code. After GetKey gave the 0 of an extended key, the
// pending scan code comes as that key's code.
uint16_t GetKeyCode();

// Puts a key code into the keyboard buffer as if it had been typed (the
// BIOS's store-keystroke call); dropped when the buffer is full.
void StuffKey(uint16_t key);
// Keys and mouse events that have arrived from the input source so far
// (counted modulo 65536); keys put in with StuffKey do not count.
uint16_t InputEventCount();

// The idle call between polls: blocks until input arrives or the clock's
// next second begins, so that an idle program uses no processor time.
void IdleCall();

// On: key code 0 (Ctrl-Break, typed as Ctrl-\) ends the program with exit
// code 0. Off: it reaches the key readers as key code 0. On at start.
void SetBreakCheck(bool on);
bool BreakCheck();

// The BIOS keyboard status byte's insert bit (bit 7 at 0040:0017).
void SetInsertBit(bool on);
bool InsertBit();

}  // namespace kintu
