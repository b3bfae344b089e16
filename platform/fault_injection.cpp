// The fault-injection seam's state: one count of operations, the planned failure, the open
// file count. Compiled only into nv_platform_faults.
#include "platform/fault_injection.h"

#include <atomic>
#include <mutex>

namespace nv::platform::faults {

namespace {

// Every ShouldFail call adds one to count, and Arm sets it back to 0. The four values are atomics,
// so calls from several threads can count and test them without taking listsLock.
std::atomic<std::uint64_t> count{0};
// A failAt of 0 means no operation fails. Disarm sets only this value, so count keeps running and
// Failed keeps its list.
std::atomic<std::uint64_t> failAt{0};
std::atomic<bool> persistent{false};
std::atomic<std::int64_t> openFiles{0};

// Guards failed and scheduled; Arm, ShouldFail, DeletionScheduled and both readers take it before
// touching either list.
std::mutex listsLock;
std::vector<Operation> failed;
std::vector<std::u16string> scheduled;

}  // namespace

const char* OperationName(Operation op) {
  static const char* const names[kOperationCount] = {"open",           "read",          "seek",   "write",
                                                     "create folder",  "set times",     "set attributes",
                                                     "change folder",  "list",          "delete", "start process"};
  const auto i = static_cast<unsigned>(op);
  return i < kOperationCount ? names[i] : "?";
}

void Arm(std::uint64_t n, bool sticky) {
  std::lock_guard<std::mutex> hold(listsLock);
  failed.clear();
  scheduled.clear();
  persistent = sticky;
  failAt = n;
  count = 0;
}

void Disarm() { failAt = 0; }

std::uint64_t OperationCount() { return count; }

std::vector<Operation> Failed() {
  std::lock_guard<std::mutex> hold(listsLock);
  return failed;
}

std::int64_t OpenFiles() { return openFiles; }

std::vector<std::u16string> ScheduledDeletions() {
  std::lock_guard<std::mutex> hold(listsLock);
  return scheduled;
}

// failAt is read once, so one call decides against a single value. Example: after Arm(3), the
// third call gets n == 3 and fails; without persistent, the fourth passes, and with it, the third
// and every later call fail.
bool ShouldFail(Operation op) {
  const std::uint64_t n = ++count;
  const std::uint64_t at = failAt;
  const bool fail = at != 0 && (n == at || (persistent && n > at));
  if (fail) {
    std::lock_guard<std::mutex> hold(listsLock);
    failed.push_back(op);
  }
  return fail;
}

void FileOpened() { ++openFiles; }
void FileClosed() { --openFiles; }

void DeletionScheduled(std::u16string path) {
  std::lock_guard<std::mutex> hold(listsLock);
  scheduled.push_back(std::move(path));
}

}  // namespace nv::platform::faults
