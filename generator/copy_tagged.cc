#include "generator/copy_tagged.h"

#include <array>
#include <cstddef>

#include "textio/block_index.h"
#include "textio/text_mode.h"

namespace brdclone {

namespace {

// With every flag clear (state 0), only these characters can change a flag;
// all others are copied as they come.
constexpr textio::StopSet<'N', '/', 'V', 'G'> kPatternStarts;

// The six recognition flags packed into the bits of one state number.
constexpr std::uint8_t pack(const TagFlags& f) {
  return static_cast<std::uint8_t>(f.Nflag | f.Cflag << 1 | f.Vflag << 2 | f.CCflag << 3 | f.Gflag << 4 |
                                   f.Dflag << 5);
}

constexpr std::int8_t bit(std::uint8_t state, int i) { return static_cast<std::int8_t>(state >> i & 1); }

constexpr TagFlags unpack(std::uint8_t state) {
  TagFlags f;
  f.Nflag = bit(state, 0);
  f.Cflag = bit(state, 1);
  f.Vflag = bit(state, 2);
  f.CCflag = bit(state, 3);
  f.Gflag = bit(state, 4);
  f.Dflag = bit(state, 5);
  return f;
}

// What tag_step() does with each character in each state, worked out at
// build time, so that a character costs one look-up.
struct Step {
  std::uint8_t next;  // the state after the character
  bool tag;           // the character completes a pattern
};

constexpr auto kSteps = [] {
  std::array<std::array<Step, 256>, 64> steps{};
  for (unsigned state = 0; state < 64; ++state) {
    for (unsigned ch = 0; ch < 256; ++ch) {
      TagFlags f = unpack(static_cast<std::uint8_t>(state));
      tag_step(f, static_cast<int>(ch));
      steps[state][ch] = {pack(f), f.replace == 1};
    }
  }
  return steps;
}();

}  // namespace

void copy_tagged_by_steps(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags) {
  // A number still pending goes before the first character, as the rules
  // write it; the end of each copy leaves none pending.
  if (flags.replace == 1) d_ptr.put(n);
  std::uint8_t state = pack(flags);
  for (;;) {
    const int ch = state == 0 ? s_ptr.copy_to_stop(kPatternStarts, d_ptr) : s_ptr.get();
    if (ch == textio::SourceStream::kEnd) break;
    const Step step = kSteps[state][ch];
    state = step.next;
    d_ptr.put(ch);
    // The number goes right after the character that completes a pattern:
    // before the next character, or at the end of the source.
    if (step.tag) d_ptr.put(n);
  }
  flags = unpack(state);
}

namespace {

// The marks of the fast path: the characters that can start a pattern, and
// the bytes that the text mode changes.
using PatternIndex = textio::BlockIndex<'N', '/', 'V', 'G'>;

// The tagging copy over the unread bytes of the block, as far as it is
// plain: from one pattern letter to the next, all bytes are copied in one
// step; from a pattern letter on, each character goes through kSteps until
// the state is clear again. Stops before a byte that the text mode changes.
// Returns the state after the last character it took.
std::uint8_t copy_in_place(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, std::uint8_t state,
                           PatternIndex& index) {
  if (s_ptr.unread().empty()) return state;
  index.index(s_ptr);
  const unsigned char* const start = s_ptr.unread().data();
  const unsigned char* const end = index.end();
  const unsigned char* p = start;       // the next byte to look at
  const unsigned char* copied = start;  // every byte before this one is written
  for (;;) {
    if (state == 0) {
      p = index.next(p);
      if (p == end || !PatternIndex::is_stop(*p)) break;
    }
    if (p == end) break;
    unsigned char ch = *p;
    if (ch == textio::kCarriageReturn) {
      // A CR LF goes through the rules as its LF, and is copied as it stands.
      if (end - p < 2 || p[1] != '\n') break;
      ch = *++p;
    } else if (ch == '\n' || ch == textio::kCtrlZ) {
      break;
    }
    const Step step = kSteps[state][ch];
    state = step.next;
    ++p;
    if (step.tag) {
      d_ptr.write_short(copied, static_cast<std::size_t>(p - copied), end);
      d_ptr.put(n);
      copied = p;
    }
  }
  d_ptr.write_bytes(copied, static_cast<std::size_t>(p - copied));
  s_ptr.skip(static_cast<std::size_t>(p - start));
  return state;
}

}  // namespace

void copy_tagged(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags) {
  if (flags.replace == 1) d_ptr.put(n);
  std::uint8_t state = pack(flags);
  PatternIndex index;
  for (;;) {
    state = copy_in_place(s_ptr, d_ptr, n, state, index);
    // One character by the steps: a byte that the text mode changes, or the
    // first character of the next block.
    const int ch = s_ptr.get();
    if (ch == textio::SourceStream::kEnd) break;
    const Step step = kSteps[state][ch];
    state = step.next;
    d_ptr.put(ch);
    if (step.tag) d_ptr.put(n);
  }
  flags = unpack(state);
}

}  // namespace brdclone
