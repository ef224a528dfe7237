#pragma once
// For the benchmarks that compare commands: the commands are timed in turns, one round running
// each of them once, starting with another command every round. Load that comes and goes on the
// machine then falls on all of them alike, and the ratio of two commands is taken within each
// round; the spread of those ratios (min, median, max) is what a benchmark reports.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zoki::test {

struct TSpread {
  double min = 0, median = 0, max = 0;
  bool valid() const { return median > 0; }
};

inline TSpread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// Seconds that `body` takes on the steady clock.
template <class F>
double SecondsOf(F&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TInterleaved {
 public:
  // `timed` runs the command once and returns the seconds it is to be charged with: a command
  // may leave its own set-up out, or divide by the number of calls it made.
  int Add(std::string name, std::function<double()> timed) {
    names_.push_back(std::move(name));
    commands_.push_back(std::move(timed));
    seconds_.emplace_back();
    return int(commands_.size()) - 1;
  }

  // Runs every command once, the first one of the round turning from round to round.
  void Round() {
    const std::size_t n = commands_.size();
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t i = (rounds_ + k) % n;
      seconds_[i].push_back(commands_[i]());
    }
    ++rounds_;
  }

  int Rounds() const { return int(rounds_); }
  const std::string& Name(int command) const { return names_[command]; }
  TSpread Seconds(int command) const { return SpreadOf(seconds_[command]); }

  // Per round: the seconds of `a` over the seconds of `b`, less `bBase` of b (a fixed cost that
  // b pays and a does not, timed in the same round, such as the start of a program).
  TSpread Ratio(int a, int b, int bBase = -1) const {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < rounds_; ++r) {
      const double den = seconds_[b][r] - (bBase >= 0 ? seconds_[bBase][r] : 0.0);
      if (den > 0) ratios.push_back(seconds_[a][r] / den);
    }
    return SpreadOf(std::move(ratios));
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::function<double()>> commands_;
  std::vector<std::vector<double>> seconds_;  // by command, then by round
  std::size_t rounds_ = 0;
};

// One line of a benchmark's summary; the goal holds for the median.
inline void PrintRatio(const std::string& what, const TSpread& s, double goal) {
  if (!s.valid()) {
    std::printf("%s: not measured\n", what.c_str());
    return;
  }
  std::printf("%s: min %.2f / median %.2f / max %.2f (goal <= %g) %s\n", what.c_str(), s.min,
              s.median, s.max, goal, s.median <= goal ? "met" : "MISSED");
}

}  // namespace zoki::test
