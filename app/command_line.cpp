// The program's command-line grammar.
#include <string_view>

#include "app/setup_app.h"
#include "platform/text.h"

namespace nv::app {

void ParseCommandLine(SetupApp& app, std::span<const std::u16string> arguments) {
  app.extractMode = false;
  app.silentMode = false;
  app.helpMode = false;
  constexpr std::u16string_view kExtract = u"/extract:";
  for (const std::u16string& argument : arguments) {
    const std::u16string_view arg(argument);
    if (platform::EqualsNoCase(arg, u"/s") || platform::EqualsNoCase(arg, u"/silent")) {
      app.silentMode = true;
    } else if (platform::EqualsNoCase(arg, u"/?") || platform::EqualsNoCase(arg, u"/h") ||
               platform::EqualsNoCase(arg, u"/help")) {
      app.helpMode = true;
    } else if (arg.size() >= kExtract.size() && platform::EqualsNoCase(arg.substr(0, kExtract.size()), kExtract)) {
      // The folder is kept whole, however long; the extraction refuses one that is too long.
      app.extractFolder = std::u16string(arg.substr(kExtract.size()));
      app.extractMode = true;
    }
  }
}

}  // namespace nv::app
