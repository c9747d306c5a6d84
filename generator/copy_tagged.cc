#include "generator/copy_tagged.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "generator/tag_index.h"
#include "simd/implementation.h"
#include "simd/insert.h"
#include "simd/line_ends.h"
#include "simd/stop_set.h"
#include "simd/text_mode.h"
#include "textio/bulk_copy.h"
#include "textio/take_line_ends.h"

namespace brdclone {

namespace {

// With every flag clear (state 0), only these characters can change a flag;
// all others are copied as they come.
constexpr simd::StopSet<'N', '/', 'V', 'G'> kPatternStarts;

// The six recognition flags, bit i of a state number for flag i.
constexpr std::int8_t TagFlags::*kStateBits[] = {&TagFlags::Nflag,  &TagFlags::Cflag, &TagFlags::Vflag,
                                                 &TagFlags::CCflag, &TagFlags::Gflag, &TagFlags::Dflag};

constexpr std::uint8_t pack(const TagFlags& f) {
  unsigned state = 0;
  for (unsigned i = 0; i < 6; ++i) state |= static_cast<unsigned>(f.*kStateBits[i]) << i;
  return static_cast<std::uint8_t>(state);
}

constexpr TagFlags unpack(std::uint8_t state) {
  TagFlags f;
  for (unsigned i = 0; i < 6; ++i) f.*kStateBits[i] = static_cast<std::int8_t>(state >> i & 1);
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

// Writes `ch`, taken through the rules in `state`, and returns the state
// after it. The number goes right after the character that completes a
// pattern: before the next character, or at the end of the source.
std::uint8_t put_tagged(textio::DestStream& d_ptr, int ch, char n, std::uint8_t state) {
  const Step step = kSteps[state][ch];
  d_ptr.put(ch);
  if (step.tag) d_ptr.put_varying(static_cast<unsigned char>(n));
  return step.next;
}

}  // namespace

void copy_tagged_plain(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags) {
  // A number still pending goes before the first character, as the rules
  // write it; the end of each copy leaves none pending.
  if (flags.replace == 1) d_ptr.put_varying(static_cast<unsigned char>(n));
  std::uint8_t state = pack(flags);
  for (;;) {
    const int ch = state == 0 ? textio::copy_to_stop(kPatternStarts, s_ptr, d_ptr) : s_ptr.get();
    if (ch == textio::SourceStream::kEnd) break;
    state = put_tagged(d_ptr, ch, n, state);
  }
  flags = unpack(state);
}

namespace {

// The state after the characters from `from` to `to`, from a clear state at
// `from`. A clear state is sure after any character that is no pattern
// letter, so only the last few characters need a look.
std::uint8_t state_at(const unsigned char* from, const unsigned char* to) {
  const unsigned char* p = to;
  while (p > from && (TagIndex::may_leave_state(p[-1]) || p[-1] == simd::kCarriageReturn)) --p;
  std::uint8_t state = 0;
  for (; p < to; ++p) {
    if (*p != simd::kCarriageReturn) state = kSteps[state][*p].next;  // the CR of a CR LF
  }
  return state;
}

// How many words of 64 bytes, one after the other, end `to_hand_over`
// bytes or less from where they start, each with kReadAhead bytes from its
// start that may be read (`readable` from the first).
std::size_t words_before(std::ptrdiff_t to_hand_over, std::ptrdiff_t readable) {
  constexpr auto kWord = static_cast<std::ptrdiff_t>(simd::kWordBytes);
  constexpr auto kAhead = static_cast<std::ptrdiff_t>(simd::kReadAhead);
  if (to_hand_over < kWord || readable < kAhead) return 0;
  return static_cast<std::size_t>(std::min(to_hand_over / kWord, (readable - kAhead) / kWord + 1));
}

// The tagging copy over the unread bytes of the block, up to where the fast
// path must hand over to the rules. Where the state is clear and the marks are sure, the bytes up to
// the next hand-over are copied 64 at a time, each word with its numbers put in;
// elsewhere each character goes through kSteps. The line ends of a block are
// taken at its first lone CR or LF, and the copy ends there, to be made
// again over the rest (`line_ends_taken`); it stops before any other byte
// that the text mode changes. Returns the state after the last character
// it took. A stream of several outputs (`kShared`) is told where the
// numbers go.
template <bool kShared>
std::uint8_t copy_block(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, std::uint8_t state,
                        TagIndex& index, simd::InsertWords insert_words, simd::RewriteLineEnds line_ends,
                        bool& line_ends_taken) {
  line_ends_taken = false;
  if (s_ptr.unread().empty()) return state;
  textio::take_line_ends_of_a_lone_start(s_ptr, line_ends);
  index.index(s_ptr);
  const unsigned char* const start = s_ptr.unread().data();
  const unsigned char* const end = index.end();
  const unsigned char* const readable = s_ptr.block().data() + s_ptr.block().size();
  const unsigned char* p = start;       // the next byte to look at
  const unsigned char* copied = start;  // every byte before this one is written
  const auto tag_after = [&](const unsigned char* at) {
    if constexpr (kShared) {
      d_ptr.write_short_and_varying(copied, static_cast<std::size_t>(at + 1 - copied), readable,
                                    static_cast<unsigned char>(n));
    } else {
      d_ptr.write_short_and(copied, static_cast<std::size_t>(at + 1 - copied), readable,
                            static_cast<unsigned char>(n));
    }
    copied = at + 1;
  };
  // The hand-overs from `start` on, and the first of them not before `p`: one
  // cursor for the whole part, however many stretches it ends.
  simd::MarkCursor hand_overs = index.hand_overs(start);
  const unsigned char* hand_over = hand_overs.next();  // or the end
  for (;;) {
    if (state == 0 && (p == index.base() || !TagIndex::may_leave_state(p[-1]))) {
      // The marks hold from here to the next hand-over.
      const unsigned char* const from = p;
      while (hand_over < p) hand_over = hand_overs.next();
      d_ptr.write_bytes(copied, static_cast<std::size_t>(p - copied));
      copied = p;
      // 64 bytes at a time with their numbers, while the bytes after them
      // can be read past; then tag by tag.
      static_assert(simd::kInsertStores <= textio::DestStream::kSpare,
                    "a word's stores stay in the free space");
      std::size_t words = words_before(hand_over - copied, readable - copied);
      while (words > 0) {
        // As many as the free space takes, in one call of the kernel.
        const std::size_t now = std::min(words, d_ptr.room_for_words());
        unsigned char* const out = d_ptr.free_space().data();
        std::optional<simd::Places> places;
        if constexpr (kShared) places = d_ptr.varying_places(out);
        unsigned char* const stored =
            insert_words(out, index.tags_of_words(copied, now), static_cast<unsigned char>(n),
                         places ? &*places : nullptr);
        if (places) d_ptr.placed(*places);
        d_ptr.commit(stored);
        copied += simd::kWordBytes * now;
        words -= now;
      }
      if (hand_over - copied < static_cast<std::ptrdiff_t>(simd::kWordBytes) &&
          end - copied >= static_cast<std::ptrdiff_t>(simd::kWordBytes)) {
        // Less than a word to go: its tags out of the word of marks there.
        const unsigned char* const word = copied;
        std::uint64_t tags = index.tags_of_word(word) & ((std::uint64_t{1} << (hand_over - word)) - 1);
        for (; tags != 0; tags &= tags - 1) tag_after(word + std::countr_zero(tags));
      } else {
        simd::MarkCursor tags = index.tags(copied, hand_over);
        for (const unsigned char* at = tags.next(); at < hand_over; at = tags.next()) tag_after(at);
      }
      p = hand_over;
      state = state_at(from, p);
    }
    if (p == end) break;
    // One character through the rules.
    unsigned char ch = *p;
    const bool lone_cr = ch == simd::kCarriageReturn && end - p >= 2 && p[1] != '\n';
    if ((lone_cr || ch == '\n') && !s_ptr.rewritten() && simd::lone_in_the_block(p, index.base(), end)) {
      // The first lone CR or LF of the block: the rest of it with CR LF
      // line ends, taken from here.
      d_ptr.write_bytes(copied, static_cast<std::size_t>(p - copied));
      s_ptr.skip(static_cast<std::size_t>(p - start));
      textio::take_line_ends(s_ptr, line_ends);
      line_ends_taken = true;
      return state;
    }
    if (ch == simd::kCarriageReturn) {
      // A CR LF goes through the rules as its LF, and is copied as it stands.
      if (end - p < 2 || p[1] != '\n') break;
      ch = *++p;
    } else if (ch == '\n' || ch == simd::kCtrlZ) {
      break;
    }
    const Step step = kSteps[state][ch];
    state = step.next;
    if (step.tag) tag_after(p);
    ++p;
  }
  d_ptr.write_bytes(copied, static_cast<std::size_t>(p - copied));
  s_ptr.skip(static_cast<std::size_t>(p - start));
  return state;
}

// The copy over the block, and over the rest of it again once its line ends
// are taken, as brdpatch's walk goes.
template <bool kShared>
std::uint8_t copy_from_block(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n,
                             std::uint8_t state, TagIndex& index,
                             const simd::Implementation& implementation) {
  // The kernels in registers: each store of the copy could be one to `implementation`.
  const simd::InsertWords insert_words = implementation.insert_words;
  const simd::RewriteLineEnds line_ends = implementation.rewrite_line_ends;
  bool line_ends_taken = false;
  do state = copy_block<kShared>(s_ptr, d_ptr, n, state, index, insert_words, line_ends, line_ends_taken);
  while (line_ends_taken);
  return state;
}

}  // namespace

void copy_tagged(textio::SourceStream& s_ptr, textio::DestStream& d_ptr, char n, TagFlags& flags,
                 const simd::Implementation& implementation) {
  // With the plain marking kernel alone, the fast path would be slower than
  // the character-by-character filter it stands for.
  if (&implementation == &simd::kPlainImplementation) return copy_tagged_plain(s_ptr, d_ptr, n, flags);
  if (flags.replace == 1) d_ptr.put_varying(static_cast<unsigned char>(n));
  std::uint8_t state = pack(flags);
  TagIndex index(implementation.mark_tags);
  const bool shared = d_ptr.is_shared();
  for (;;) {
    state = shared ? copy_from_block<true>(s_ptr, d_ptr, n, state, index, implementation)
                   : copy_from_block<false>(s_ptr, d_ptr, n, state, index, implementation);
    // One character through the rules: a byte that the text mode changes, or the
    // first character of the next block.
    const int ch = s_ptr.get();
    if (ch == textio::SourceStream::kEnd) break;
    state = put_tagged(d_ptr, ch, n, state);
  }
  flags = unpack(state);
}

namespace {

// A character after which the tagging state is the same, whatever it was
// before: any but a letter of the runs. A CR is none, as the text drops it.
constexpr bool sets_the_state(unsigned char c) {
  return !simd::is_letter_of_a_run(c) && c != simd::kCarriageReturn;
}

// The state that the text of `last` (a source's last bytes) ends in, from
// its last character that sets the state; false when it holds none, or its
// text ended at a Ctrl-Z.
bool state_at_the_end(std::span<const unsigned char> last, TagFlags& flags) {
  std::size_t from = last.size();
  while (from > 0 && !sets_the_state(last[from - 1])) --from;
  if (from == 0 || last[from - 1] == simd::kCtrlZ) return false;
  TagFlags state;
  for (std::size_t i = from - 1; i < last.size(); ++i) {
    if (last[i] != simd::kCarriageReturn) tag_step(state, last[i]);
  }
  state.replace = 0;  // the number is written after its character
  flags = state;
  return true;
}

// The bytes of `block` up to its first character that sets the state, that
// one included, as they stand in the file; empty where it holds none, or its
// text ends first.
std::string_view start_of(std::span<const unsigned char> block) {
  std::size_t to = 0;
  while (to < block.size() && !sets_the_state(block[to])) ++to;
  if (to == block.size() || block[to] == simd::kCtrlZ) return {};
  return {reinterpret_cast<const char*>(block.data()), to + 1};
}

// `text`, a source's bytes, tagged with the number `n` from `flags`.
textio::Bytes tagged(std::string_view text, TagFlags flags, unsigned char n) {
  textio::SourceStream s_ptr(text);
  textio::Bytes copy;
  textio::DestStream d_ptr(&copy, textio::DestStream::kMinBlock);
  copy_tagged_plain(s_ptr, d_ptr, static_cast<char>(n), flags);
  d_ptr.close();
  return copy;
}

}  // namespace

bool copy_tagged_together(textio::SourceStream& s_ptr, textio::DestStream& d_ptr,
                          std::span<const unsigned char> numbers, TagFlags& flags,
                          const simd::Implementation& implementation) {
  const TagFlags first = flags;
  TagFlags later = flags;
  unsigned char last[64];
  const std::size_t ends = numbers.size() > 1 ? s_ptr.read_last(last) : 0;
  // The starts of the copies after the first, where they start in another
  // state: each its own, in the place of the first copy's.
  const std::string_view start = ends > 0 && state_at_the_end({last, ends}, later) && !(later == first)
                                     ? start_of(s_ptr.unread())
                                     : std::string_view{};
  if (!start.empty()) {
    const std::size_t first_start = tagged(start, first, numbers[0]).size();
    for (std::size_t i = 1; i < numbers.size(); ++i)
      d_ptr.start_output_with(i, tagged(start, later, numbers[i]).view(), first_start);
  } else {
    later = first;
  }
  copy_tagged(s_ptr, d_ptr, static_cast<char>(numbers[0]), flags, implementation);
  return flags == later;
}

}  // namespace brdclone
