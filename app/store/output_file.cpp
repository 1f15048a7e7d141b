/*
 * Writes an output file without touching the target until Commit. Data goes to a new temporary
 * file beside the target, and Commit syncs it and renames it over the target. Any failure removes
 * the temporary file and raises a logged file error built from what_, the path and the reason. The
 * destructor removes an uncommitted temporary file.
 */
#include "app/store/output_file.h"

#include <random>

#include "log/failure.h"
#include "platform/os_error.h"
#include "platform/output_file.h"
#include "platform/shared_file.h"

namespace {

// A name beside the target that someone else took (a planted link or FIFO)
// is left alone for a name nobody can guess.
constexpr int kTempNameTries = 8;

std::string RandomSuffix() {
  static const char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string suffix;
  // Twelve hexadecimal digits from random_device.
  for (int i = 0; i < 12; ++i) suffix += kDigits[random() % 16];
  return suffix;
}

}  // namespace

TOutputFile::TOutputFile(std::string path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
  const platform::OpenRefusal refusal = platform::OutputTarget(path_, target_);
  if (refusal != platform::OpenRefusal::kNone) Fail(platform::RefusalText(refusal));
  // The first try is "<target>.part" and each later one is "<target>.<12 hex>.part". The loop
  // stops on success, on a failure other than a taken name, or after eight tries.
  for (int i = 0; i < kTempNameTries && !file_.Valid(); ++i) {
    temp_ = target_;
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "." + string.
    if (i > 0) temp_.append(".").append(RandomSuffix());
    temp_ += ".part";
    file_ = platform::CreateNewFileLike(temp_, target_);
    if (!file_.Valid() && !platform::NameTaken()) break;
  }
  if (!file_.Valid()) {
    // Cleared so that Fail removes no file this object did not create.
    temp_.clear();
    FailOs();
  }
}

TOutputFile::~TOutputFile() {
  file_.Close();
  if (!committed_ && !temp_.empty()) platform::RemoveFile(temp_);
}

std::string TOutputFile::LibraryName() {
  std::string name;
  if (!platform::HandOverToCLibrary(file_, temp_, name)) FailOs();
  return name;
}

void TOutputFile::Commit() {
  // The sync is skipped when no handle is held here; the rename runs only after a successful sync.
  if (file_.Valid() && !platform::SyncData(file_.Get())) FailOs();
  file_.Close();
  if (!platform::RenameReplace(temp_, target_)) FailOs();
  committed_ = true;
}

void TOutputFile::Fail(const std::string& reason) {
  file_.Close();
  if (!temp_.empty()) platform::RemoveFile(temp_);
  temp_.clear();
  RaiseLog(Exception(what_, {path_, reason}, FailureKind::kFile), llError);
}

void TOutputFile::FailOs() {
  Fail(platform::ErrorText(platform::LastError()));
}
