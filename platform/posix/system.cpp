// The process on POSIX: arguments come from main, the language from the locale variables.
#include "platform/system.h"

#include <array>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

#include "platform/posix/process_args.h"
#include "platform/text.h"

namespace nv::platform {

namespace {
// A function-local static is created on first use, which keeps it independent of the order in
// which static objects in other files are initialized.
std::vector<std::u16string>& StoredArguments() {
  static std::vector<std::u16string> args;
  return args;
}
}  // namespace

void posix::SetProgramArguments(int argc, char** argv) {
  auto& args = StoredArguments();
  args.clear();
  // Starts at 1 so the program name in argv[0] is not stored.
  for (int i = 1; i < argc; ++i) args.push_back(Utf8ToUtf16(argv[i]));
}

// Returns a copy, which later calls to SetProgramArguments do not change.
std::vector<std::u16string> ProgramArguments() { return StoredArguments(); }

std::u16string ModulePath() {
  std::string buffer(PATH_MAX, '\0');
  // readlink writes no terminating NUL and truncates silently, so a result that fills the whole
  // buffer is treated as a failure.
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return Utf8ToUtf16(buffer);
}

std::u16string SystemLanguageName() {
  // The system default locale of a POSIX process is what the locale variables name, in the
  // order the C library consults them for messages.
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = std::getenv(name);
    if (value && *value) break;
    value = nullptr;
  }
  if (!value) return {};
  const std::string_view locale(value);
  // The language is the part before any territory, code set or modifier: "fr_FR.UTF-8" gives "fr",
  // and a value without those marks is taken whole.
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  struct Name {
    std::string_view code;
    const char16_t* english;
  };
  static constexpr std::array<Name, 16> kNames{{
      {"en", u"English"}, {"fr", u"French"}, {"es", u"Spanish"}, {"de", u"German"},
      {"it", u"Italian"}, {"ja", u"Japanese"}, {"nl", u"Dutch"}, {"zh", u"Chinese"},
      {"ko", u"Korean"}, {"pt", u"Portuguese"}, {"ru", u"Russian"}, {"sv", u"Swedish"},
      {"pl", u"Polish"}, {"da", u"Danish"}, {"fi", u"Finnish"}, {"nb", u"Norwegian"},
  }};
  // Codes must match exactly, so "pt_BR" finds Portuguese through "pt" while "EN" finds nothing.
  for (const auto& n : kNames)
    if (n.code == language) return n.english;
  // The C and POSIX locales count as English.
  if (language == "C" || language == "POSIX") return u"English";
  return {};
}

// These have no POSIX counterpart and do nothing; LoadSystemLibrary always gives an empty handle.
void RestrictLibrarySearch() {}
void SetShutdownLevel(std::uint32_t) {}
void FreeLibraryHandle(void*) {}
UniqueLibrary LoadSystemLibrary(const char16_t*) { return UniqueLibrary(); }

}  // namespace nv::platform
