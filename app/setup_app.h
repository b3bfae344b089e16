// The application object and the start-up of the program.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "ui/user_interface.h"

namespace nv::app {

// The longest "/extract:" folder the program accepts (261 characters and a terminator fit
// the path buffers of the platform calls that use it). A longer one fails the extraction.
inline constexpr std::size_t kMaxExtractFolder = 261;

// The one application object. Lives for the whole process.
struct SetupApp {
  void* instance = nullptr;  // module instance handle (Windows)
  int exitCode = 0;          // exit code of the dialog and silent modes
  bool silentMode = false;   // "/s", "/silent"
  bool helpMode = false;     // "/?", "/h", "/help"
  bool extractMode = false;  // "/extract:<folder>"
  std::u16string extractFolder;
};

// Reads the program's arguments into the flags and the extraction folder. Every argument
// is kept for the installation program as well; nothing is consumed here.
void ParseCommandLine(SetupApp& app, std::span<const std::u16string> arguments);

// The two-letter language code for the English name of a system language: "fr", "es",
// "de", "it", "ja", or "en" for every other name.
[[nodiscard]] std::u16string LanguageCodeFor(std::u16string_view englishLanguageName);
// The code for the language of the system default locale.
[[nodiscard]] std::u16string DetectUiLanguage();

// The whole run of the program after the platform's entry: start-up, the chosen mode and
// the clean-up. Returns the process exit code.
[[nodiscard]] int RunSetup(SetupApp& app, ui::UserInterface& ui, std::span<const std::u16string> arguments);

}  // namespace nv::app
