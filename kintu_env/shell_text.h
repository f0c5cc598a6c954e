// Text that kintu-env writes for sh and for the terminal: quoted values,
// variable names sh accepts, and bytes shown safely.
#pragma once

#include <string>

namespace kintu {

// The value in single quotes, each ' as '\'': sh takes every byte as it is
// and expands nothing in it.
std::string ShellQuote(const std::string& value);

// A name sh can export: letters, digits and underscores, not starting with a digit.
bool IsShellName(const std::string& name);

// Printable ASCII as it is, a backslash doubled, any other byte as \xHH:
// safe on any terminal.
std::string Visible(const std::string& text);

}  // namespace kintu
