/*
 * Rebuilds a menu's shortcut file from its batch files without a terminal. The argument becomes a
 * menu prefix, then one table passes through a fixed order of steps: read the old shortcut file,
 * scan, sort, write. Fatal file errors leave through the installed hooks, so the return value
 * tells only bad arguments from success.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/short_string.h"
#include "kintu_env/menu_folder.h"
#include "kintu_env/menu_folder_prefix.h"
#include "menu_model/menu_table.h"
#include "menu_model/shortcut_file.h"
#include "services/program_end.h"

namespace kintu {

const char kBuildHelp[] =
    "usage: kintu-env build PREFIX\n"
    "\n"
    "Writes the shortcut file PREFIXK.CFG of the menu PREFIX from its batch files,\n"
    "byte for byte as 'kintu build' writes it, but without a terminal and without\n"
    "showing the menu: for scripts, packaging and CI. PREFIX is taken as kintu takes\n"
    "MDIR: everything from the first '.' of its last part is dropped\n"
    "(examples/MAIN.BAT gives examples/MAIN; a '.' in a folder's name stays). The\n"
    "title and header lines of an existing shortcut file are kept; the file is\n"
    "replaced only once the new one is complete. Example:\n"
    "\n"
    "  kintu-env build examples/MAIN      # writes examples/MAINK.CFG\n"
    "\n"
    "Exit codes: 0 written; 2 bad arguments; else the menu's own fatal error, after\n"
    "its message on standard error: 3 the folder does not exist, 5 the file may not\n"
    "be written, 101 the disk is full, 106 a malformed number in the old shortcut\n"
    "file (delete it and build again).\n";

int BuildMenuFolder(int argc, char** argv) {
  LocaleText locale;
  ShortString prefix;
  if (int status = MenuFolderPrefix(argc, argv, "build", &locale, &prefix)) return status;
  // Installed before the first file access, so that a fatal error in the steps below prints its
  // message and exits with its number.
  InstallProgramEndHooks(FatalErrorsToStandardError());
  MenuTable table;
  // Read before the scan because the old file's title and header lines are kept in the new one.
  ReadShortcutFile(table, prefix);
  ScanMenu(table, prefix);
  SortMenu(table);
  // An empty menu is only a warning: the file is still written and the result is 0.
  if (table.Count == 0) {
    std::fprintf(stderr, "kintu-env: no menu batch files at '%s'; the shortcut file lists no entries\n",
                 PrefixText(prefix).c_str());
  }
  WriteShortcutFile(table, prefix);
  return 0;
}

}  // namespace kintu
