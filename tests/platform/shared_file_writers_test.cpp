// Two writers of one file: identity after the name moved on, and the locks
// they take. Windows opens a file for one writer, so these are POSIX only.

#include "shared_file_fixture.h"

namespace {

using platform::FileHandle;
using platform::LockKind;

TEST_F(SharedFileTest, IdentityFollowsTheFileNotTheName) {
  FileHandle first = Open();
  // IsFileAtPath checks whether an open handle is still the file that the path names now.
  EXPECT_TRUE(platform::IsFileAtPath(first.Get(), path_));
  FileHandle second = Open();
  EXPECT_TRUE(platform::IsFileAtPath(second.Get(), path_));
  // RemoveOpenFile removes the name and closes first; second is still open on the file, which no
  // longer has a name.
  EXPECT_TRUE(platform::RemoveOpenFile(path_, first));
  EXPECT_FALSE(first.Valid());
  EXPECT_FALSE(platform::IsFileAtPath(second.Get(), path_)) << "the name is gone";
  // Open creates a new file under the same name; second still refers to the old file.
  const FileHandle fresh = Open();
  EXPECT_FALSE(platform::IsFileAtPath(second.Get(), path_)) << "another file has the name";
  EXPECT_TRUE(platform::IsFileAtPath(fresh.Get(), path_));
}

TEST_F(SharedFileTest, SharedLocksMeetOnlyTheExclusiveOne) {
  const FileHandle a = Open(), b = Open();
  // Two shared locks from different handles can be held at the same time.
  ASSERT_TRUE(platform::TryLockFile(a.Get(), LockKind::kShared));
  EXPECT_TRUE(platform::TryLockFile(b.Get(), LockKind::kShared));
  platform::UnlockFile(b.Get());
  // b dropping its own shared lock is not enough for an exclusive one, because a still holds a
  // shared lock.
  EXPECT_FALSE(platform::TryLockFile(b.Get(), LockKind::kExclusive)) << "a reader is in";
  const std::string_view line[] = {"written under a shared lock\n"};
  uint64_t written = 0;
  // Holding only a shared lock does not stop a from writing.
  EXPECT_TRUE(platform::WriteAllCounted(a.Get(), line, written));
  platform::UnlockFile(a.Get());
  ASSERT_TRUE(platform::TryLockFile(b.Get(), LockKind::kExclusive));
  // While b holds the exclusive lock, a is refused both kinds.
  EXPECT_FALSE(platform::TryLockFile(a.Get(), LockKind::kShared));
  EXPECT_FALSE(platform::TryLockFile(a.Get(), LockKind::kExclusive));
  EXPECT_TRUE(platform::WriteAllCounted(b.Get(), line, written));
  platform::UnlockFile(b.Get());
  // Once b unlocks, a can take the exclusive lock.
  EXPECT_TRUE(platform::TryLockFile(a.Get(), LockKind::kExclusive));
  platform::UnlockFile(a.Get());
}

}  // namespace
