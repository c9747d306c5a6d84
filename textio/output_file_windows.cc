// OutputFile on Windows: a hidden file made with CREATE_NEW beside the target, ReplaceFile() to take
// an earlier file's place (keeping its ACL, attributes and streams) or MoveFileEx() to become a new
// one. The console control handler that removes the hidden files on Ctrl-C, Ctrl-Break and the
// closing of the window is in pending_hidden_file_windows.cc. Every name goes to the system in UTF-16.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <string>

#include "textio/file_name.h"
#include "textio/hidden_name.h"
#include "textio/output_file.h"
#include "textio/output_file_hooks.h"
#include "textio/pending_hidden_file.h"

namespace textio {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool rename_file(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Moves `from` to the name `to`, which must be free.
bool move_to_free_name(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

bool exists(const std::wstring& name) { return GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives `to` the access list of `from`, as its own, not inherited, so that it
// grants no one more than `from` does. False, with the error, when it cannot.
bool copy_access_list(const std::wstring& from, const std::wstring& to) {
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD error = GetNamedSecurityInfoW(from.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &list, nullptr, &descriptor);
  if (error == ERROR_SUCCESS) {
    error = SetNamedSecurityInfoW(const_cast<wchar_t*>(to.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, list, nullptr);
    LocalFree(descriptor);
  }
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

// The full path of `name`, or `name` where it has none.
std::wstring full_path(const wchar_t* name) {
  std::wstring full(GetFullPathNameW(name, 0, nullptr, nullptr), L'\0');
  const auto size = static_cast<DWORD>(full.size());
  const DWORD length = size == 0 ? 0 : GetFullPathNameW(name, size, full.data(), nullptr);
  if (length == 0 || length >= size) return name;
  full.resize(length);
  return full;
}

int system_replace_file(const wchar_t* target, const wchar_t* replacement) {
  // Full paths: wine's ReplaceFileW() puts the earlier file aside in the
  // folder of the name it is given, finds none in a bare name and fails with
  // ERROR_DIRECTORY ("Directory name invalid"); Windows takes either.
  return ReplaceFileW(full_path(target).c_str(), full_path(replacement).c_str(), nullptr,
                      REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
}

}  // namespace

ReplaceFileCall replace_file_call = system_replace_file;

OutputPlan OutputFile::keep_target(const Bytes& name) {
  if (name.empty()) {
    failure_.code = ERROR_FILE_NOT_FOUND;
    return OutputPlan::kRefuse;
  }
  if (!is_file_name(name)) {
    failure_.text = kNulInName;
    return OutputPlan::kRefuse;
  }
  // Such a name would put the bytes where no one looks for them.
  failure_.text = windows_name_refusal(name);
  if (!failure_.empty()) return OutputPlan::kRefuse;
  target_ = to_utf16(name);
  const std::size_t slash = name.view().find_last_of("/\\:");
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  base_.assign(name.view().substr(base));
  folder_ = to_utf16(name.view().substr(0, base));
  const DWORD attributes = GetFileAttributesW(target_.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // Only a file that is not there is no earlier file: one whose
    // attributes cannot be read would otherwise be replaced blindly.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return OutputPlan::kCreate;
    failure_.code = error;
    return OutputPlan::kRefuse;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    failure_.text = "it is a folder";
    return OutputPlan::kRefuse;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    failure_.code = ERROR_ACCESS_DENIED;
    return OutputPlan::kRefuse;
  }
  // A device (NUL, CON, ...) is written in place.
  HANDLE probe = CreateFileW(target_.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    const bool plain_file = GetFileType(probe) == FILE_TYPE_DISK;
    CloseHandle(probe);
    if (!plain_file) return OutputPlan::kInPlace;
  }
  replaces_ = true;
  attributes_ = attributes;
  return OutputPlan::kReplace;
}

bool OutputFile::folder_refused(SystemError error) { return error == ERROR_ACCESS_DENIED; }

SystemError OutputFile::open_hidden() {
  // NAME is cut short where the whole path or the name would pass the
  // system's limits.
  constexpr std::size_t kLongestName = 255;  // of one name in a path
  constexpr std::size_t kLongestPath = MAX_PATH - 1;
  wchar_t full[MAX_PATH + 1];
  const DWORD length = GetFullPathNameW(target_.c_str(), MAX_PATH + 1, full, nullptr);
  const std::size_t base_length = target_.size() - folder_.size();
  const std::size_t folder_length = length == 0 || length > MAX_PATH ? folder_.size() : length - base_length;
  const std::size_t room = std::min(
      kLongestName - kHiddenNameAdded,
      kLongestPath > folder_length + kHiddenNameAdded ? kLongestPath - folder_length - kHiddenNameAdded : 0);
  DWORD error = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::wstring hidden = folder_ + to_utf16(hidden_name(base_.view(), room, attempt).view());
    HANDLE handle = CreateFileW(hidden.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      if (!add_pending_hidden_file(hidden)) {
        // As many outputs as the handler can remove are open already.
        CloseHandle(handle);
        DeleteFileW(hidden.c_str());
        return ERROR_TOO_MANY_OPEN_FILES;
      }
      handle_ = handle;
      hidden_ = hidden;
      return 0;
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return error;
}

bool OutputFile::open_itself(const Bytes&) {
  HANDLE handle = CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = handle;
  return true;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::is_open() const { return handle_ != nullptr; }

long long OutputFile::write_some(const unsigned char* data, std::size_t n) {
  const DWORD piece = n > (1U << 30) ? (1U << 30) : static_cast<DWORD>(n);
  DWORD written = 0;
  if (!WriteFile(handle_, data, piece, &written, nullptr)) return -1;
  return written;
}

void OutputFile::close_file() {
  if (handle_ != nullptr) CloseHandle(handle_);
  handle_ = nullptr;
}

bool OutputFile::commit() {
  if (handle_ == nullptr) return false;
  if (in_place_) {
    // A file in place reaches the disk before "done" too; a device has none.
    bool done = GetFileType(handle_) != FILE_TYPE_DISK || FlushFileBuffers(handle_) != 0 || record_failure();
    done = (CloseHandle(handle_) != 0 || record_failure()) && done;
    handle_ = nullptr;
    return done;
  }
  bool done = FlushFileBuffers(handle_) != 0 || record_failure();
  // No longer hidden: the attributes of the earlier file that may be set,
  // or those of a plain new one. (ReplaceFile() gives the earlier ones too;
  // a rename keeps what the file has.)
  constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = replaces_ ? attributes_ & kSettable : 0;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  const bool shown = SetFileInformationByHandle(handle_, FileBasicInfo, &basic, sizeof basic) != 0;
  done = (CloseHandle(handle_) != 0 || record_failure()) && done;
  handle_ = nullptr;
  const HandlerHeld held;
  bool renamed = false;
  done = done && (put_in_place(renamed) || record_failure());
  // A file that its handle could not show, or that took its place by a
  // rename, is shown by its name.
  if (done && (renamed || !shown)) SetFileAttributesW(target_.c_str(), basic.FileAttributes);
  if (!done && exists(hidden_)) {
    // The hidden file goes where the earlier file is still there (or there
    // was none); where it is the one copy left, it stays and the reason
    // says where: a run never ends with neither.
    if (replaces_ && !exists(target_)) {
      failure_.about = kResultKept;
    } else {
      remove_hidden();
    }
  }
  drop_pending_hidden_file(hidden_.c_str());
  hidden_.clear();
  return done;
}

bool OutputFile::put_in_place(bool& renamed) {
  renamed = !replaces_;
  if (!replaces_) return rename_file(hidden_, target_);
  if (replace_file_call(target_.c_str(), hidden_.c_str()) != 0) return true;
  const DWORD error = GetLastError();
  if (!exists(hidden_)) {
    SetLastError(error);
    return false;
  }
  renamed = true;
  // The earlier file is gone: ReplaceFile() failed half-way
  // (ERROR_UNABLE_TO_MOVE_REPLACEMENT), kept it under another name
  // (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), or it went away during the run.
  // The result takes its free name.
  if (!exists(target_)) {
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) not_kept_.add({.text = kEarlierKeptElsewhere});
    return move_to_free_name(hidden_, target_);
  }
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    SetLastError(error);
    return false;
  }
  // Both files are as they were: the file system has no ReplaceFile() (some
  // network shares). A rename replaces the earlier file, without its streams
  // and attributes, and only once the result has its access list.
  if (!copy_access_list(target_, hidden_)) return false;
  not_kept_.add({.code = error, .about = kStreamsNotKept});
  return rename_file(hidden_, target_);
}

void OutputFile::remove_hidden() {
  if (DeleteFileW(hidden_.c_str()) != 0) return;
  // Another process holds it open, say: it stays, and the reason says so.
  if (left_behind_.empty()) left_behind_ = {.code = GetLastError(), .about = kHiddenFileLeft};
}

}  // namespace textio
