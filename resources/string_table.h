// The string table compiled into the program for front ends without Windows resources
// (the console of the POSIX build), from the same texts as the resource script.
#pragma once

#include <cstdint>
#include <string_view>

namespace nv::resources {

enum class Language { English, Japanese };

// The text of a string id in a language; empty when the table has none (as the Japanese
// table has no 303) or the id is unknown.
[[nodiscard]] std::u16string_view LoadText(std::uint32_t id, Language language);

// The rows of the command-line help: option and description.
struct HelpRow {
  std::u16string_view option;
  std::u16string_view description;
};
struct HelpText {
  std::u16string_view caption;
  std::u16string_view parameterHeading;
  std::u16string_view descriptionHeading;
  HelpRow rows[4];
};
[[nodiscard]] const HelpText& LoadHelpText(Language language);

}  // namespace nv::resources
