#include "bench/link_timing.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "device/modbus.h"

namespace {

constexpr int kTransactions = 200;

}  // namespace

std::vector<double> TimeReadL(const std::string& path) {
  TModbus link;
  link.SetParity(0);
  link.SetPortName(path);
  link.Open();
  std::vector<double> ms;
  ms.reserve(kTransactions);
  for (int i = 0; i < kTransactions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    double l = 0;
    link.ReadL(l);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  link.Close();
  std::sort(ms.begin(), ms.end());
  return ms;
}

double Median(const std::vector<double>& ms) {
  return ms[ms.size() / 2];
}

void Report(const std::string& what, const std::vector<double>& ms) {
  fmt::print("{}: ReadL x{}: min {:.3f} ms, median {:.3f} ms, p95 {:.3f} ms, max {:.3f} ms\n", what,
             ms.size(), ms.front(), Median(ms), ms[ms.size() * 95 / 100], ms.back());
}
