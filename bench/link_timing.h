#pragma once
// ReadL transactions timed one after another on a port, and their report.

#include <string>
#include <vector>

// Sorted transaction times in milliseconds, on the port at path.
std::vector<double> TimeReadL(const std::string& path);
double Median(const std::vector<double>& ms);
// One line: min, median, p95 and max of a run.
void Report(const std::string& what, const std::vector<double>& ms);

// Runs against peers of its own and reports each; gives the simulated sensor's
// times. Where the system has no pseudo-terminals it raises Exception.
std::vector<double> TimeLocalPeers();
