// TLog against spdlog's asynchronous logger: lines per second until every line
// is on disk, and the cost of one logging call. Both write the same unique
// lines in the same line format to files in one directory, runs alternating.
// Usage: log_bench [--lines N] [--calls N] [--pairs N] [--dir PATH]

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <spdlog/version.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "log/log.h"
#include "platform/file.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every message is this prefix followed by a nine-digit id. Sizes are in bytes of the UTF-8 text,
// so the Cyrillic prefix counts more bytes than characters.
constexpr std::string_view kPrefix = "Принят отсчёт перемещения датчика, № ";
constexpr size_t kIdDigits = 9;
constexpr size_t kPayloadSize = kPrefix.size() + kIdDigits;
// "dd.mm.yyyy hh:nn:ss: [I] " in front, CR LF behind.
constexpr std::string_view kTag = ": [I] ";
// 19 is the length of the date and time that TimeShaped checks; the 2 is CR LF. Verify rejects any
// line of another byte length.
constexpr size_t kLineSize = 19 + kTag.size() + kPayloadSize + 2;

// Builds the unique message of an id without allocating, the same for both loggers.
class Payload {
 public:
  // The prefix is copied once; Make only overwrites the digits behind it.
  Payload() { std::memcpy(buf_, kPrefix.data(), kPrefix.size()); }
  // Digits are written from the last position backwards and zero-padded: id 42 gives 000000042.
  // ParseOptions keeps ids below 10^9. The returned view points into buf_, so the next call
  // changes it.
  std::string_view Make(uint32_t id) {
    char* p = buf_ + kPayloadSize;
    for (size_t i = 0; i < kIdDigits; ++i, id /= 10) *--p = static_cast<char>('0' + id % 10);
    return {buf_, kPayloadSize};
  }

 private:
  char buf_[kPayloadSize];
};

// Makes the file's data durable, as the loggers' own flush rules do not cover
// lines written without a flush flag.
void SyncFile(const fs::path& file) {
  // A second handle, opened for append, serves only to sync data already written. On failure the
  // process exits with status 2.
  platform::FileHandle f = platform::OpenForAppend(file.string());
  if (!f.Valid() || !platform::SyncData(f.Get())) {
    std::fprintf(stderr, "log_bench: cannot sync %s\n", file.c_str());
    std::exit(2);
  }
}

class OurLogger {
 public:
  static constexpr const char* kName = "TLog";
  // Holding TLog in an optional lets Finish destroy it at a chosen point, before the timer stops,
  // rather than at the end of the scope.
  explicit OurLogger(const fs::path& file) : log_(std::in_place, file.string()) {
    log_->SetLevel(llInfo);
  }
  void Write(std::string_view text) { log_->Write(text, llInfo); }
  // Destruction joins the writer once it has written every queued line.
  void Finish() { log_.reset(); }

 private:
  std::optional<TLog> log_;
};

class SpdLogger {
 public:
  static constexpr const char* kName = "spdlog";
  explicit SpdLogger(const fs::path& file) {
    // Each construction installs a new global pool, so every run starts with an empty queue.
    spdlog::init_thread_pool(8192, 1);  // spdlog's defaults: queue of 8192, one worker
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(file.string(), true);
    logger_ = std::make_shared<spdlog::async_logger>(
        "bench", std::move(sink), spdlog::thread_pool(), spdlog::async_overflow_policy::block);
    // %L prints the short level letter, matching kTag's [I]. With the CR LF ending, spdlog's lines
    // are the same size as TLog's, so one Verify checks both.
    logger_->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%d.%m.%Y %H:%M:%S: [%L] %v", spdlog::pattern_time_type::local, "\r\n"));
    logger_->set_level(spdlog::level::info);
  }
  void Write(std::string_view text) {
    logger_->log(spdlog::level::info, spdlog::string_view_t(text.data(), text.size()));
  }
  // The pool's destructor joins its worker after the queue has run dry.
  void Finish() {
    logger_->flush();
    logger_.reset();
    spdlog::shutdown();
  }

 private:
  std::shared_ptr<spdlog::async_logger> logger_;
};

// Counts are summed over every file read back for one logger; only TLog's decide the exit status.
struct Check {
  uint64_t lost = 0;        // ids never seen
  uint64_t malformed = 0;   // lines not of the expected shape, torn ones included
  uint64_t duplicated = 0;  // ids seen more than once
  Check& operator+=(const Check& o) {
    lost += o.lost;
    malformed += o.malformed;
    duplicated += o.duplicated;
    return *this;
  }
};

bool Digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks only the positions of digits and separators of dd.mm.yyyy hh:nn:ss, not whether the date
// exists.
bool TimeShaped(std::string_view t) {
  return t.size() == 19 && Digits(t.substr(0, 2)) && t[2] == '.' && Digits(t.substr(3, 2)) &&
         t[5] == '.' && Digits(t.substr(6, 4)) && t[10] == ' ' && Digits(t.substr(11, 2)) &&
         t[13] == ':' && Digits(t.substr(14, 2)) && t[16] == ':' && Digits(t.substr(17, 2));
}

// Reads the file back: every line well-formed and each of the ids 0..expected-1 exactly once.
Check Verify(const fs::path& file, uint32_t expected) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  const std::string text = std::move(buf).str();
  std::vector<uint8_t> seen(expected, 0);
  Check check;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    // A last fragment with no newline is a torn line: it counts once as malformed and the scan
    // ends.
    if (end == std::string::npos) {
      ++check.malformed;
      break;
    }
    // The view includes the newline, so a well-formed line ends in CR LF and has exactly kLineSize
    // bytes.
    const std::string_view line(text.data() + pos, end + 1 - pos);
    pos = end + 1;
    const std::string_view id_text = line.substr(19 + kTag.size() + kPrefix.size(), kIdDigits);
    if (line.size() != kLineSize || !TimeShaped(line.substr(0, 19)) ||
        line.substr(19, kTag.size()) != kTag ||
        line.substr(19 + kTag.size(), kPrefix.size()) != kPrefix || !Digits(id_text) ||
        line.substr(kLineSize - 2) != "\r\n") {
      ++check.malformed;
      continue;
    }
    const uint64_t id = std::strtoull(std::string(id_text).c_str(), nullptr, 10);
    // An id outside 0..expected-1 counts as malformed, not as lost.
    if (id >= expected) {
      ++check.malformed;
    } else if (seen[id]++ != 0) {
      ++check.duplicated;
    }
  }
  // Lost ids are those whose counter is still zero after the whole file.
  check.lost = static_cast<uint64_t>(std::count(seen.begin(), seen.end(), 0));
  return check;
}

struct Options {
  uint32_t lines = 1'000'000;
  uint32_t calls = 200'000;
  int pairs = 5;
  fs::path dir;
};

struct Totals {
  Check ours;
  Check theirs;
};

// Random names are tried until create_directory makes a new one. An existing name returns false
// and is retried; other failures throw and reach main.
fs::path MakeRunDir(const fs::path& base) {
  std::random_device rd;
  for (;;) {
    fs::path dir = base / ("log_bench." + std::to_string(rd()));
    if (fs::create_directory(dir)) return dir;
  }
}

// Lines per second from the first call until every line is in the file and synced.
template <class Logger>
double Throughput(const Options& opt, int producers, Check& check) {
  // Every run for a logger uses the same file name. The file is removed after it is checked, so
  // each run starts afresh.
  const fs::path file = opt.dir / (std::string(Logger::kName) + ".log");
  double rate;
  {
    Logger logger(file);
    // Producers spin on go so that they all start together, after the clock is read.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < producers; ++t) {
      threads.emplace_back([&, t] {
        // Ids are split into contiguous ranges, computed in 64 bits: 1,000,000 lines over two
        // producers gives 0..499,999 and 500,000..999,999.
        const uint32_t first = static_cast<uint32_t>(uint64_t{opt.lines} * t / producers);
        const uint32_t last = static_cast<uint32_t>(uint64_t{opt.lines} * (t + 1) / producers);
        Payload payload;
        while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
        for (uint32_t id = first; id < last; ++id) logger.Write(payload.Make(id));
      });
    }
    // The clock starts before go is released and stops only after Finish and SyncFile, so the rate
    // covers every line reaching disk.
    const Clock::time_point start = Clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& th : threads) th.join();
    logger.Finish();
    SyncFile(file);
    const std::chrono::duration<double> took = Clock::now() - start;
    // For example, 1,000,000 lines in 2.5 s gives 400,000 lines/s.
    rate = opt.lines / took.count();
  }
  // Verify runs after the logger's scope has closed, when nothing writes the file any longer.
  check += Verify(file, opt.lines);
  fs::remove(file);
  return rate;
}

struct Percentiles {
  double p50 = 0, p99 = 0, p999 = 0;
};

// Nanoseconds of single calls from one producer.
template <class Logger>
Percentiles Latency(const Options& opt, Check& check) {
  const fs::path file = opt.dir / (std::string(Logger::kName) + ".lat.log");
  std::vector<uint32_t> ns(opt.calls);
  {
    Logger logger(file);
    Payload payload;
    for (uint32_t id = 0; id < opt.calls; ++id) {
      const std::string_view text = payload.Make(id);
      // Only the logging call is timed; the message is built before t0.
      const Clock::time_point t0 = Clock::now();
      logger.Write(text);
      const Clock::time_point t1 = Clock::now();
      ns[id] = static_cast<uint32_t>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
    }
    // Finish is left out of the timing here; it only completes the file for Verify.
    logger.Finish();
  }
  check += Verify(file, opt.calls);
  fs::remove(file);
  std::sort(ns.begin(), ns.end());
  // Percentiles index the sorted times: with 200,000 calls, p99 is ns[198000] and p99.9 is
  // ns[199800]. The min keeps the index inside the vector for small counts.
  auto at = [&](double q) {
    return double(ns[std::min(ns.size() - 1, static_cast<size_t>(q * ns.size()))]);
  };
  return {at(0.50), at(0.99), at(0.999)};
}

// Sorts a copy. An even count averages the two middle values: 4 runs give the mean of the 2nd and
// the 3rd.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool ParseOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every option needs a value, so an argument with none after it fails the parse.
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--lines") {
      // strtoul gives 0 for text that is not a number, and the final check rejects 0.
      opt.lines = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (arg == "--calls") {
      opt.calls = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    } else if (arg == "--pairs") {
      opt.pairs = std::atoi(value);
    } else if (arg == "--dir") {
      opt.dir = value;
    } else {
      return false;
    }
  }
  // Numbers must fit the nine digits of a message.
  constexpr uint32_t kMaxId = 1'000'000'000;
  // Both counts stay below 10^9, so the largest id, count - 1, fits in the nine digits.
  return opt.lines > 0 && opt.calls > 0 && opt.pairs > 0 && opt.lines < kMaxId &&
         opt.calls < kMaxId;
}

int Run(Options opt) {
  std::error_code ec;
  // An empty --dir means the system's temporary directory. Either way, the files go in a fresh
  // subdirectory.
  const fs::path base = opt.dir.empty() ? fs::temp_directory_path() : opt.dir;
  opt.dir = MakeRunDir(base);

  std::printf(
      "log_bench: %u lines of %zu bytes (%zu-byte messages) at llInfo, %d pairs after a warm-up\n",
      opt.lines, kLineSize, kPayloadSize, opt.pairs);
  std::printf("files in %s\n", opt.dir.c_str());
  std::printf(
      "spdlog %d.%d.%d: async_logger, init_thread_pool(8192, 1) (its default queue and one "
      "worker),\n"
      "  async_overflow_policy::block, basic_file_sink_mt, pattern \"%%d.%%m.%%Y %%H:%%M:%%S: "
      "[%%L] %%v\", eol CR LF\n\n",
      SPDLOG_VER_MAJOR, SPDLOG_VER_MINOR, SPDLOG_VER_PATCH);

  Totals totals;
  struct Row {
    int producers;
    std::vector<double> ours, theirs;
  };
  std::vector<Row> rows = {{1, {}, {}}, {2, {}, {}}};
  for (Row& row : rows) {
    // Warm-up: one run of each logger whose rates are dropped, though its file checks still count.
    Throughput<OurLogger>(opt, row.producers, totals.ours);
    Throughput<SpdLogger>(opt, row.producers, totals.theirs);
    // Within each pair the runs alternate TLog, then spdlog, so drift over time affects both
    // alike.
    for (int pair = 0; pair < opt.pairs; ++pair) {
      row.ours.push_back(Throughput<OurLogger>(opt, row.producers, totals.ours));
      row.theirs.push_back(Throughput<SpdLogger>(opt, row.producers, totals.theirs));
      std::printf("  %d producer(s), pair %d: TLog %10.0f  spdlog %10.0f lines/s\n", row.producers,
                  pair + 1, row.ours.back(), row.theirs.back());
      std::fflush(stdout);
    }
  }

  // Indexes 0, 1 and 2 hold the p50, p99 and p99.9 of each pair.
  std::vector<double> our_p[3], their_p[3];
  // A latency warm-up as above: checked, but not reported.
  Latency<OurLogger>(opt, totals.ours);
  Latency<SpdLogger>(opt, totals.theirs);
  for (int pair = 0; pair < opt.pairs; ++pair) {
    const Percentiles o = Latency<OurLogger>(opt, totals.ours);
    const Percentiles t = Latency<SpdLogger>(opt, totals.theirs);
    our_p[0].push_back(o.p50), our_p[1].push_back(o.p99), our_p[2].push_back(o.p999);
    their_p[0].push_back(t.p50), their_p[1].push_back(t.p99), their_p[2].push_back(t.p999);
    std::printf(
        "  latency pair %d: TLog p50 %.0f p99 %.0f p99.9 %.0f  spdlog p50 %.0f p99 %.0f p99.9 %.0f "
        "ns\n",
        pair + 1, o.p50, o.p99, o.p999, t.p50, t.p99, t.p999);
    std::fflush(stdout);
  }

  std::printf("\nthroughput, lines/s until every line is synced (median of %d runs)\n", opt.pairs);
  std::printf("  %-10s %12s %12s %8s\n", "producers", "TLog", "spdlog", "ratio");
  double throughput_ratio = 0;
  for (const Row& row : rows) {
    const double o = Median(row.ours), t = Median(row.theirs);
    std::printf("  %-10d %12.0f %12.0f %8.2f\n", row.producers, o, t, o / t);
    // This relies on the one-producer row coming first: that row sets the ratio, and the next row
    // can only lower it.
    throughput_ratio = row.producers == 1 ? o / t : std::min(throughput_ratio, o / t);
  }
  std::printf("\nlatency of one call, ns, %u calls from one producer (median of %d runs)\n",
              opt.calls, opt.pairs);
  std::printf("  %-10s %8s %8s %8s\n", "", "p50", "p99", "p99.9");
  double om[3], tm[3];
  for (int i = 0; i < 3; ++i) om[i] = Median(our_p[i]), tm[i] = Median(their_p[i]);
  std::printf("  %-10s %8.0f %8.0f %8.0f\n", "TLog", om[0], om[1], om[2]);
  std::printf("  %-10s %8.0f %8.0f %8.0f\n", "spdlog", tm[0], tm[1], tm[2]);
  std::printf("  %-10s %8.2f %8.2f %8.2f\n", "ratio", om[0] / tm[0], om[1] / tm[1], om[2] / tm[2]);
  std::printf("\nfiles read back: %-7s lost %llu, malformed %llu, duplicated %llu\n", "TLog",
              static_cast<unsigned long long>(totals.ours.lost),
              static_cast<unsigned long long>(totals.ours.malformed),
              static_cast<unsigned long long>(totals.ours.duplicated));
  std::printf("                  %-7s lost %llu, malformed %llu, duplicated %llu\n", "spdlog",
              static_cast<unsigned long long>(totals.theirs.lost),
              static_cast<unsigned long long>(totals.theirs.malformed),
              static_cast<unsigned long long>(totals.theirs.duplicated));
  std::printf("(throughput_ratio is the lower of the two producer rows)\n");
  // The run directory is removed, with errors ignored through ec.
  fs::remove_all(opt.dir, ec);

  std::printf("log_bench: throughput_ratio=%.2f p50_ratio=%.2f p99_ratio=%.2f lost=%llu\n",
              throughput_ratio, om[0] / tm[0], om[1] / tm[1],
              static_cast<unsigned long long>(totals.ours.lost));
  // Only TLog's checks decide the status; spdlog's are printed but never fail the run.
  return totals.ours.lost == 0 && totals.ours.malformed == 0 && totals.ours.duplicated == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  // Usage errors and exceptions both exit with 2, so status 1 means only that TLog lost, tore or
  // duplicated lines.
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(stderr, "usage: log_bench [--lines N] [--calls N] [--pairs N] [--dir PATH]\n");
    return 2;
  }
  try {
    return Run(opt);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "log_bench: %s\n", e.what());
    return 2;
  }
}
