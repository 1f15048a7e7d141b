#pragma once
// ReadL transactions timed one after another on a port, and their report.

#include <string>
#include <vector>

// Sorted transaction times in milliseconds, on the port at path.
std::vector<double> TimeReadL(const std::string& path);
double Median(const std::vector<double>& ms);
// One line: min, median, p95 and max of a run.
void Report(const std::string& what, const std::vector<double>& ms);

// Whether this system has peers of its own (pseudo-terminals, a loopback server).
bool HasLocalPeers();
// Runs against peers of its own and reports each; gives the simulated sensor's
// times. Where the system has no pseudo-terminals it raises Exception.
std::vector<double> TimeLocalPeers();

struct NamedTimes {
  std::string name;
  std::vector<double> ms;
};
// The simulated sensor on each kind of network line on 127.0.0.1, reported each.
std::vector<NamedTimes> TimeNetworkPeers();
