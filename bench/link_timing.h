#pragma once
// ReadL transactions timed one after another on a port, and their report.

#include <string>
#include <vector>

#include "device/transport.h"

// Sorted transaction times in milliseconds, on the port at path; opened with
// opener when one is given. A transaction that fails is left out (the log has
// it); raises Exception when none succeeded.
std::vector<double> TimeReadL(const std::string& path, TransportOpener opener = {});
double Median(const std::vector<double>& ms);
// One line: how many succeeded, min, median, p95 and max of a run.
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

// The simulated sensor keeping the time of RS-485 at 9600 8N1 with its
// default turnaround (krt-n56-sim --wire-timing): in process, and on the lines
// of its own this system has; reported each.
std::vector<NamedTimes> TimeWireTimedPeers();
// The same in process alone.
NamedTimes TimeWireTimedInProcess();
