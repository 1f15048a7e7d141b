// Rotation of a 64 MB log against Debian's "zip -q -6" of the same file, in
// alternating pairs, and the peak memory of a process that only rotates.
// Run by hand: bin/rotate_bench [work folder]; bin/rotate_bench --make-log <file>
// writes just the sample log.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/rotate_archive.h"
#include "platform/exe_path.h"

// The spawned child gets this process's environment, so posix_spawnp searches the PATH found there
// for "zip".
extern char** environ;

namespace {

namespace fs = std::filesystem;

// 64 << 20 = 67,108,864 bytes. MakeLog stops after the first line that reaches this count, so the
// sample can be longer than this by up to one line.
constexpr size_t kLogBytes = 64u << 20;
// With 5 pairs, the median taken at the end is ratios[2], the third of the sorted ratios.
constexpr int kPairs = 5;

// Lines as the link writes them, with time, frames and values moving on.
void MakeLog(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  std::string line;
  size_t written = 0;
  unsigned seed = 12345;
  // A linear congruential step on a fixed seed. It returns bits 16..30 of the new seed (0..32767),
  // so every run writes the same log.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (unsigned i = 0; written < kLogBytes; ++i) {
    char head[32], body[160];
    // Seconds start at 08:00:00 and advance once per seven lines, so each seven-line cycle shares
    // one time. For example, i = 7 gives t = 28801, which prints as 08:00:01.
    const unsigned t = 8 * 3600 + i / 7;
    std::snprintf(head, sizeof head, "%02u.%02u.2026 %02u:%02u:%02u: ", 16 + t / 86400 % 10, 12u,
                  t / 3600 % 24, t / 60 % 60, t % 60);
    // r is drawn once per line. The cases that print bytes call next() again, so how many values a
    // line uses depends on its kind.
    const unsigned r = next();
    // i % 7 sets a fixed order of line kinds: open port, request, reply, L value, T value, a write
    // request or an error, close port.
    switch (i % 7) {
      case 0:
        std::snprintf(body, sizeof body, "[D] Открыт порт COM%u", r % 8 + 1);
        break;
      case 1:
        std::snprintf(body, sizeof body, "[D] Передано: %02X 03 00 02 00 02 %02X %02X", r % 247 + 1,
                      next() & 0xff, next() & 0xff);
        break;
      case 2:
        std::snprintf(body, sizeof body, "[D] Принято: %02X 03 04 %02X %02X %02X %02X %02X %02X",
                      r % 247 + 1, next() & 0xff, next() & 0xff, next() & 0xff, next() & 0xff,
                      next() & 0xff, next() & 0xff);
        break;
      case 3:
        std::snprintf(body, sizeof body, "[I] Принято: L=%u.%03u", r % 100, next() % 1000);
        break;
      case 4:
        std::snprintf(body, sizeof body, "[I] Принято: T=%u.%u", r % 60, next() % 10);
        break;
      case 5:
        // When r % 13 is 0, the fifth line of the cycle becomes a no-reply error instead of a
        // write request.
        if (r % 13 == 0)
          std::snprintf(body, sizeof body, "[E] Нет ответа от устройства (адрес %u)", r % 247 + 1);
        else
          std::snprintf(body, sizeof body, "[D] Передано: %02X 10 00 14 00 01 02 00 %02X %02X %02X",
                        r % 247 + 1, next() & 0xff, next() & 0xff, next() & 0xff);
        break;
      default:
        std::snprintf(body, sizeof body, "[D] Закрыт порт COM%u", r % 8 + 1);
        break;
    }
    // assign reuses the line buffer. Each line ends in CR LF.
    line.assign(head).append(body).append("\r\n");
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    // The count includes the CR LF. The loop test runs before each line.
    written += line.size();
  }
}

// Uses steady_clock, so a wall-clock change during a turn cannot distort the time.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Runs argv to its end; its peak resident set in KiB, or -1.
long Run(const std::vector<std::string>& args) {
  // The pointers point into the strings of args, which outlive the spawn. The list ends with
  // nullptr, as exec-style argument vectors require.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // A spawn error returns -1 before any wait.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  // wait4 blocks for this child alone and fills usage with its resource figures. A failed wait,
  // death by a signal, or a nonzero exit status each give -1.
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

// Deletes every .zip in dir, so neither tool finds an archive from an earlier turn; zip would
// otherwise update an existing archive. It then restores tool.log from the untouched source, so
// each turn packs the same bytes.
void Fresh(const std::string& source, const std::string& log, const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".zip") fs::remove(e.path());
  fs::copy_file(source, log, fs::copy_options::overwrite_existing);
}

}  // namespace

int main(int argc, char** argv) {
  // The child that does nothing but one rotation, for the memory figure.
  if (argc == 4 && std::strcmp(argv[1], "--rotate-only") == 0)
    return RotateLogFile(argv[2], argv[3], 1) ? 0 : 1;
  // Only the sample log, to try other packers on it by hand.
  if (argc == 3 && std::strcmp(argv[1], "--make-log") == 0) {
    MakeLog(argv[2]);
    return 0;
  }

  // When no folder is given, the process id in the name keeps runs started at the same time apart.
  const fs::path dir =
      argc > 1 ? fs::path(argv[1])
               : fs::temp_directory_path() / ("rotate_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string source = (dir / "source.txt").string();
  const std::string log = (dir / "tool.log").string();
  // RotateLogFile(log, base, 1) leaves its archive at base + ".1.zip", which the timing loop
  // reads.
  const std::string base = (dir / "tool").string();
  const std::string theirs = (dir / "zip.zip").string();
  std::printf("making a %zu MB log in %s\n", kLogBytes >> 20, dir.c_str());
  MakeLog(source);

  std::vector<double> ratios;
  // Each turn overwrites these sizes, so the figures printed come from the last pair.
  uintmax_t ours_size = 0, zip_size = 0;
  for (int pair = 0; pair < kPairs; ++pair) {
    double ours = 0, zip = 0;
    for (int turn = 0; turn < 2; ++turn) {
      Fresh(source, log, dir);
      // Even-indexed pairs rotate first and odd-indexed pairs zip first. Neither tool therefore
      // always runs straight after the copy.
      if ((turn == 0) == (pair % 2 == 0)) {
        const auto start = std::chrono::steady_clock::now();
        // A failure ends the bench with exit status 1 and leaves dir in place.
        if (!RotateLogFile(log, base, 1)) {
          std::fprintf(stderr, "rotation failed\n");
          return 1;
        }
        ours = Seconds(start);
        ours_size = fs::file_size(base + ".1.zip");
      } else {
        const auto start = std::chrono::steady_clock::now();
        // -q is quiet, -6 is the compression level, and -j stores the file without its folder. The
        // measured time includes starting the zip process.
        if (Run({"zip", "-q", "-6", "-j", theirs, log}) < 0) {
          std::fprintf(stderr, "zip failed (is Debian's zip installed?)\n");
          return 1;
        }
        zip = Seconds(start);
        zip_size = fs::file_size(theirs);
      }
    }
    std::printf("pair %d: ours %.3f s, zip %.3f s\n", pair + 1, ours, zip);
    // A ratio below 1 means the rotation was faster than zip in that pair.
    ratios.push_back(ours / zip);
  }
  std::printf("archive sizes: ours %ju bytes, zip %ju bytes (log %zu bytes)\n", ours_size, zip_size,
              kLogBytes);

  Fresh(source, log, dir);
  // Re-runs this same program with --rotate-only. The peak then belongs to a process that only
  // rotates, without the generated log or earlier turns in its memory.
  const long peak_kib = Run({platform::ExecutablePath(), "--rotate-only", log, base});
  if (peak_kib < 0) {
    std::fprintf(stderr, "the rotating child failed\n");
    return 1;
  }
  // Removes the whole folder, including one named on the command line.
  fs::remove_all(dir);
  // The median pair, so one pair slowed by a neighbour on the machine does not decide.
  std::sort(ratios.begin(), ratios.end());
  // The peak in KiB divided by 1024 gives MiB.
  std::printf("rotate_bench: time_ratio=%.3f peak_rss_mb=%.1f\n", ratios[ratios.size() / 2],
              static_cast<double>(peak_kib) / 1024.0);
  return 0;
}
