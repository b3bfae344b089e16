// The language code with which the package definition picks its translated texts.
#include "app/setup_app.h"
#include "platform/system.h"
#include "platform/text.h"

namespace nv::app {

std::u16string LanguageCodeFor(std::u16string_view englishLanguageName) {
  struct Language {
    std::u16string_view name;
    std::u16string_view code;
  };
  static constexpr Language kLanguages[] = {
      {u"french", u"fr"}, {u"spanish", u"es"}, {u"german", u"de"}, {u"italian", u"it"}, {u"japanese", u"ja"},
  };
  for (const auto& language : kLanguages)
    if (platform::EqualsNoCase(englishLanguageName, language.name)) return std::u16string(language.code);
  return u"en";
}

std::u16string DetectUiLanguage() { return LanguageCodeFor(platform::SystemLanguageName()); }

}  // namespace nv::app
