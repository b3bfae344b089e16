// Entry names a package may carry, and the dates entries are stamped with.
#include <algorithm>
#include <array>
#include <charconv>

#include "archive/package_archive.h"
#include "platform/text.h"
#include "tools/pack/packer.h"

namespace nv::pack {

namespace {

// Checks each field against the MS-DOS range, then packs it: the date as (year-1980)<<9 | month<<5
// | day, the time as hour<<11 | minute<<5 | second/2, so odd seconds round down. For example, year
// 2000, month 2, day 29 packs to 10240 + 64 + 29 = 10333.
std::optional<DosDateTime> MakeDos(int year, int month, int day, int hour, int minute, int second) {
  static constexpr std::array<int, 12> kDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) return {};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The day table always allows 29 for February, so this rule refuses it outside leap years. Year
  // 2100 is divisible by 100 but not by 400, so its February 29 fails.
  if (month == 2 && day == 29 && !leap) return {};
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return {};
  return DosDateTime{static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day),
                     static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2))};
}

// Reads exactly width digits at pos.
bool Digits(std::string_view text, std::size_t pos, std::size_t width, int* value) {
  if (pos + width > text.size()) return false;
  // Every character must be a digit before from_chars runs, because from_chars would otherwise
  // accept a leading minus sign.
  for (std::size_t i = pos; i < pos + width; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return std::from_chars(text.data() + pos, text.data() + pos + width, *value).ec == std::errc();
}

bool IsReservedDeviceName(std::u16string_view component) {
  // Windows opens the device for these names, whatever extension follows.
  std::u16string base(component.substr(0, component.find(u'.')));
  while (!base.empty() && base.back() == u' ') base.pop_back();
  // Only ASCII letters are uppercased, after cutting at the first dot and trimming trailing
  // blanks. So "nul .txt" becomes "NUL" and matches.
  for (char16_t& c : base)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL" || base == u"CONIN$" ||
      base == u"CONOUT$")
    return true;
  // Only COM1 to COM9 and LPT1 to LPT9 count; COM0 and COM10 do not.
  return base.size() == 4 && (base.starts_with(u"COM") || base.starts_with(u"LPT")) && base[3] >= u'1' &&
         base[3] <= u'9';
}

}  // namespace

std::optional<DosDateTime> DosFromEpoch(std::int64_t seconds) {
  if (seconds < 0) return {};
  const std::int64_t days = seconds / 86400;
  const std::int64_t rest = seconds % 86400;
  // Civil date from a day count (days since 1970-01-01), proleptic Gregorian.
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Refusing here keeps the int casts below in range for any large count of seconds.
  if (year > 2107) return {};
  return MakeDos(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                 static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

std::optional<DosDateTime> ParseDate(std::string_view text) {
  // In the "@SECONDS" form, everything after '@' must be one integer, so "@12x" fails. A negative
  // count parses, but DosFromEpoch refuses it.
  if (text.starts_with('@')) {
    std::int64_t seconds = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data() + 1, end, seconds);
    if (ec != std::errc() || ptr != end || text.size() == 1) return {};
    return DosFromEpoch(seconds);
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The accepted lengths are 10 (date only), 16 (hours and minutes after 'T' or a blank) and 19
  // (with seconds); other lengths fail. Time fields that are left out stay 0. Each Digits call
  // checks the bounds before the text[] reads that follow it.
  if (!Digits(text, 0, 4, &year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, &month) ||
      text[7] != '-' || !Digits(text, 8, 2, &day))
    return {};
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ') || !Digits(text, 11, 2, &hour) || text.size() < 16 ||
        text[13] != ':' || !Digits(text, 14, 2, &minute))
      return {};
    if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !Digits(text, 17, 2, &second))) return {};
  }
  return MakeDos(year, month, day, hour, minute, second);
}

std::string EntryNameProblem(std::u16string_view name) {
  if (name.empty()) return "empty name";
  if (name.size() > kMaxEntryName)
    return "name longer than " + std::to_string(kMaxEntryName) + " characters (" + std::to_string(name.size()) + ")";
  // When the rule refuses the name, the scan below splits at both '/' and '\\' and looks for a
  // device name in each part.
  if (!archive::IsSafeEntryName(name)) {
    // The setup program refuses device names as unsafe too; say which rule the name breaks.
    for (std::size_t start = 0; start <= name.size();) {
      std::size_t end = name.find_first_of(u"/\\", start);
      if (end == std::u16string_view::npos) end = name.size();
      if (IsReservedDeviceName(name.substr(start, end - start)))
        return "name uses a Windows device name (" + Utf8(name.substr(start, end - start)) + ")";
      // After the last component, end is name.size(), so start becomes size+1 and the loop stops.
      start = end + 1;
    }
    return "unsafe name: it could be written outside the extraction folder";
  }
  if (name.find(u'\\') != std::u16string_view::npos) return "name contains a backslash, a folder separator on Windows";
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return "name contains a control character";
    // All of these characters are ASCII, so the cast to char keeps them intact in the message.
    if (std::u16string_view(u"<>\"|?*").find(c) != std::u16string_view::npos)
      return std::string("name contains '") + static_cast<char>(c) + "', which Windows does not allow in names";
  }
  // Backslashes were refused above, so only '/' separates components here. A leading "/" or a
  // "a//b" gives an empty inner component and fails.
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find(u'/', start);
    if (end == std::u16string_view::npos) end = name.size();
    const std::u16string_view part = name.substr(start, end - start);
    // A trailing "/" marks a folder entry: only the last component may be empty.
    if (part.empty() && end != name.size()) return "name has an empty folder component";
    if (!part.empty() && (part.back() == u'.' || part.back() == u' '))
      return "a name component ends in a dot or blank, which Windows drops";
    if (IsReservedDeviceName(part)) return "name uses a Windows device name (" + Utf8(part) + ")";
    start = end + 1;
  }
  // An empty string means the name has no problem.
  return {};
}

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

std::string DisplayPath(const std::filesystem::path& path) { return Utf8(path.u16string()); }

}  // namespace nv::pack
