/*
 * Tests of TIniFile through the IniFileTest fixture: each test writes the file's text with Put,
 * opens a fresh TIniFile on path_, and checks what ReadInteger and ReadBool return or what Save
 * leaves on disk, read back with Get. The cases cover missing and unreadable files, how integers
 * and booleans are parsed, how sections and keys are looked up, writes that change only values and
 * keep each line end, and the settings readers ReadPortMap, ReadLogLimits and ReadWindowSettings.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/port/link_settings.h"
#include "app/store/ini_file.h"
#include "app/store/settings.h"
#include "ini_test_fixture.h"

namespace {

// With no file, each read returns the default it was given; the two ReadBool calls show that the
// default comes back rather than a fixed false.
TEST_F(IniFileTest, MissingFileReadsDefaults) {
  TIniFile ini(path_);
  EXPECT_FALSE(ini.Loaded());
  EXPECT_EQ(ini.ReadInteger("Setup", "ComPort", 1), 1);
  EXPECT_FALSE(ini.ReadBool("Setup", "UseAddr", false));
  EXPECT_TRUE(ini.ReadBool("Setup", "UseAddr", true));
}

TEST_F(IniFileTest, UnreadableFileReadsDefaults) {
  // A folder at the file's path is not loaded, and Save returns false instead of replacing the
  // folder.
  std::filesystem::create_directories(path_);  // a folder where the file should be
  TIniFile ini(path_);
  EXPECT_FALSE(ini.Loaded());
  EXPECT_EQ(ini.ReadInteger("Setup", "Addr", 3), 3);
  EXPECT_FALSE(ini.Save());
}

TEST_F(IniFileTest, IntegerReadingRules) {
  struct Case {
    const char* value;
    int32_t expected;
  };
  // Only a whole decimal number is taken, with an optional sign and surrounding spaces; trailing
  // text, a fraction, hex, an empty value or a bare sign gives the default 42.
  const Case cases[] = {
      {"300", 300},
      {"0", 0},
      {"-5", -5},
      {"+7", 7},
      {" 12 ", 12},
      {"abc", 42},
      {"12abc", 42},
      {"", 42},
      {"1.5", 42},
      {"0x10", 42},
      {"2147483647", 2147483647},
      // Beyond the type: the nearer bound, never the default nor a wrapped value.
      {"2147483648", 2147483647},
      {"99999999999999", 2147483647},
      {"-99999999999999", -2147483647 - 1},
      {"+99999999999999999999999999", 2147483647},
      {"- 3", 42},
      {"-", 42},
  };
  // Every case rewrites the file and reads it through a new TIniFile, so no value carries over
  // from an earlier case.
  for (const Case& c : cases) {
    Put(std::string("[Setup]\nComPort=") + c.value + "\n");
    EXPECT_EQ(TIniFile(path_).ReadInteger("Setup", "ComPort", 42), c.expected) << c.value;
  }
}

TEST_F(IniFileTest, BooleanIsTrueExactlyWhenItStartsWithOne) {
  struct Case {
    const char* value;
    bool expected;
  };
  // Only the first character decides: "10" and "1yes" are true, while "true" and "yes" are false.
  const Case cases[] = {{"1", true},  {"1yes", true}, {"10", true},  {"true", false},
                        {"0", false}, {"", false},    {"yes", false}};
  for (const Case& c : cases) {
    Put(std::string("[Setup]\nUseAddr=") + c.value + "\n");
    EXPECT_EQ(TIniFile(path_).ReadBool("Setup", "UseAddr", false), c.expected) << c.value;
  }
}

TEST_F(IniFileTest, LooksOnlyInTheNamedSectionAndTakesTheFirstKey) {
  // Keys before any section and in [Other] or [Setup2] are ignored. "[setup]" and "addr = 5" match
  // despite case and spaces, the ";" line is skipped, and of 5 and 6 the first wins.
  Put("Addr=9\n[Other]\nAddr=8\n[setup]\n; Addr=7\naddr = 5\nAddr=6\n[Setup2]\nAddr=4\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("Setup", "Addr", 0), 5);
  EXPECT_EQ(ini.ReadInteger("Missing", "Addr", 0), 0);
}

TEST_F(IniFileTest, WritingChangesOnlyTheValues) {
  const std::string before =
      "\xEF\xBB\xBF; settings\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[Setup]\r\nComPort = 2\r\n"
      "Extra=keep me\r\n\r\n[Log]\r\nMaxArchives=3\r\n";
  Put(before);
  TIniFile ini(path_);
  ini.WriteInteger("Setup", "ComPort", 3);
  ini.WriteInteger("Setup", "Addr", 7);
  ini.WriteBool("Setup", "UseAddr", true);
  ASSERT_TRUE(ini.Save());
  // Only ComPort's value is rewritten, and its spaces around "=" are dropped. New keys are added
  // at the end of [Setup], before its blank line, with CR LF. The byte order mark, the comment and
  // the other sections stay as they were.
  EXPECT_EQ(Get(),
            "\xEF\xBB\xBF; settings\r\n[Ports]\r\nCOM3=/dev/ttyUSB0\r\n\r\n[Setup]\r\nComPort=3\r\n"
            "Extra=keep me\r\nAddr=7\r\nUseAddr=1\r\n\r\n[Log]\r\nMaxArchives=3\r\n");
  // A successful Save leaves no ".tmp" file beside the settings.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

TEST_F(IniFileTest, NewFileGetsTheSectionWithoutByteOrderMark) {
  TIniFile ini(path_);
  ini.WriteInteger("Setup", "ComPort", 1);
  ini.WriteInteger("Setup", "Addr", 1);
  ini.WriteBool("Setup", "UseAddr", false);
  ASSERT_TRUE(ini.Save());
  // A file that did not exist gets only the section, with LF ends, and booleans are written as 1
  // or 0.
  EXPECT_EQ(Get(), "[Setup]\nComPort=1\nAddr=1\nUseAddr=0\n");
}

TEST_F(IniFileTest, SaveIntoAFolderThatIsGoneFails) {
  // The parent folder does not exist, so Save returns false.
  TIniFile ini((dir_ / "gone" / "x.ini").string());
  ini.WriteInteger("Setup", "Addr", 1);
  EXPECT_FALSE(ini.Save());
}

TEST_F(IniFileTest, SharedSectionsOfTheSettingsFile) {
  // "com3" is stored as "COM3", the empty COM4 is dropped, and of the two COM3 lines the first is
  // kept. A negative MaxArchives reads as 0.
  Put("[Ports]\ncom3=/dev/ttyUSB0\nCOM4=\nCOM3=/dev/other\n[Log]\nMaxFileSize=1048576\n"
      "MaxArchives=-2\n");
  TIniFile ini(path_);
  const TPortMap map = ReadPortMap(ini);
  ASSERT_EQ(map.entries.size(), 1u);
  EXPECT_EQ(map.entries.at("COM3"), "/dev/ttyUSB0");
  const TLogLimits limits = ReadLogLimits(ini);
  EXPECT_EQ(limits.max_file_size, 1048576u);
  EXPECT_EQ(limits.max_archives, 0);

  Put("[Log]\nMaxFileSize=big\nMaxArchives=5\n");
  const TLogLimits bad = ReadLogLimits(TIniFile(path_));
  EXPECT_EQ(bad.max_file_size, 0u);
  EXPECT_EQ(bad.max_archives, 5);

  // Values beyond the range are pulled to the nearer bound: UINT64_MAX for the size and 0 for the
  // archive count.
  Put("[Log]\nMaxFileSize=99999999999999999999999\nMaxArchives=-99999999999\n");
  const TLogLimits huge = ReadLogLimits(TIniFile(path_));
  EXPECT_EQ(huge.max_file_size, UINT64_MAX);
  EXPECT_EQ(huge.max_archives, 0);
}

TEST_F(IniFileTest, WindowSettingsBeyondTheirTypeComeInAtTheNearerBound) {
  Put("[Setup]\r\nComPort=99999999999999\r\nAddr=-99999999999999\r\n");
  const TWindowSettings settings = ReadWindowSettings(TIniFile(path_));
  EXPECT_EQ(settings.port, INT32_MAX);  // the port's spin edit shows 255 of it
  EXPECT_EQ(settings.address, INT32_MIN);
}

TEST_F(IniFileTest, EachLineKeepsItsOwnLineEnd) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  };
  // As the cases show, an added key takes the first line end of the file, or LF if the file has
  // none. When the last line is unended, the new line also stays unended.
  const Case cases[] = {
      {"mixed", "; a\r\n[Setup]\nComPort=2\rAddr=3\r\nX=1\n",
       "; a\r\n[Setup]\nComPort=9\rAddr=3\r\nX=1\nUseAddr=1\r\n"},
      // CR alone ends a line too: one section, never a second one appended.
      {"CR only", "[Setup]\rComPort=2\rAddr=3\rUseAddr=0\r",
       "[Setup]\rComPort=9\rAddr=3\rUseAddr=1\r"},
      {"CR only, key missing, last line unended", "[Setup]\rComPort=2",
       "[Setup]\rComPort=9\rUseAddr=1"},
      {"no line end at all", "[Setup]", "[Setup]\nComPort=9\nUseAddr=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(c.before);
    TIniFile ini(path_);
    // Expect 3 wherever Addr is present; the "CR only" case shows that a CR alone splits Addr off
    // as a key of its own.
    EXPECT_EQ(ini.ReadInteger("Setup", "Addr", 0),
              c.before.find("Addr") == std::string::npos ? 0 : 3);
    ini.WriteInteger("Setup", "ComPort", 9);
    ini.WriteBool("Setup", "UseAddr", true);
    ASSERT_TRUE(ini.Save());
    EXPECT_EQ(Get(), c.after);
  }
}

}  // namespace
