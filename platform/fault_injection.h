// A seam for tests: makes the Nth file, folder or process operation of this layer fail as
// the system would, and counts the file handles the layer holds. Only the objects of the
// nv_platform_faults library are compiled with NV_FAULT_INJECTION and carry it; the
// platform library of the program has none of it (the hooks below compile to nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nv::platform::faults {

// The operations that can be made to fail, each counted once per call.
enum class Operation : unsigned {
  Open,           // File::OpenForRead, File::CreateForWrite
  Read,           // File::Read
  Seek,           // File::Seek, File::Size
  Write,          // File::Write
  CreateFolder,   // CreateFolder, CreatePrivateFolder
  SetTimes,       // File::SetTimesFromDos
  SetAttributes,  // ApplyZipAttributes, MakeDeletable
  ChangeFolder,   // SetCurrentFolder
  List,           // ListFolder
  Delete,         // DeleteFileOrLink, RemoveEmptyFolder, DeleteAtRestart
  StartProcess,   // RunProgramAndWait
};
inline constexpr unsigned kOperationCount = 11;
[[nodiscard]] const char* OperationName(Operation op);

// Starts a new count. The operation numbered failAt (1 for the first one after this call)
// fails; with persistent, every operation from that one on fails. failAt 0: none fails.
void Arm(std::uint64_t failAt, bool persistent = false);
// Stops failing operations; the count goes on.
void Disarm();

// Operations counted since the last Arm.
[[nodiscard]] std::uint64_t OperationCount();
// The operations that were made to fail since the last Arm, in order.
[[nodiscard]] std::vector<Operation> Failed();

// File objects of this layer that are open now.
[[nodiscard]] std::int64_t OpenFiles();
// Descriptors (POSIX: /proc/self/fd) or handles (Windows: GetProcessHandleCount) the
// process holds now, as the system counts them; -1 when it cannot tell (Wine counts none).
[[nodiscard]] std::int64_t SystemHandles();

// Paths that DeleteAtRestart accepted since the last Arm.
[[nodiscard]] std::vector<std::u16string> ScheduledDeletions();

// For the hooks in the platform implementations.
[[nodiscard]] bool ShouldFail(Operation op);
void FileOpened();
void FileClosed();
void DeletionScheduled(std::u16string path);

}  // namespace nv::platform::faults

#ifdef NV_FAULT_INJECTION
#define NV_INJECT_FAULT(op) ::nv::platform::faults::ShouldFail(::nv::platform::faults::Operation::op)
#define NV_FILE_OPENED() ::nv::platform::faults::FileOpened()
#define NV_FILE_CLOSED() ::nv::platform::faults::FileClosed()
#define NV_DELETION_SCHEDULED(path) ::nv::platform::faults::DeletionScheduled(path)
#else
#define NV_INJECT_FAULT(op) false
#define NV_FILE_OPENED() ((void)0)
#define NV_FILE_CLOSED() ((void)0)
#define NV_DELETION_SCHEDULED(path) ((void)0)
#endif
