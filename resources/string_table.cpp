// The English and Japanese string tables as data.
#include "resources/string_table.h"

#include "resources/strings.h"

namespace nv::resources {

namespace {

// One row per string id; the views point at string literals, so they stay valid for the whole run.
struct Entry {
  std::uint32_t id;
  std::u16string_view english;
  std::u16string_view japanese;
};

// NV_ROW(IDS_CAPTION, 1) becomes {1, u"" NV_EN_1, u"" NV_JA_1}; the empty u"" literal joined to a
// narrow literal makes the whole a char16_t literal.
#define NV_ROW(id, n) {id, u"" NV_EN_##n, u"" NV_JA_##n}
constexpr Entry kTable[] = {
    NV_ROW(IDS_CAPTION, 1),
    NV_ROW(IDS_VIEW_CONTENTS, 200),
    NV_ROW(IDS_VERSION_LABEL, 201),
    NV_ROW(IDS_LAST_CONFIGURED, 202),
    NV_ROW(IDS_BROWSE_TITLE, 300),
    NV_ROW(IDS_PROMPT_INSTALL_EXTRACT, 301),
    NV_ROW(IDS_PROMPT_INSTALL, 302),
    {IDS_PROMPT_EXTRACT, u"" NV_EN_303, u""},
    NV_ROW(IDS_NOT_A_PACKAGE, 1000),
    NV_ROW(IDS_BAD_FOLDER, 1002),
    NV_ROW(IDS_NO_DISK_SPACE, 1003),
    NV_ROW(IDS_INSTALLER_NOT_STARTED, 1004),
    NV_ROW(IDS_EXTRACT_FAILED, 1005),
    NV_ROW(IDS_COLUMN_DATE, 2000),
    NV_ROW(IDS_COLUMN_TIME, 2001),
    NV_ROW(IDS_COLUMN_SIZE, 2002),
    NV_ROW(IDS_COLUMN_FILENAME, 2003),
    NV_ROW(IDS_DESCRIPTION_FACE, 3000),
};
#undef NV_ROW

// Builds a HelpText from one language's NV_<L>_HELP_ macros, rows in the order help, silent,
// reboot, force.
#define NV_HELP(L)                                                                   \
  {u"" NV_##L##_HELP_CAPTION, u"" NV_##L##_HELP_PARAMETER, u"" NV_##L##_HELP_DESCRIPTION, \
   {{u"" NV_##L##_HELP_OPT_HELP, u"" NV_##L##_HELP_DESC_HELP},                        \
    {u"" NV_##L##_HELP_OPT_SILENT, u"" NV_##L##_HELP_DESC_SILENT},                    \
    {u"" NV_##L##_HELP_OPT_REBOOT, u"" NV_##L##_HELP_DESC_REBOOT},                    \
    {u"" NV_##L##_HELP_OPT_FORCE, u"" NV_##L##_HELP_DESC_FORCE}}}
constexpr HelpText kHelpEnglish = NV_HELP(EN);
constexpr HelpText kHelpJapanese = NV_HELP(JA);
#undef NV_HELP

}  // namespace

// Linear search that takes the first matching id; a missing Japanese text and an unknown id both
// give an empty view, so callers cannot tell them apart.
std::u16string_view LoadText(std::uint32_t id, Language language) {
  for (const auto& e : kTable)
    if (e.id == id) return language == Language::Japanese ? e.japanese : e.english;
  return {};
}

const HelpText& LoadHelpText(Language language) {
  // Every language other than Japanese gets the English help.
  return language == Language::Japanese ? kHelpJapanese : kHelpEnglish;
}

}  // namespace nv::resources
