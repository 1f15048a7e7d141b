// The connection in a build without libpq: nothing connects, and
// StartJournalDatabase says so before anything tries.
#include "app/db/pg_link.h"

bool DatabaseInBuild() {
  return false;
}

std::string MaskedConninfo(const std::string&) {
  return {};
}

std::string ConninfoProblem(const std::string&, bool) {
  return kDatabaseNotInBuild;
}

TPgLink::~TPgLink() = default;

void TPgLink::Close() {}

std::string TPgLink::User() const {
  return {};
}

TDbProblem TPgLink::Connect(const std::string&, int) {
  return {DbFailure::kConnect, kDatabaseNotInBuild};
}

TDbProblem TPgLink::Exec(const std::string&, const TPgParams&, int, std::vector<TPgRow>*) {
  return {DbFailure::kConnect, kDatabaseNotInBuild};
}
