// The run-time library's locale and the ANSI code page behind it: what the XML model needs for
// case-insensitive comparisons and for the two-byte characters of Shift-JIS package files.
#pragma once

#include <optional>

namespace nv::platform {

// Sets the run-time library's locale to the user's default. Windows: every category
// (setlocale(LC_ALL, "")), as the program always has. POSIX: the character-type category
// only (setlocale(LC_CTYPE, "")): it is the only one these helpers read, and changing the
// numeric or collation categories of a whole process behind its back helps nobody.
void UseUserDefaultLocale();

// One UTF-16 unit upper-cased the way the run-time library does it (towupper). On POSIX the
// ASCII letters are mapped directly, so that a Turkish locale does not turn "i" into a
// dotted capital I and make "shift_jis" differ from "SHIFT_JIS".
[[nodiscard]] char16_t ToUpperUnit(char16_t unit);

// Converts a two-byte sequence (lead byte, trail byte) by the ANSI code page of the current
// run-time locale and returns the first UTF-16 unit of the result, or nothing when the code
// page cannot convert the sequence.
//
// Windows: the run-time library's own multibyte conversion (mbstowcs) under the locale that
// UseUserDefaultLocale set, so a Japanese system (code page 932) decodes Shift-JIS and a
// Western one (1252) yields the character of the lead byte.
//
// POSIX has no ANSI code page: locales are UTF-8, in which these sequences mean nothing. The
// code page that a Windows system of the same language would have is used instead: when the
// language of the run-time library's character-type locale is Japanese ("ja", from LC_ALL,
// LC_CTYPE or LANG through UseUserDefaultLocale) the sequence is decoded as code page 932
// (iconv's CP932); under every other locale, including "C", as the Western code page 1252,
// where only the lead byte counts.
[[nodiscard]] std::optional<char16_t> ConvertAnsiDoubleByte(unsigned char lead,
                                                            unsigned char trail);

}  // namespace nv::platform
