// Opening only regular files, counting what landed, cutting back.

#include "shared_file_fixture.h"

namespace {

TEST_F(SharedFileTest, AppendsCountsAndCutsBack) {
  ASSERT_TRUE(platform::AppendToFile(path_, "old\n"));
  platform::FileHandle file = Open();
  const std::string_view pieces[] = {"one\n", "", "two\n"};
  uint64_t written = 0;
  // WriteAllCounted adds to written: "one\n", then "", then "two\n" make 8.
  ASSERT_TRUE(platform::WriteAllCounted(file.Get(), pieces, written));
  EXPECT_EQ(written, 8u);
  // Cutting back to 6 leaves "old\non".
  ASSERT_TRUE(platform::TruncateFile(file.Get(), 6));
  const std::string_view more[] = {"x\n"};
  // The next append lands at the new end, offset 6, not at 12, where the handle's last write
  // ended.
  ASSERT_TRUE(platform::WriteAllCounted(file.Get(), more, written));
  EXPECT_EQ(Read(), "old\nonx\n") << "appending goes on at the new end";
}

TEST_F(SharedFileTest, AFileWrittenRecordByRecordIsOpenToEveryWriterAndReadable) {
  platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
  // With the last argument true, a second handle can be opened on the file while the first is
  // still open.
  const platform::FileHandle a = platform::OpenRegularForAppend(path_, refusal, true);
  const platform::FileHandle b = platform::OpenRegularForAppend(path_, refusal, true);
  ASSERT_TRUE(a.Valid());
  ASSERT_TRUE(b.Valid()) << "a second writer holds it at the same time";
  uint64_t written = 0;
  const std::string_view first[] = {"a\n"}, second[] = {"b\n"};
  ASSERT_TRUE(platform::WriteAllCounted(a.Get(), first, written));
  ASSERT_TRUE(platform::WriteAllCounted(b.Get(), second, written));
  char seen[4] = {};
  // Reading through b also shows a's line: each append went to the current end, so the file holds
  // a\n then b\n.
  ASSERT_TRUE(platform::ReadAt(b.Get(), seen, 4, 0));
  EXPECT_EQ(std::string(seen, 4), "a\nb\n");
  // One byte at offset 4, the very end, cannot be read, so ReadAt fails.
  EXPECT_FALSE(platform::ReadAt(b.Get(), seen, 1, 4)) << "nothing beyond the end";
}

TEST_F(SharedFileTest, ADirectoryIsNoRegularFile) {
  platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
  // ExecutableDir is a directory that exists, so the refusal is kNotRegular.
  EXPECT_FALSE(platform::OpenRegularForAppend(platform::ExecutableDir(), refusal).Valid());
  EXPECT_EQ(refusal, platform::OpenRefusal::kNotRegular);
  EXPECT_FALSE(platform::OpenRegularForAppend(path_ + ".missing/x", refusal).Valid());
  // The refusal still held kNotRegular from the call above, so kNone here shows each call sets it
  // afresh.
  EXPECT_EQ(refusal, platform::OpenRefusal::kNone) << "a missing folder is an ordinary failure";
}

}  // namespace
