#pragma once

// The makers' web site and mail address: every page and letter the program, its windows and its browser
// add-ins send the user to names this one host.
namespace Maker {
inline constexpr char Host[] = "www.kelvane.example";
inline constexpr char Site[] = "http://www.kelvane.example"; // no trailing "/"
inline constexpr char SupportMail[] = "support@kelvane.example";
} // namespace Maker
