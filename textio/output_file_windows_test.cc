// The replacement of an earlier file on Windows where ReplaceFileW() fails
// half-way, which wine cannot make it do: a stand-in for it fails as
// Windows may. A plain program, as the Windows build has no GoogleTest; run
// under wine by scripts/windows, it ends in "N passed, N failed".
#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "textio/bytes.h"
#include "textio/hidden_name.h"
#include "textio/output_file.h"
#include "textio/output_file_hooks.h"

namespace {

// What the stand-in does: it takes the earlier file away (`takes_earlier`),
// as a ReplaceFileW() that fails after its first step does, holds the
// result open so that nothing can move it (`holds_result`), and fails with
// `error`.
DWORD stand_in_error = 0;
bool takes_earlier = true;
bool holds_result = false;
HANDLE held = INVALID_HANDLE_VALUE;

int fail_half_way(const wchar_t* target, const wchar_t* replacement) {
  if (takes_earlier) DeleteFileW(target);
  if (holds_result) {
    held = CreateFileW(replacement, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
  }
  SetLastError(stand_in_error);
  return 0;
}

void let_go() {
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  held = INVALID_HANDLE_VALUE;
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

void fixed_suffix(textio::Bytes& name, unsigned) { name.append("XXXXXX"); }

void expect(bool holds, const char* what) {
  if (holds) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED: %s\n", what);
  }
}

// Writes "new" over an earlier "out.brd" holding "earlier", with the stand-in
// failing with `error`, into `output`; true when commit() succeeded.
bool replace_with_stand_in(DWORD error, textio::OutputFile& output) {
  stand_in_error = error;
  const textio::StandIn stand_in(textio::replace_file_call, fail_half_way);
  const unsigned char bytes[] = {'n', 'e', 'w'};
  return output.is_open() && output.write(bytes, sizeof bytes) && output.commit();
}

void write_earlier() {
  if (FILE* file = _wfopen(L"out.brd", L"wb")) {
    std::fputs("earlier", file);
    std::fclose(file);
  }
}

struct Case {
  const char* name;
  DWORD error;
  bool takes_earlier;
  bool holds_result;
  bool commits;
  std::string_view not_kept;  // its about or text
  std::string_view failure;   // its about
  std::string out;            // what out.brd holds after
  int hidden;                 // hidden files left
};

}  // namespace

int main() {
  const Case cases[] = {
      // The earlier file is gone and the result still hidden: the result
      // is moved into its free name.
      {"error 1176", ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, false, true, "", "", "new", 0},
      // The same where Windows kept the earlier file under another name,
      // which the note says.
      {"error 1177", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, true, false, true, textio::kEarlierKeptElsewhere, "",
       "new", 0},
      // The earlier file went away during the run.
      {"earlier gone", ERROR_FILE_NOT_FOUND, true, false, true, "", "", "new", 0},
      // No ReplaceFile() on this file system: a rename, with the earlier
      // file's access list, and a note that the rest was not kept.
      {"no ReplaceFile", ERROR_INVALID_FUNCTION, false, false, true, textio::kStreamsNotKept, "", "new", 0},
      // The result cannot be moved into the free name: it is the one copy
      // left, and stays under its hidden name, as the reason says.
      {"result held", ERROR_UNABLE_TO_MOVE_REPLACEMENT, true, true, false, "", textio::kResultKept, "", 1},
      // ReplaceFile() failed with both files still there and nothing moved:
      // the earlier file stays, the result goes.
      {"both there", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, false, false, false, "", "", "earlier", 0},
  };
  for (const Case& c : cases) {
    std::printf("case: %s\n", c.name);
    write_earlier();
    takes_earlier = c.takes_earlier;
    holds_result = c.holds_result;
    bool committed = false;
    std::string_view not_kept;
    std::string_view failure;
    {
      textio::OutputFile output(textio::Bytes("out.brd"));
      committed = replace_with_stand_in(c.error, output);
      if (!output.not_kept().empty()) {
        const textio::Reason& part = *output.not_kept().begin();
        not_kept = part.about.empty() ? part.text : part.about;
      }
      failure = output.failure().about;
    }
    let_go();
    expect(committed == c.commits, "the commit succeeds or fails as it should");
    expect(not_kept == c.not_kept, "the note says what was not kept");
    expect(failure == c.failure, "the reason says where the result is");
    expect(contents(L"out.brd") == c.out, "out.brd holds what it should");
    expect(hidden_files() == c.hidden, "the hidden files that should be left are");
    remove_hidden_files();
    DeleteFileW(L"out.brd");
  }

  // A hidden file that another process holds open cannot be removed when
  // the output is given up: the reason says it stays.
  {
    std::printf("case: hidden file held open\n");
    write_earlier();
    textio::OutputFile output(textio::Bytes("out.brd"));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(L".out.brd.*", &found);
    expect(search != INVALID_HANDLE_VALUE, "the hidden file is there");
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      held = CreateFileW(found.cFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    }
    output.discard();
    expect(output.left_behind().about == textio::kHiddenFileLeft, "the hidden file left behind is said");
    let_go();
    expect(contents(L"out.brd") == "earlier", "the earlier file stays");
    remove_hidden_files();
    DeleteFileW(L"out.brd");
  }

  // A hidden name is cut short in UTF-16 units, as Windows counts a name:
  // U+1F50C takes two, where a POSIX name counts its four bytes.
  {
    std::printf("case: hidden name cut in UTF-16 units\n");
    const textio::StandIn stand_in(textio::append_suffix_call, fixed_suffix);
    const std::string_view plugs = "\xF0\x9F\x94\x8C\xF0\x9F\x94\x8C!";
    expect(textio::hidden_name(plugs, 5, 0).view() == "." + std::string(plugs) + ".XXXXXX",
           "five units hold it all");
    expect(textio::hidden_name(plugs, 4, 0).view() == "." + std::string(plugs.substr(0, 8)) + ".XXXXXX",
           "four units hold both plugs");
    expect(textio::hidden_name(plugs, 3, 0).view() == "." + std::string(plugs.substr(0, 4)) + ".XXXXXX",
           "three units hold one plug, not half the second");
  }

  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
