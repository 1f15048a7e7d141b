// Files: appending, syncing, renames and the directory listing.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/file.h"
#include "tests/support/test_folder.h"

namespace {

// Each test gets a fresh folder from TestFolder. base_ is a path prefix inside it, and tests add
// suffixes such as ".a".
class FileTest : public TestFolder {
 protected:
  void SetUp() override {
    TestFolder::SetUp();
    base_ = (dir_ / "file").string();
  }
  std::string Read(const std::string& path) {
    std::string text;
    // EXPECT rather than ASSERT, because the helper returns a value. A failed read is recorded,
    // and the test goes on with whatever text holds.
    EXPECT_TRUE(platform::ReadWholeFile(path, text)) << path;
    return text;
  }

  std::string base_;
};

TEST_F(FileTest, AppendKeepsWhatIsThereAndSyncCounts) {
  const std::string path = base_ + ".a";
  ASSERT_TRUE(platform::AppendToFile(path, "one\n"));
  {
    platform::FileHandle f = platform::OpenForAppend(path);
    ASSERT_TRUE(f.Valid());
    // The empty piece checks that WriteAll passes zero-length pieces through. The pieces join to
    // "two\nthree\n", which is 10 bytes.
    const std::string_view pieces[] = {"tw", "", "o\n", "three\n"};
    ASSERT_TRUE(platform::WriteAll(f.Get(), pieces));
    // The sync counter is process-wide, so the test checks for an increase of one, not for an
    // absolute value.
    const uint64_t before = platform::SyncDataCount();
    ASSERT_TRUE(platform::SyncData(f.Get()));
    EXPECT_EQ(platform::SyncDataCount(), before + 1);
    // 4 bytes from AppendToFile plus the 10 written here give 14.
    EXPECT_EQ(platform::FileSize(f.Get()), 14);
  }
  EXPECT_EQ(Read(path), "one\ntwo\nthree\n");
}

TEST_F(FileTest, WriteAtLeavesTheRestAndWritingEmpties) {
  const std::string path = base_ + ".a";
  ASSERT_TRUE(platform::AppendToFile(path, "abcdef"));
  {
    platform::FileHandle f = platform::OpenForWriting(path);
    ASSERT_TRUE(f.Valid());
    // OpenForWriting empties the file: the six bytes "abcdef" are gone.
    EXPECT_EQ(platform::FileSize(f.Get()), 0);
    // Writing "xyz" at offset 2 of an empty file leaves a gap. After "q" is written at 0, byte 1
    // was never written and reads as zero, which gives "q\0xyz".
    ASSERT_TRUE(platform::WriteAt(f.Get(), "xyz", 3, 2));
    ASSERT_TRUE(platform::WriteAt(f.Get(), "q", 1, 0));
  }
  EXPECT_EQ(Read(path), std::string("q\0xyz", 5));
}

TEST_F(FileTest, RenameNoReplaceRefusesAnExistingTargetReplaceDoesNot) {
  const std::string a = base_ + ".a", b = base_ + ".b", c = base_ + ".c";
  ASSERT_TRUE(platform::AppendToFile(a, "A"));
  ASSERT_TRUE(platform::AppendToFile(b, "B"));
  // A refused RenameNoReplace leaves both files as they were, so b still reads "B".
  EXPECT_FALSE(platform::RenameNoReplace(a, b));
  EXPECT_EQ(Read(b), "B");
  EXPECT_TRUE(platform::RenameNoReplace(a, c));
  EXPECT_FALSE(platform::FileExists(a));
  EXPECT_EQ(Read(c), "A");
  EXPECT_TRUE(platform::RenameReplace(c, b));
  EXPECT_EQ(Read(b), "A");
  EXPECT_TRUE(platform::RemoveFile(b));
  // The second removal fails because the file is already gone.
  EXPECT_FALSE(platform::RemoveFile(b));
}

TEST_F(FileTest, ListDirMatchesPrefixAndSuffix) {
  ASSERT_TRUE(platform::AppendToFile(base_ + ".a", ""));
  ASSERT_TRUE(platform::AppendToFile(base_ + ".b", ""));
  ASSERT_TRUE(platform::AppendToFile((dir_ / "other.b").string(), ""));
  std::vector<platform::DirEntry> entries;
  // Only names that start with "file" and end in ".b" match: other.b fails the prefix and file.a
  // fails the suffix.
  ASSERT_TRUE(platform::ListDir(dir_.string(), "file", ".b", entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "file.b");
  EXPECT_FALSE(entries[0].is_directory);
  // Listing a folder that does not exist is a failure.
  EXPECT_FALSE(platform::ListDir(base_ + ".missing", "", "", entries));
}

TEST_F(FileTest, MissingFilesFail) {
  std::string text = "old";
  EXPECT_FALSE(platform::ReadWholeFile(base_ + ".a", text));
  // ReadWholeFile empties its output even when it fails, so the old "old" does not survive.
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(platform::OpenForReading(base_ + ".a").Valid());
  EXPECT_FALSE(platform::FileExists(base_ + ".a"));
}

}  // namespace
