// Drives the real dialogs from inside their modal loops, as a person would: a thread timer
// waits for a visible, enabled dialog with a given caption (a dialog under a modal one is
// disabled, so each step waits its turn) and acts on it. Also loads test packages.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/package_archive.h"
#include "package/package_definition.h"
#include "resources/dialog_ids.h"
#include "resources/strings.h"
#include "ui/tests/ui_package.h"

namespace nv::ui::testing {

inline bool JapaneseUi() { return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_JAPANESE; }

inline std::wstring Text(HWND window) {
  // Room for twice the length: the rich edit control of version 1 under a double-byte code
  // page returns nothing when the buffer would not hold the text's bytes.
  const int n = 2 * ::GetWindowTextLengthW(window) + 2;
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), n)));
  return text;
}

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

inline std::wstring ResourceText(UINT id) {
  const wchar_t* text = nullptr;
  const int n = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
  return n > 0 ? std::wstring(text, static_cast<std::size_t>(n)) : std::wstring();
}

// A date or time as the system default locale writes it, as the dialogs show them.
inline std::wstring Stamp(const SYSTEMTIME& t, bool date) {
  wchar_t buffer[256] = {};
  if (date)
    ::GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, nullptr, buffer, 256);
  else
    ::GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, 0, &t, nullptr, buffer, 256);
  return buffer;
}

inline std::wstring MainCaption() { return ResourceText(IDS_CAPTION); }
inline std::wstring ContentsCaption() {
  return Wide(JapaneseUi() ? u"" NV_JA_CONTENTS_CAPTION : u"" NV_EN_CONTENTS_CAPTION);
}
inline std::wstring LicenseCaption() { return Wide(u"" NV_EN_LICENSE_CAPTION); }

class DialogScript {
 public:
  // Adds a step: when a visible, enabled dialog with this caption exists, run action on it.
  DialogScript& Then(std::wstring caption, std::function<void(HWND)> action) {
    steps_.push_back({std::move(caption), std::move(action)});
    return *this;
  }

  // Runs body (which opens the dialogs) with the steps acting inside its modal loops. A step
  // whose dialog does not come within 10 s, or a dialog left open after the last step, is a
  // failure, and the dialogs of the thread are then ended so that the test goes on.
  template <class Body>
  auto Run(Body&& body) {
    current_ = this;
    ticks_ = 0;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, OnTimer);
    struct Stop {
      UINT_PTR timer;
      ~Stop() {
        ::KillTimer(nullptr, timer);
        current_ = nullptr;
      }
    } stop{timer};
    return body();
  }

  [[nodiscard]] bool Done() const { return steps_.empty(); }

 private:
  struct Step {
    std::wstring caption;
    std::function<void(HWND)> action;
  };

  static BOOL CALLBACK EndEach(HWND window, LPARAM) {
    wchar_t cls[16] = {};
    ::GetClassNameW(window, cls, 16);
    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(window)) ::EndDialog(window, -2);
    return TRUE;
  }

  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    DialogScript* self = current_;
    if (!self) return;
    ++self->ticks_;
    if (self->steps_.empty()) {
      if (self->ticks_ > 500) {
        ADD_FAILURE() << "a dialog was left open after the last step";
        ::EnumThreadWindows(::GetCurrentThreadId(), EndEach, 0);
        self->ticks_ = 0;
      }
      return;
    }
    Step& step = self->steps_.front();
    HWND window = ::FindWindowW(L"#32770", step.caption.c_str());
    if (window && ::IsWindowVisible(window) && ::IsWindowEnabled(window) &&
        ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
      auto action = std::move(step.action);
      self->steps_.pop_front();
      self->ticks_ = 0;
      // The step is taken off first: an action may open a modal dialog whose loop runs the
      // next steps from this same timer.
      action(window);
    } else if (self->ticks_ > 500) {
      ADD_FAILURE() << "no dialog came with the caption of the next step";
      self->steps_.clear();
      ::EnumThreadWindows(::GetCurrentThreadId(), EndEach, 0);
      self->ticks_ = 0;
    }
  }

  static inline DialogScript* current_ = nullptr;
  std::deque<Step> steps_;
  int ticks_ = 0;
};

// A package written to a temporary file, opened as the archive and loaded as the definition.
class LoadedPackage {
 public:
  explicit LoadedPackage(const UiPackage& p, const char16_t* language = u"en") {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("nv_ui_" + std::to_string(::GetCurrentProcessId()) + "_" + std::to_string(serial++) + ".pkg");
    EXPECT_TRUE(WriteUiPackage({}, path_, p));
    EXPECT_EQ(archive.Open(path_.u16string()), archive::ARC_OK);
    EXPECT_TRUE(package.Load(path_.u16string(), u"pkg.xml", language));
  }
  ~LoadedPackage() {
    package.Reset();
    archive.Close();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  archive::PackageArchive archive;
  package::PackageDefinition package;

 private:
  std::filesystem::path path_;
};

// The rich edit control of the description box comes from this library.
inline void LoadRichEdit() {
  static HMODULE library = ::LoadLibraryW(L"riched32.dll");
  ASSERT_NE(library, nullptr);
}

}  // namespace nv::ui::testing
