#include "rewriter/patch.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "rewriter/record_index.h"
#include "simd/line_ends.h"
#include "simd/stop_set.h"
#include "simd/text_mode.h"
#include "textio/bulk_copy.h"
#include "textio/take_line_ends.h"

namespace brdpatch {

using simd::StopSet;
using textio::DestStream;
using textio::SourceStream;

namespace {

// The characters that the scan and the record rewriting look at; all others
// are copied (or dropped) as they come.
constexpr StopSet<'T', kEndMarker> kScanStops;
constexpr StopSet<' ', kEndMarker> kFieldStops;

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

bool patch_board_plain(SourceStream& fs, DestStream& fd) {
  return scan(fs, fd, [&] { return textio::copy_to_stop(kScanStops, fs, fd); });
}

namespace {

// A byte that the fast path leaves to rewrite_t_record() in a record's head:
// the text mode changes it, or it ends the record.
bool ends_the_fast_path(unsigned char c) {
  return c == simd::kCarriageReturn || c == '\n' || c == simd::kCtrlZ || c == kEndMarker;
}

// What the fast path finds at a "T", by the rules of rewrite_t_record(),
// straight from the marked block.
struct TRecord {
  enum Kind {
    kUnsure,    // not all in the block, or it holds a byte that the text mode
                // changes or the end marker: rewrite_t_record() takes it
    kNoRecord,  // the "T" starts no record: it and the next character come out as they are
    kRecord,    // a record, all in the block
  } kind;
  // The spaces that end fields 2, 4, 5 and 6 of a record: all that its
  // rewriting needs of the six. (Named, not an array, so that the compiler
  // keeps them in registers.)
  const unsigned char* field_2_end = nullptr;
  const unsigned char* field_4_end = nullptr;
  const unsigned char* field_5_end = nullptr;
  const unsigned char* field_6_end = nullptr;
};

// The record at `t`, if any; `next_scan_mark` is the scan's next mark after
// `t`, or a byte before which the scan has none.
[[gnu::always_inline]] inline TRecord find_record(const unsigned char* t, const RecordIndex& index,
                                                  const unsigned char* next_scan_mark) {
  const TRecord found{TRecord::kUnsure};
  const bool word_in_part = index.end() - t >= static_cast<std::ptrdiff_t>(simd::kWordBytes);
  if (!word_in_part && index.end() - t < 3) return found;
  // Class: any other character than "0" and "1" is copied, and the scan goes on after it.
  if (t[1] != '0' && t[1] != '1') {
    return ends_the_fast_path(t[1]) ? found : TRecord{TRecord::kNoRecord};
  }
  // Lead: one character, whatever it is. The six spaces that end the six
  // fields follow; any other mark on the way is a byte that the text mode
  // changes, or the end marker. Most records are all in the 64 bytes from
  // the "T", and end before the scan's next mark after it: then every
  // fields' mark in them is a space, since each byte that the text mode
  // changes and the end marker is a mark of the scan too. A CR LF there is
  // copied as it stands, even as the lead: the rules take its LF for the
  // lead, and what comes out is the same bytes, with the same spaces after
  // them.
  const unsigned char* const fields = t + 3;
  if (word_in_part) {
    // The fields' marks from the first field on; each field's end the
    // lowest left once those of the fields before it are cleared.
    std::uint64_t marked = index.field_marks_of_word(t) & ~std::uint64_t{7};
    std::uint64_t left[6];
    for (std::uint64_t& fields_on : left) {
      fields_on = marked;
      marked &= marked - 1;
    }
    const std::uint64_t sixth = left[5];
    if (sixth != 0) {
      if (t + std::countr_zero(sixth) < next_scan_mark) {
        const auto end_of = [&](std::uint64_t fields_on) {
          return t + static_cast<unsigned>(std::countr_zero(fields_on));
        };
        return {TRecord::kRecord, end_of(left[1]), end_of(left[3]), end_of(left[4]), end_of(sixth)};
      }
    }
  }
  if (ends_the_fast_path(t[2])) return found;
  simd::MarkCursor marks = index.field_marks(fields);
  const unsigned char* field_end[6];
  for (const unsigned char*& end : field_end) {
    end = marks.next();
    if (end == index.end() || *end != ' ') return found;
  }
  return {TRecord::kRecord, field_end[1], field_end[3], field_end[4], field_end[5]};
}

// How a walk over a block ends.
enum class Walked {
  kHandedOver,     // at a byte or a record that the rules take, or the end of the part
  kMarkerCopied,   // the end marker is written
  kLineEndsTaken,  // the rest of the block is rewritten, to be walked again
};

// The scan over the unread bytes of the block, up to where the fast path
// must hand over: what comes out as it went in is copied in one step, up to
// the next record, and each record that is all in the block is rewritten
// there; the line ends of a block are taken at its first lone CR or LF.
// Stops before any other byte that the text mode changes and before a
// record that it leaves to rewrite_t_record(), always between two records.
[[gnu::always_inline]] inline Walked walk_block(SourceStream& fs, DestStream& fd, RecordIndex& index,
                                                const simd::Implementation& implementation) {
  if (fs.unread().empty()) return Walked::kHandedOver;
  textio::take_line_ends_of_a_lone_start(fs, implementation.rewrite_line_ends);
  index.index(fs);
  const unsigned char* const start = fs.unread().data();
  const unsigned char* p = start;       // the next byte to look at
  const unsigned char* copied = start;  // every byte before this one is written
  bool marker_met = false;
  simd::MarkList& marks = index.scan_marks(p);
  for (p = marks.next(); p != index.end();) {
    if (*p != 'T') {
      if (*p == kEndMarker) {
        marker_met = true;
        ++p;
        break;
      }
      // A byte that the text mode changes. At the first lone CR or LF of a
      // block, the rest of the block is rewritten with CR LF line ends and
      // taken from there; a Ctrl-Z, and a lone CR or LF where a part's edge
      // cuts a CR LF in two, are the rules'. So are a "T" before such a
      // byte, and a record that holds one (find_record()).
      if (*p != simd::kCtrlZ && !fs.rewritten() && simd::lone_in_the_block(p, index.base(), index.end())) {
        fd.write_bytes(copied, static_cast<std::size_t>(p - copied));
        fs.skip(static_cast<std::size_t>(p - start));
        textio::take_line_ends(fs, implementation.rewrite_line_ends);
        return Walked::kLineEndsTaken;
      }
      break;
    }
    const TRecord t = find_record(p, index, marks.peek());
    if (t.kind == TRecord::kUnsure) break;
    if (t.kind == TRecord::kNoRecord) {
      // "TT": the second "T" is the first one's class, and starts nothing.
      marks.seek(p + 2);
      p = marks.next();
      continue;
    }
    // T, class, lead and fields 1 and 2 as they are, "400 " for fields 3 and
    // 4, field 5 as it is, "100 " for field 6.
    constexpr std::string_view kFields3And4 = "400 400 ";
    constexpr std::string_view kField6 = "100 ";
    // Field 5 in one move of this size, where it is no longer and may be read past.
    constexpr std::size_t kField5Move = 32;
    static_assert(kFields3And4.size() + kField5Move + kField6.size() <= DestStream::kSpare,
                  "a record's stores stay in the free space of the output");
    fd.write_short(copied, static_cast<std::size_t>(t.field_2_end + 1 - copied), index.end());
    const unsigned char* const field_5 = t.field_4_end + 1;
    const auto field_5_size = static_cast<std::size_t>(t.field_5_end + 1 - field_5);
    if (field_5_size <= kField5Move && index.end() - field_5 >= static_cast<std::ptrdiff_t>(kField5Move)) {
      // All in one step into the free space of the output, with one move for field 5.
      unsigned char* out = fd.free_space().data();
      std::memcpy(out, kFields3And4.data(), kFields3And4.size());
      out += kFields3And4.size();
      std::memcpy(out, field_5, kField5Move);
      out += field_5_size;
      std::memcpy(out, kField6.data(), kField6.size());
      fd.commit(out + kField6.size());
    } else {
      fd.write_bytes(kFields3And4);
      fd.write_bytes(field_5, field_5_size);
      fd.write_bytes(kField6);
    }
    copied = t.field_6_end + 1;
    // Marks inside the record are the rules' own: the scan goes on after it.
    do {
      p = marks.next();
    } while (p < copied);
  }
  fd.write_bytes(copied, static_cast<std::size_t>(p - copied));
  fs.skip(static_cast<std::size_t>(p - start));
  return marker_met ? Walked::kMarkerCopied : Walked::kHandedOver;
}

// The walk over the block, and over the rest of it again once its line ends
// are taken. Returns true when it has copied the end marker.
[[gnu::always_inline]] inline bool walk(SourceStream& fs, DestStream& fd, RecordIndex& index,
                                        const simd::Implementation& implementation) {
  Walked walked;
  do walked = walk_block(fs, fd, index, implementation);
  while (walked == Walked::kLineEndsTaken);
  return walked == Walked::kMarkerCopied;
}

// The walk compiled twice: for any processor, and for one with AVX2, BMI1
// and BMI2 where the build has AVX2 (an implementation's walk_bmi2), on
// which a record takes fewer instructions (tzcnt, blsr, and shifts by a
// count in any register). The compiler inlines the same helpers into both.
using Walk = bool (*)(SourceStream&, DestStream&, RecordIndex&, const simd::Implementation&);
bool walk_any(SourceStream& fs, DestStream& fd, RecordIndex& index,
              const simd::Implementation& implementation) {
  return walk(fs, fd, index, implementation);
}
BRD_TARGET_AVX2_BMI2 bool walk_bmi2(SourceStream& fs, DestStream& fd, RecordIndex& index,
                                    const simd::Implementation& implementation) {
  return walk(fs, fd, index, implementation);
}

// The filter with the walk `kWalk` and the kernels of `implementation`.
template <Walk kWalk>
bool patch_board_by(SourceStream& fs, DestStream& fd, const simd::Implementation& implementation) {
  RecordIndex index(implementation.mark_records);
  // After what the fast path takes of the block, one character through the
  // rules: a byte that the text mode changes, a record that the fast path
  // leaves, or the first character of the next block.
  return scan(fs, fd, [&] { return kWalk(fs, fd, index, implementation) ? kMarkerCopied : fs.get(); });
}

}  // namespace

bool patch_board(SourceStream& fs, DestStream& fd, const simd::Implementation& implementation) {
  // With the plain marking kernel alone, the fast path would be slower than
  // the character-by-character filter it stands for.
  if (&implementation == &simd::kPlainImplementation) return patch_board_plain(fs, fd);
  if (implementation.walk_bmi2) return patch_board_by<walk_bmi2>(fs, fd, implementation);
  return patch_board_by<walk_any>(fs, fd, implementation);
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
  bool copy_field(DestStream& fd) {
    const int ch = textio::copy_to_stop(kFieldStops, fs_, fd);
    if (!goes_on(ch)) return false;
    fd.put(ch);
    return true;
  }

  // Reads up to and including the next space, writing nothing.
  bool drop_field() { return goes_on(textio::skip_to_stop(kFieldStops, fs_)); }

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

  // Fields 1 and 2 are copied.
  for (std::uint8_t cnt = 0; cnt < 2; ++cnt) {
    if (!record.copy_field(fd)) return;
  }

  // Each replacement is written before the field it replaces is read.
  fd.write("400 ");
  if (!record.drop_field()) return;  // field 3
  fd.write("400 ");
  if (!record.drop_field()) return;    // field 4
  if (!record.copy_field(fd)) return;  // field 5
  fd.write("100 ");
  record.drop_field();  // field 6
}

}  // namespace brdpatch
