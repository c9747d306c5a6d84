/*
 * Checks an implementation's byte insertion, placing of the extra bytes and insertion over a
 * stretch of words, for each entry that textio::runnable_implementations() gives. One test
 * compares with strings written by hand. The others take random marks from fixed seeds, so that a
 * failure repeats, run the plain definitions first and hold the kernels to what those gave. Text
 * and places are compared only up to the end that a kernel hands back, since what it stores past
 * that end counts for nothing, and the buffers leave room for those stores.
 */
#include "simd/insert.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "testing/kernels.h"

namespace simd {
namespace {

TEST(InsertTest, WordsWithMarkedBytes) {
  // Each marked byte is followed by the extra one; the 64 bytes after the
  // word are read past but not written.
  const std::string bytes = std::string(64, 'a') + std::string(64, '!');
  const auto* word = reinterpret_cast<const unsigned char*>(bytes.data());
  // Bit i of `marked` stands for byte i of the word, so the lowest bit is the first character of
  // `expected`.
  struct Case {
    std::uint64_t marked;
    std::string expected;
  };
  // The mixed case marks bytes 0, 1, 3 and 63: four a's with three extras, 59 plain a's, then the
  // last with its extra, 68 bytes in all. Bit 63 matters by itself because its extra byte falls
  // after the whole word.
  const Case cases[] = {
      {0, std::string(64, 'a')},
      {1, "a#" + std::string(63, 'a')},
      {std::uint64_t{1} << 63, std::string(64, 'a') + "#"},
      {0b101, "a#aa#" + std::string(61, 'a')},
      {0b1011 | std::uint64_t{1} << 63, "a#a#aa#" + std::string(59, 'a') + "a#"},
      {~std::uint64_t{0},
       [] {
         std::string all;
         for (int i = 0; i < 64; ++i) all += "a#";
         return all;
       }()},
  };
  for (const Implementation* implementation : textio::runnable_implementations()) {
    for (const Case& c : cases) {
      // More than the 128 bytes that a fully marked word comes to: a kernel may store whole
      // vectors or moves beyond its result.
      unsigned char out[kInsertStores];
      const unsigned char* end = implementation->insert_after_marked(out, word, c.marked, '#');
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out)),
                c.expected)
          << implementation->name << ", marks " << c.marked;
    }
  }
}

TEST(InsertTest, EveryKernelInsertsAsTheDefinition) {
  // Random words and marks, dense, sparse and none, one after the other:
  // each kernel puts the extra byte after each marked byte, as the plain
  // definition does.
  std::mt19937_64 random(20261221);
  // One more word than the 200 that are inserted, so that reading ahead from the last one stays
  // inside the string.
  std::string source(64 * 200 + 64, ' ');
  // Letters only, so a '#' in the output can only be an extra byte.
  for (char& c : source) c = static_cast<char>('a' + random() % 26);
  const auto* in = reinterpret_cast<const unsigned char*>(source.data());
  std::vector<std::uint64_t> marks;
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t bits = random();
    // By turns about half the bits, about one in eight (two further ANDs, some 8 marks a word),
    // about half again, and none.
    marks.push_back(i % 4 == 0 ? bits : i % 4 == 1 ? bits & random() & random() : i % 4 == 2 ? ~bits : 0);
  }
  // Each word starts at the end returned for the one before, writing over its surplus stores; a
  // wrong end therefore shifts all that follows. Only the last word needs the kInsertStores of
  // slack.
  const auto inserted = [&](InsertAfterMarked insert) {
    std::vector<unsigned char> out(marks.size() * 2 * kWordBytes + kInsertStores);
    unsigned char* end = out.data();
    for (std::size_t i = 0; i < marks.size(); ++i) end = insert(end, in + i * 64, marks[i], '#');
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(end - out.data()));
  };
  const std::string expected = inserted(insert_after_marked_plain);
  // The definition is checked by itself first: 64 bytes a word and one for each mark.
  ASSERT_EQ(
      expected.size(), 64 * marks.size() + [&] {
        std::size_t n = 0;
        for (const std::uint64_t m : marks) n += static_cast<std::size_t>(std::popcount(m));
        return n;
      }());
  for (const Implementation* implementation : textio::runnable_implementations())
    EXPECT_EQ(inserted(implementation->insert_after_marked), expected) << implementation->name;
}

TEST(InsertTest, EveryKernelPlacesTheExtraBytesAsTheDefinition) {
  // The places that the definition gives are those of the extra bytes that
  // the insertion stores, and every kernel gives the same, words one after
  // the other as a stream's places go on.
  std::mt19937_64 random(20270103);
  // In place_inserted_by_marks(), 0 and 1 leave some of the four untested stores without a mark,
  // while 0xFFFF, 0x1FFFF and the full word go on into its loop.
  std::vector<std::uint64_t> marks = {0, 1, std::uint64_t{1} << 63, 0xFFFF, 0x1FFFF, ~std::uint64_t{0}};
  for (int i = 0; i < 400; ++i) {
    const std::uint64_t bits = random();
    marks.push_back(i % 3 == 0 ? bits : i % 3 == 1 ? bits & random() & random() : bits & random());
  }
  const std::string word(64 + kReadAhead, 'a');
  // `at` moves on by the word and its extras. For the first three marks: word 0 has no place and
  // ends at 64, word 1 puts its extra at 65 and ends at 129, and word 2, marked on byte 63, puts
  // its own at 129 + 63 + 1 = 193.
  const auto placed = [&](PlaceInserted place) {
    std::vector<std::uint32_t> places(marks.size() * kWordBytes + kPlaceStores);
    std::uint32_t* end = places.data();
    std::uint32_t at = 0;
    for (const std::uint64_t m : marks) {
      end = place(end, at, m);
      at += static_cast<std::uint32_t>(kWordBytes) + static_cast<std::uint32_t>(std::popcount(m));
    }
    places.resize(static_cast<std::size_t>(end - places.data()));
    return places;
  };
  const std::vector<std::uint32_t> expected = placed(place_inserted_plain);
  std::string inserted;
  for (const std::uint64_t m : marks) {
    unsigned char out[kInsertStores];
    const unsigned char* end =
        insert_after_marked_plain(out, reinterpret_cast<const unsigned char*>(word.data()), m, '#');
    inserted.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out));
  }
  // The places found again from the text itself, which ties the two plain definitions to each
  // other before any kernel is compared with them.
  std::vector<std::uint32_t> extras;
  for (std::size_t i = 0; i < inserted.size(); ++i) {
    if (inserted[i] == '#') extras.push_back(static_cast<std::uint32_t>(i));
  }
  ASSERT_EQ(expected, extras);
  for (const Implementation* implementation : textio::runnable_implementations())
    EXPECT_EQ(placed(implementation->place_inserted), expected) << implementation->name;
}

TEST(InsertTest, EveryKernelOfAStretchOfWordsGoesAsTheWordsOneByOne) {
  // A stretch of words from any byte of a word of marks on, with and
  // without their places: each kernel stores and places what the
  // definitions store and place for each word in turn.
  std::mt19937_64 random(20270104);
  constexpr std::size_t kWords = 40;
  // Word w takes bits from marks[w] and marks[w + 1], so the last of kWords words still needs an
  // entry after its own.
  std::vector<std::uint64_t> marks(kWords + 2);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const std::uint64_t bits = random();
    marks[i] = i % 3 == 0 ? bits : i % 3 == 1 ? bits & random() & random() : 0;
  }
  std::string source(64 * (kWords + 1) + kReadAhead, ' ');
  for (char& c : source) c = static_cast<char>('a' + random() % 26);
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  for (const unsigned shift : {0U, 1U, 31U, 63U}) {
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, kWords}) {
      SCOPED_TRACE(testing::Message() << "shift " << shift << ", " << count << " words");
      std::string expected;
      std::vector<std::uint32_t> expected_places(64 * count + kPlaceStores);
      std::uint32_t* places_end = expected_places.data();
      for (std::size_t w = 0; w < count; ++w) {
        // The marks of the 64 bytes from `shift` on: the upper bits of one entry, then the lowest
        // `shift` bits of the next. The left shift is done in two steps because at shift 0 a
        // single one would be by 64, which is undefined; in two, the next entry drops out as it
        // should. At shift 1 its bit 0 lands on bit 63.
        const std::uint64_t m = marks[w] >> shift | (marks[w + 1] << 1) << (63 - shift);
        unsigned char out[kInsertStores];
        const unsigned char* end = insert_after_marked_plain(out, bytes + shift + 64 * w, m, '#');
        // Before the append, while expected.size() is still where this word begins. The 7 is the
        // same start that the kernels get in `at` below, and not being 0 it shows up a kernel that
        // counts from the buffer's start.
        places_end = place_inserted_plain(places_end, static_cast<std::uint32_t>(7 + expected.size()), m);
        expected.append(reinterpret_cast<const char*>(out), static_cast<std::size_t>(end - out));
      }
      expected_places.resize(static_cast<std::size_t>(places_end - expected_places.data()));
      const MarkedWords words{.bytes = bytes + shift, .marks = marks.data(), .shift = shift, .count = count};
      for (const Implementation* implementation : textio::runnable_implementations()) {
        for (const bool placing : {false, true}) {
          std::vector<unsigned char> out(128 * count + kInsertStores);
          std::vector<std::uint32_t> places(64 * count + kPlaceStores);
          // The kernel moves `end` on through the pointer it is given, and the resize below reads
          // the count of places from it.
          Places at{.end = places.data(), .at = 7};
          // A null pointer asks for the bytes alone, and they must come out the same as with
          // places.
          const unsigned char* end =
              implementation->insert_words(out.data(), words, '#', placing ? &at : nullptr);
          EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()),
                                static_cast<std::size_t>(end - out.data())),
                    expected)
              << implementation->name;
          if (placing) {
            places.resize(static_cast<std::size_t>(at.end - places.data()));
            EXPECT_EQ(places, expected_places) << implementation->name;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace simd
