// The program of bench/compare: two builds of the filters, side a and side b
// (compare_side.cc), timed in one process over the same board in memory.
// Each round runs each filter of each side once, in an order drawn anew, so
// that a slow spell of the machine falls on both sides alike; the figure is
// the median over the rounds of side b's time over side a's in the same
// round. CPU time of the thread, as the programs run on one.
//
//   compare ROUNDS KIND MIB    (KIND: crlf, lf, cr or t-dense)
//
// Writes a line for each filter: its name, the median times of side a and
// side b in ms, the median ratio, and "same" or "differ" for the outputs.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "testing/board.h"

namespace compare_a {
std::string_view patched(const std::string& board);
std::string_view cloned(const std::string& board);
}  // namespace compare_a
namespace compare_b {
std::string_view patched(const std::string& board);
std::string_view cloned(const std::string& board);
}  // namespace compare_b

namespace {

using Filter = std::string_view (*)(const std::string&);

struct Row {
  const char* name;
  Filter a;
  Filter b;
  std::vector<double> a_ms;
  std::vector<double> b_ms;
  bool same = true;
};

double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double timed(Filter filter, const std::string& board) {
  const double start = thread_ms();
  filter(board);
  return thread_ms() - start;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool kind_of(const std::string& name, bench::BoardKind& kind) {
  if (name == "crlf")
    kind = bench::BoardKind::kCrLf;
  else if (name == "lf")
    kind = bench::BoardKind::kLf;
  else if (name == "cr")
    kind = bench::BoardKind::kCr;
  else if (name == "t-dense")
    kind = bench::BoardKind::kTDense;
  else
    return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BoardKind kind{};
  const int rounds = argc == 4 ? std::atoi(argv[1]) : 0;
  const long mib = argc == 4 ? std::atol(argv[3]) : 0;
  if (argc != 4 || rounds < 1 || mib < 1 || !kind_of(argv[2], kind)) {
    std::fprintf(stderr, "usage: compare ROUNDS crlf|lf|cr|t-dense MIB\n");
    return 2;
  }
  const std::string board = bench::board_text(static_cast<std::uint64_t>(mib) << 20, kind);
  std::vector<Row> rows = {{"brdpatch", compare_a::patched, compare_b::patched, {}, {}},
                           {"brdclone 1", compare_a::cloned, compare_b::cloned, {}, {}}};
  for (Row& row : rows) row.same = row.a(board) == std::string(row.b(board));

  // A run of one filter of one side, each a draw of the order.
  struct Run {
    Row* row;
    bool side_b;
  };
  std::vector<Run> order;
  for (Row& row : rows) order.insert(order.end(), {{&row, false}, {&row, true}});
  std::mt19937 random(20261225);
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), random);
    for (const Run& run : order) {
      if (run.side_b)
        run.row->b_ms.push_back(timed(run.row->b, board));
      else
        run.row->a_ms.push_back(timed(run.row->a, board));
    }
  }
  for (const Row& row : rows) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < row.a_ms.size(); ++i) ratios.push_back(row.b_ms[i] / row.a_ms[i]);
    std::printf("%s\t%.3f\t%.3f\t%.4f\t%s\n", row.name, median(row.a_ms), median(row.b_ms), median(ratios),
                row.same ? "same" : "differ");
  }
  return 0;
}
