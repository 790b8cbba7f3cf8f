#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kovali::platform {

// The process's arguments after the program name. On Windows they come from the wide command
// line converted to UTF-8 (argv is ignored there, being in the ANSI code page); elsewhere they
// are argv's bytes unchanged.
std::vector<std::string> arguments(int argc, char** argv);

// The file-system path an argument of arguments() names (UTF-8 on Windows, bytes elsewhere).
std::filesystem::path path_from_argument(const std::string& argument);

}  // namespace kovali::platform
