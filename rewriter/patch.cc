#include "rewriter/patch.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "rewriter/record_index.h"
#include "textio/simd.h"
#include "textio/text_mode.h"

namespace brdpatch {

using textio::DestStream;
using textio::SourceStream;
using textio::StopSet;

namespace {

// The characters that the scan and the record rewriting look at; all others
// are copied (or dropped) as they come.
constexpr StopSet<'T', kEndMarker> kScanStops;
constexpr StopSet<' ', kEndMarker> kRunStops;

// Returned by a scan's `next` when it has copied the end marker itself.
constexpr int kMarkerCopied = -2;
static_assert(kMarkerCopied != SourceStream::kEnd);

// The scan of the rules: every character that `next()` returns is written,
// and each "T" hands over to rewrite_t_record(); `next()` copies whatever
// comes before that character itself. Returns true when the end marker was
// met.
template <typename Next>
bool scan(SourceStream& fs, DestStream& fd, Next next) {
  std::uint8_t eof_flag = 0;
  for (;;) {
    const int ch = next();
    if (ch == kMarkerCopied) return true;
    if (ch == SourceStream::kEnd) return false;
    fd.put(ch);
    if (ch == kEndMarker) return true;
    if (ch == 'T') {
      rewrite_t_record(fs, fd, eof_flag);
      if (eof_flag == 1) return !fs.ended();
    }
  }
}

}  // namespace

bool patch_board_by_steps(SourceStream& fs, DestStream& fd) {
  return scan(fs, fd, [&] { return fs.copy_to_stop(kScanStops, fd); });
}

namespace {

// A byte that the fast path leaves to the steps in a record's head: the text
// mode changes it, or it ends the record.
bool left_to_steps(unsigned char c) {
  return c == textio::kCarriageReturn || c == '\n' || c == textio::kCtrlZ || c == kEndMarker;
}

// What the fast path makes of the "T" at `t`, by the rules of
// rewrite_t_record(), straight from the marked block.
struct TLook {
  enum { kLeftToSteps, kCopied, kRecord } what;
  const unsigned char* space[6];  // a record's six run ends
};

// kLeftToSteps when the record is not all in the block or holds a byte that the
// text mode changes or the end marker: the steps then take it. kCopied when
// the "T" starts no record: it and the next character come out as they are.
TLook look_at_t(const unsigned char* t, const RecordIndex& index) {
  TLook found{TLook::kLeftToSteps, {}};
  if (index.end() - t < 3 || left_to_steps(t[1])) return found;
  // Class: any other character than "0" and "1" is copied, and the scan goes on after it.
  if (t[1] != '0' && t[1] != '1') {
    found.what = TLook::kCopied;
    return found;
  }
  // Lead: one character, whatever it is.
  if (left_to_steps(t[2])) return found;
  // The six spaces that end the six runs; any other mark on the way is a
  // byte that the text mode changes, or the end marker. Most records have
  // all six in the 64 marks after the lead.
  const unsigned char* const runs = t + 3;
  if (index.end() - runs >= 64) {
    std::uint64_t marked = index.marks_of_word(RecordIndex::kRuns, runs);
    // With the first five marks cleared, a sixth is left.
    std::uint64_t past_five = marked;
    for (std::size_t i = 0; i + 1 < std::size(found.space); ++i) past_five &= past_five - 1;
    if (past_five != 0) {
      bool spaces = true;
      for (const unsigned char*& run_end : found.space) {
        run_end = runs + std::countr_zero(marked);
        marked &= marked - 1;
        spaces &= *run_end == ' ';
      }
      if (spaces) found.what = TLook::kRecord;
      return found;
    }
  }
  textio::MarkCursor marks = index.marks(RecordIndex::kRuns, runs);
  for (const unsigned char*& run_end : found.space) {
    run_end = marks.next();
    if (run_end == index.end() || *run_end != ' ') return found;
  }
  found.what = TLook::kRecord;
  return found;
}

// The scan over the unread bytes of the block, as far as it is plain: what
// comes out as it went in is copied in one step, up to the next record, and
// each record that is all in the block is rewritten there. Stops before a
// byte that the text mode changes and before a record that it leaves to the
// steps, always between two records. Returns true when it has copied the end
// marker.
bool scan_from_block(SourceStream& fs, DestStream& fd, RecordIndex& index) {
  if (fs.unread().empty()) return false;
  index.index(fs);
  const unsigned char* const start = fs.unread().data();
  const unsigned char* p = start;       // the next byte to look at
  const unsigned char* copied = start;  // every byte before this one is written
  bool marker_met = false;
  textio::MarkCursor marks = index.marks(RecordIndex::kScan, p);
  for (p = marks.next(); p != index.end();) {
    if (*p == kEndMarker) {
      marker_met = true;
      ++p;
      break;
    }
    if (*p != 'T') break;  // a byte that the text mode changes
    const TLook t = look_at_t(p, index);
    if (t.what == TLook::kLeftToSteps) break;
    if (t.what == TLook::kCopied) {
      // "TT": the second "T" is the first one's class, and starts nothing.
      marks = index.marks(RecordIndex::kScan, p + 2);
      p = marks.next();
      continue;
    }
    // T, class, lead and runs 1 and 2 as they are, "400 " for runs 3 and 4,
    // run 5 as it is, "100 " for run 6.
    constexpr std::string_view kRuns3And4 = "400 400 ";
    constexpr std::string_view kRun6 = "100 ";
    // Run 5 in one move of this size, where it is no longer and may be read past.
    constexpr std::size_t kRun5Move = 32;
    static_assert(kRuns3And4.size() + kRun5Move + kRun6.size() <= DestStream::kSpare,
                  "a record's stores stay in the room of the output");
    fd.write_short(copied, static_cast<std::size_t>(t.space[1] + 1 - copied), index.end());
    const unsigned char* const run_5 = t.space[3] + 1;
    const auto run_5_size = static_cast<std::size_t>(t.space[4] + 1 - run_5);
    if (run_5_size <= kRun5Move && index.end() - run_5 >= static_cast<std::ptrdiff_t>(kRun5Move)) {
      // All in one step into the room of the output, with one move for run 5.
      unsigned char* out = fd.room().data();
      std::memcpy(out, kRuns3And4.data(), kRuns3And4.size());
      out += kRuns3And4.size();
      std::memcpy(out, run_5, kRun5Move);
      out += run_5_size;
      std::memcpy(out, kRun6.data(), kRun6.size());
      fd.commit(out + kRun6.size());
    } else {
      fd.write_bytes(kRuns3And4);
      fd.write_bytes(run_5, run_5_size);
      fd.write_bytes(kRun6);
    }
    copied = t.space[5] + 1;
    // Marks inside the record are the rules' own: the scan goes on after it.
    do {
      p = marks.next();
    } while (p < copied);
  }
  fd.write_bytes(copied, static_cast<std::size_t>(p - copied));
  fs.skip(static_cast<std::size_t>(p - start));
  return marker_met;
}

}  // namespace

bool patch_board(SourceStream& fs, DestStream& fd) {
  // Without a vector way of marking, the fast path would be slower than the
  // steps it stands for.
  if (!BRD_VECTOR_WAYS) return patch_board_by_steps(fs, fd);
  RecordIndex index;
  // After the plain part of the block, one character by the steps: a byte
  // that the text mode changes, a record that the fast path leaves, or the
  // first character of the next block.
  return scan(fs, fd, [&] { return scan_from_block(fs, fd, index) ? kMarkerCopied : fs.get(); });
}

namespace {

// Inside a record every read goes through here: the end marker, or the end of
// the source, ends the record at once and is not written.
class RecordReader {
 public:
  RecordReader(SourceStream& fs, std::uint8_t& eof_flag) : fs_(fs), eof_flag_(eof_flag) {}

  bool read(int& ch) {
    ch = fs_.get();
    return goes_on(ch);
  }

  // Reads up to and including the next space, writing each character to `fd`.
  bool copy_run(DestStream& fd) {
    const int ch = fs_.copy_to_stop(kRunStops, fd);
    if (!goes_on(ch)) return false;
    fd.put(ch);
    return true;
  }

  // Reads up to and including the next space, writing nothing.
  bool drop_run() { return goes_on(fs_.skip_to_stop(kRunStops)); }

 private:
  // False when `ch`, just read, ends the record.
  bool goes_on(int ch) {
    if (ch == kEndMarker || ch == SourceStream::kEnd) {
      eof_flag_ = 1;
      return false;
    }
    return true;
  }

  SourceStream& fs_;
  std::uint8_t& eof_flag_;
};

}  // namespace

void rewrite_t_record(SourceStream& fs, DestStream& fd, std::uint8_t& eof_flag) {
  RecordReader record(fs, eof_flag);
  int ch = 0;

  // Class: only "0" and "1" make a record. Any other character is copied and
  // the scan goes on after it, so in "TT" the second "T" starts nothing.
  if (!record.read(ch)) return;
  fd.put(ch);
  if (ch != '0' && ch != '1') return;

  // Lead: one character, whatever it is, even a space.
  if (!record.read(ch)) return;
  fd.put(ch);

  // Runs 1 and 2 are copied.
  for (std::uint8_t cnt = 0; cnt < 2; ++cnt) {
    if (!record.copy_run(fd)) return;
  }

  // Each replacement is written before the run it replaces is read.
  fd.write("400 ");
  if (!record.drop_run()) return;  // run 3
  fd.write("400 ");
  if (!record.drop_run()) return;    // run 4
  if (!record.copy_run(fd)) return;  // run 5
  fd.write("100 ");
  record.drop_run();  // run 6
}

}  // namespace brdpatch
