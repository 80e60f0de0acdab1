#pragma once

// The program's name, as its windows, its settings key and the add-ins know it, its version and its help
// file.
namespace ProgramIdentity {
inline constexpr const char* ApplicationTitle = "Kelvane";
inline constexpr const char* VersionText = "5.7.6.1233";
inline constexpr const char* HelpFileName = "kv_rus.chm";
} // namespace ProgramIdentity
