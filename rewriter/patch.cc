#include "rewriter/patch.h"

namespace brdpatch {

using textio::DestStream;
using textio::SourceStream;
using textio::StopSet;

namespace {

// The characters that the scan and the record rewriting look at; all others
// are copied (or dropped) as they come.
constexpr StopSet<'T', kEndMarker> kScanStops;
constexpr StopSet<' ', kEndMarker> kRunStops;

}  // namespace

bool patch_board(SourceStream& fs, DestStream& fd) {
  std::uint8_t eof_flag = 0;
  for (;;) {
    const int ch = fs.copy_to_stop(kScanStops, fd);
    if (ch == SourceStream::kEnd) return false;
    fd.put(ch);
    if (ch == kEndMarker) return true;
    if (ch == 'T') {
      rewrite_t_record(fs, fd, eof_flag);
      if (eof_flag == 1) return !fs.ended();
    }
  }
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
