// The replacement of an earlier file on Windows where ReplaceFileW() fails
// half-way, which wine cannot make it do: a stand-in for it fails as
// Windows may. A plain program, as the Windows build has no GoogleTest; run
// under wine by scripts/windows, it ends in "N passed, N failed".
#include <windows.h>

#include <cstdio>
#include <string>

#include "textio/bytes.h"
#include "textio/output_file.h"

namespace {

// What the stand-in does: it takes the earlier file away, as a ReplaceFileW()
// that fails after its first step does, and fails with `error`.
DWORD stand_in_error = 0;

int fail_half_way(const wchar_t* target, const wchar_t*) {
  DeleteFileW(target);
  SetLastError(stand_in_error);
  return 0;
}

std::string contents(const wchar_t* name) {
  std::string bytes;
  if (FILE* file = _wfopen(name, L"rb")) {
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes.push_back(static_cast<char>(c));
    std::fclose(file);
  }
  return bytes;
}

// The hidden files beside "out.brd".
int hidden_files() {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L".out.brd.*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

void remove_hidden_files() {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L".out.brd.*", &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    SetFileAttributesW(found.cFileName, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

int passed = 0;
int failed = 0;

void expect(bool holds, const char* what) {
  if (holds) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what);
  }
}

// Writes "new" over an earlier "out.brd" holding "earlier", with the stand-in
// failing with `error`; true when commit() succeeded.
bool replace_with_stand_in(DWORD error) {
  if (FILE* file = _wfopen(L"out.brd", L"wb")) {
    std::fputs("earlier", file);
    std::fclose(file);
  }
  stand_in_error = error;
  textio::replace_file_call = fail_half_way;
  textio::OutputFile output(textio::Bytes("out.brd"));
  const unsigned char bytes[] = {'n', 'e', 'w'};
  return output.is_open() && output.write(bytes, sizeof bytes) && output.commit();
}

}  // namespace

int main() {
  // The earlier file is gone and the result still hidden: the result is
  // moved into place.
  expect(replace_with_stand_in(ERROR_UNABLE_TO_MOVE_REPLACEMENT), "a commit after error 1176 succeeds");
  expect(contents(L"out.brd") == "new", "after error 1176 the result is in place");
  expect(hidden_files() == 0, "after error 1176 no hidden file is left");

  // Any other failure with the earlier file gone: the result is the one
  // copy left, and stays under its hidden name.
  DeleteFileW(L"out.brd");
  expect(!replace_with_stand_in(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), "a commit after error 1177 fails");
  expect(hidden_files() == 1, "after error 1177 the result stays, hidden");
  remove_hidden_files();
  DeleteFileW(L"out.brd");

  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
