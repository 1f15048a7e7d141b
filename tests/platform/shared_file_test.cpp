// Opening only regular files, counting what landed, cutting back.

#include "shared_file_fixture.h"

namespace {

TEST_F(SharedFileTest, AppendsCountsAndCutsBack) {
  ASSERT_TRUE(platform::AppendToFile(path_, "old\n"));
  platform::FileHandle file = Open();
  const std::string_view pieces[] = {"one\n", "", "two\n"};
  uint64_t written = 0;
  ASSERT_TRUE(platform::WriteAllCounted(file.Get(), pieces, written));
  EXPECT_EQ(written, 8u);
  ASSERT_TRUE(platform::TruncateFile(file.Get(), 6));
  const std::string_view more[] = {"x\n"};
  ASSERT_TRUE(platform::WriteAllCounted(file.Get(), more, written));
  EXPECT_EQ(Read(), "old\nonx\n") << "appending goes on at the new end";
}

TEST_F(SharedFileTest, ADirectoryIsNoRegularFile) {
  platform::OpenRefusal refusal = platform::OpenRefusal::kNone;
  EXPECT_FALSE(platform::OpenRegularForAppend(platform::ExecutableDir(), refusal).Valid());
  EXPECT_EQ(refusal, platform::OpenRefusal::kNotRegular);
  EXPECT_FALSE(platform::OpenRegularForAppend(path_ + ".missing/x", refusal).Valid());
  EXPECT_EQ(refusal, platform::OpenRefusal::kNone) << "a missing folder is an ordinary failure";
}

}  // namespace
