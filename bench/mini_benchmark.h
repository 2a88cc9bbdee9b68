// A small stand-in for the part of Google Benchmark's interface that the
// picture benchmarks use, for the Windows build (Debian ships the library for
// the host only). It runs each benchmark for about half a second and prints
// one line per benchmark with its time per iteration and its counters.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond };

// Drives one run of a benchmark through a range-for over the state itself. begin() starts the
// clock, each pass lowers remaining_, and the comparison that ends the loop stops the clock, so
// set-up before the loop is not in the printed time.
class State {
 public:
  explicit State(int64_t iterations) : remaining_(iterations) {}
  struct Value {
    ~Value() {}  // not trivial: a loop variable nobody reads draws no warning
  };
  struct Iterator {
    State* state;
    // Both iterators point at the same state, so the argument is ignored and remaining_ alone
    // decides.
    bool operator!=(const Iterator&) const {
      if (state->remaining_ > 0) return true;
      state->stop_ = std::chrono::steady_clock::now();
      return false;
    }
    void operator++() { --state->remaining_; }
    Value operator*() const { return {}; }
  };
  Iterator begin() {
    start_ = std::chrono::steady_clock::now();
    return {this};
  }
  Iterator end() { return {this}; }
  void SetBytesProcessed(int64_t bytes) { bytes_ = bytes; }
  void PauseTiming() {}  // the counters carry the timings that matter
  void ResumeTiming() {}
  void SkipWithError(const char* message) {
    // The pointer is kept, not the text, and RunAll prints it after the function has returned, so
    // the message must outlive the call. The current pass still finishes and its ++ takes
    // remaining_ to -1, which is why the loop tests for more than zero.
    error_ = message;
    remaining_ = 0;
  }
  std::map<std::string, double> counters;
  const char* error_ = nullptr;
  int64_t bytes_ = 0;
  std::chrono::steady_clock::time_point start_, stop_;  // of the timed loop

 private:
  int64_t remaining_;
};

inline void ClobberMemory() { asm volatile("" : : : "memory"); }
template <typename T>
inline void DoNotOptimize(const T& value) {
  // The empty instruction takes the value's address and claims to touch memory, so the compiler
  // has to produce the value.
  asm volatile("" : : "g"(&value) : "memory");
}

namespace internal {

struct Entry {
  const char* name;
  void (*function)(State&);
  TimeUnit unit = kNanosecond;
  Entry* Unit(TimeUnit u) {
    unit = u;
    return this;
  }
};

inline std::pair<int, char**>& Arguments() {
  static std::pair<int, char**> arguments{0, nullptr};
  return arguments;
}

// A local static exists from the first call, so entries can register during static initialisation
// in whatever order the source files are set up.
inline std::vector<Entry*>& Registry() {
  static std::vector<Entry*> entries;
  return entries;
}

inline Entry* Register(const char* name, void (*function)(State&)) {
  Entry* entry = new Entry{name, function};
  Registry().push_back(entry);
  return entry;
}

inline int RunAll(int argc, char** argv) {
  const char* filter = nullptr;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
  for (Entry* e : Registry()) {
    if (filter && !std::strstr(e->name, filter)) continue;
    int64_t iterations = 1;
    double seconds = 0;
    State* last = nullptr;
    for (;;) {
      delete last;
      last = new State(iterations);
      const auto start = std::chrono::steady_clock::now();
      e->function(*last);
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (last->error_ || seconds > 0.5 || iterations > (int64_t(1) << 30)) break;
      // A body of 1 ms runs 1, 10 and 100 times, then 200, 400 and 800, where 0.8 s passes the
      // half-second limit. The wall time steering this covers the whole function, set-up included,
      // unlike the printed loop time.
      iterations *= seconds < 0.05 ? 10 : 2;
    }
    const double scale = e->unit == kMillisecond ? 1e3 : e->unit == kMicrosecond ? 1e6 : 1e9;
    const char* unit = e->unit == kMillisecond ? "ms" : e->unit == kMicrosecond ? "us" : "ns";
    const double loop = std::chrono::duration<double>(last->stop_ - last->start_).count();
    std::printf("%-40s %10.3f %s %8lld", e->name, loop / double(iterations) * scale, unit,
                static_cast<long long>(iterations));
    if (last->error_) std::printf(" ERROR: %s", last->error_);
    for (const auto& [name, value] : last->counters) std::printf(" %s=%.3f", name.c_str(), value);
    std::printf("\n");
    delete last;
  }
  return 0;
}

}  // namespace internal

inline void Initialize(int* argc, char** argv) {
  internal::Arguments() = {*argc, argv};
}
// Printed before the results.
inline void AddCustomContext(const std::string& key, const std::string& value) {
  std::printf("%s: %s\n", key.c_str(), value.c_str());
}
inline void RunSpecifiedBenchmarks() { internal::RunAll(internal::Arguments().first, internal::Arguments().second); }

}  // namespace benchmark

#define TW_BENCHMARK_CONCAT2(a, b) a##b
#define TW_BENCHMARK_CONCAT(a, b) TW_BENCHMARK_CONCAT2(a, b)
// The variable holds the Entry pointer, so ->Unit(...) can follow the macro and still be part of
// its initialiser. Its name ends in the line number, which allows one use per source line.
#define BENCHMARK(function)                                                                       \
  [[maybe_unused]] static ::benchmark::internal::Entry* TW_BENCHMARK_CONCAT(tw_benchmark_, __LINE__) = \
      ::benchmark::internal::Register(#function, function)
#define BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return ::benchmark::internal::RunAll(argc, argv); }
