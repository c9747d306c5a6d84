#include "simd/mark_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace simd {
namespace {

// Marks each "x", as the first kind of marks.
unsigned x_marks(const unsigned char* p, std::size_t /*n*/, std::size_t i) { return p[i] == 'x' ? 1U : 0U; }

// A text of `size` bytes with a mark at each of the given fraction of its bytes, at random.
std::string text_of(std::size_t size, double marked, std::mt19937& random) {
  std::bernoulli_distribution is_marked(marked);
  std::string text(size, 'a');
  for (char& c : text) {
    if (is_marked(random)) c = 'x';
  }
  return text;
}

// The places of the marks in the first part of `text`.
std::vector<std::size_t> places_of(std::string_view text) {
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < text.size() && i < MarkedPart::kMarkedBytes; ++i) {
    if (text[i] == 'x') places.push_back(i);
  }
  return places;
}

// `text`, marked and listed as the walks see it: the unread bytes of a
// block after a byte before them, read; their marks; and the list of them.
struct Listed {
  explicit Listed(const std::string& text) : before("a" + text) {
    const auto* const block = reinterpret_cast<const unsigned char*>(before.data());
    marked_anew = index.index({block + 1, text.size()}, 1);
    list.start(index.part(), index.marks(Kind::kFirst), index.base());
  }
  // The marked byte at `place`, or the end of the part for none.
  const unsigned char* at(std::vector<std::size_t>::const_iterator place,
                          const std::vector<std::size_t>& places) const {
    return place == places.end() ? index.end() : index.base() + *place;
  }
  std::string before;
  MarkIndex index{mark_words_bytewise<x_marks>, 0};
  bool marked_anew = false;
  MarkList list;
};

struct Texts {
  std::size_t size;
  double marked;
};
// Sparse and dense marks, with more marks in a part than the list holds at once.
constexpr Texts kTexts[] = {{1, 1.0},     {63, 0.1},     {64, 1.0},   {65, 0.5},
                            {5000, 0.0},  {5000, 0.005}, {5000, 0.3}, {MarkedPart::kMarkedBytes, 0.01},
                            {70000, 0.3}, {70000, 1.0}};

TEST(MarkListTest, TakesEveryMarkInTurn) {
  std::mt19937 random(7);
  for (const Texts& t : kTexts) {
    const std::string text = text_of(t.size, t.marked, random);
    SCOPED_TRACE(testing::Message() << t.size << " bytes, " << t.marked << " marked");
    Listed listed(text);
    ASSERT_TRUE(listed.marked_anew);
    const MarkIndex& index = listed.index;
    MarkList& list = listed.list;
    const unsigned char* taken = index.base() - 1;
    for (const std::size_t place : places_of(text)) {
      const unsigned char* const marked = index.base() + place;
      // No mark between the last one taken and what peek() gives.
      ASSERT_GT(list.peek(), taken);
      ASSERT_LE(list.peek(), marked);
      ASSERT_EQ(list.next(), marked);
      taken = marked;
    }
    EXPECT_EQ(list.peek(), index.end());
    EXPECT_EQ(list.next(), index.end());
    EXPECT_EQ(list.next(), index.end());
  }
}

TEST(MarkListTest, SeeksForwardAndBack) {
  std::mt19937 random(8);
  for (const Texts& t : kTexts) {
    const std::string text = text_of(t.size, t.marked, random);
    SCOPED_TRACE(testing::Message() << t.size << " bytes, " << t.marked << " marked");
    Listed listed(text);
    const MarkIndex& index = listed.index;
    MarkList& list = listed.list;
    const std::vector<std::size_t> places = places_of(text);
    const std::size_t size = index.part().size();
    std::uniform_int_distribution<std::size_t> anywhere(0, size - 1);
    std::uniform_int_distribution<std::size_t> ahead(0, 150);
    std::size_t to = 0;
    for (int seek = 0; seek < 600; ++seek) {
      // Mostly a little ahead, as the walk seeks; now and then anywhere,
      // back as well.
      to = seek % 4 == 0 ? anywhere(random) : std::min(to + ahead(random), size - 1);
      list.seek(index.base() + to);
      // The first mark at or after `to`, and the one after it.
      auto first = std::lower_bound(places.begin(), places.end(), to);
      // Now and then nothing is taken before the next seek.
      const int steps = seek % 3 == 1 ? 0 : 2;
      ASSERT_LE(list.peek(), listed.at(first, places)) << "after a seek to " << to;
      for (int step = 0; step < steps; ++step, ++first) {
        const unsigned char* const expected = listed.at(first, places);
        ASSERT_LE(list.peek(), expected) << "after a seek to " << to;
        ASSERT_EQ(list.next(), expected) << "after a seek to " << to;
        if (first == places.end()) break;
      }
    }
  }
}

TEST(MarkListTest, EmptyPartHasNoMarks) {
  // The list and a cursor agree that an empty part has no word to look at.
  Listed listed("");
  EXPECT_EQ(listed.index.part().words(), 0U);
  EXPECT_EQ(listed.list.next(), listed.index.end());
  MarkCursor cursor = listed.index.cursor(Kind::kFirst, listed.index.base());
  EXPECT_EQ(cursor.next(), listed.index.end());
}

TEST(MarkListTest, SeeksBackBeforeWhereItListedAgain) {
  // The list's first stretch is full with the marks up to byte 1024; the
  // seek to 2000 lists on from there and takes nothing.
  const std::string text = std::string(1024, 'x') + std::string(2000, 'a') + std::string(1000, 'x');
  Listed listed(text);
  const MarkIndex& index = listed.index;
  MarkList& list = listed.list;
  list.seek(index.base() + 2000);
  list.seek(index.base() + 500);
  EXPECT_EQ(list.next(), index.base() + 500);
  list.seek(index.base() + 2000);
  EXPECT_EQ(list.next(), index.base() + 3024);
}

}  // namespace
}  // namespace simd
