// kintu-env's commands on a menu folder: build writes its shortcut file as
// "kintu build" does, without a terminal; check lists what would go wrong
// when the menu runs. Both run the menu's own scan and shortcut-file code.
#pragma once

namespace kintu {

extern const char kBuildHelp[];
extern const char kCheckHelp[];

// kintu-env build PREFIX: 0, or the DOS error number of a fatal file error
// after its message on standard error (as kintu build ends); 2 for bad
// arguments.
int BuildMenuFolder(int argc, char** argv);

// kintu-env check PREFIX: one line per finding on standard output; 0 when
// there is none, 1 when there is any, 2 for bad arguments.
int CheckMenuFolder(int argc, char** argv);

}  // namespace kintu
