// Text files byte for byte, the safe writer, and folder queries.
#include <gtest/gtest.h>

#include "media/platform/files.h"
#include "support/harness.h"

using namespace media;

TEST(Files, LinesAreBytesWithCrLf) {
  harness::ScratchDir dir("files_lines");
  // Every byte value from 1 to 255 except line feed and carriage return, so the round trip shows
  // that the writer and reader pass all other bytes through unchanged, the high half included.
  std::string all;
  for (int c = 1; c < 256; ++c)
    if (c != '\n' && c != '\r') all.push_back(static_cast<char>(c));
  {
    auto out = OpenWriteFile("t.txt");
    ASSERT_TRUE(out);
    out->WriteLine(all);
    out->WriteLine("");
    out->WriteLine("last");
    out->Close();
  }
  // Each WriteLine ends its text with CR LF, and the empty line still writes its own CR LF.
  EXPECT_EQ(harness::ReadFile("t.txt"), all + "\r\n\r\nlast\r\n");
  auto in = OpenReadFile("t.txt");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadLine(), all);
  EXPECT_EQ(in->ReadLine(), "");
  // Bytes remain after the empty line, so Eof stays false; it turns true only once "last" is read,
  // and a further ReadLine gives an empty string.
  EXPECT_FALSE(in->Eof());
  EXPECT_EQ(in->ReadLine(), "last");
  EXPECT_TRUE(in->Eof());
  EXPECT_EQ(in->ReadLine(), "");
}

TEST(Files, ReaderDropsCarriageReturnsAndStopsAtZero) {
  harness::ScratchDir dir("files_reader");
  // Traced: 'a' CR 'b' LF reads "ab" with the CR dropped; the zero ends "c" as a line end would;
  // 'd' CR CR LF reads "d"; 'e' ends at the end of the file.
  WriteFileBytes("r.txt", {'a', '\r', 'b', '\n', 'c', 0, 'd', '\r', '\r', '\n', 'e'});
  auto in = OpenReadFile("r.txt");
  ASSERT_TRUE(in);
  EXPECT_EQ(in->ReadLine(), "ab");
  EXPECT_EQ(in->ReadLine(), "c");
  EXPECT_EQ(in->ReadLine(), "d");
  EXPECT_EQ(in->ReadLine(), "e");  // no line end at the end of the file
  EXPECT_TRUE(in->Eof());
}

TEST(Files, SafeWriteReplacesOnlyOnClose) {
  harness::ScratchDir dir("files_safe");
  WriteFileBytes("s.ini", {'o', 'l', 'd'});
  {
    auto out = OpenWriteFileSafely("s.ini");
    ASSERT_TRUE(out);
    out->WriteLine("new");
    // Dropped without Close: an interrupted write keeps the old file whole.
  }
  EXPECT_EQ(harness::ReadFile("s.ini"), "old");
  // The dropped writer leaves no temporary file beside the target.
  EXPECT_EQ(PathType("s.ini.tmp"), 0);
  auto out = OpenWriteFileSafely("s.ini");
  out->WriteLine("new");
  out->Close();
  EXPECT_EQ(harness::ReadFile("s.ini"), "new\r\n");
}

TEST(Files, FolderQueries) {
  harness::ScratchDir dir("files_folders");
  // PathType gives 0 for nothing there, 1 for a file and 2 for a folder.
  EXPECT_EQ(PathType("nothing"), 0);
  EXPECT_EQ(OpenReadFile("nothing"), nullptr);
  ASSERT_TRUE(MakeDir("sub"));
  EXPECT_EQ(PathType("sub"), 2);
  EXPECT_EQ(OpenReadFile("sub"), nullptr);  // a folder is not a readable file
  WriteFileBytes("f", {'x'});
  EXPECT_EQ(PathType("f"), 1);
  const Str here = CurrentDir();
  ChangeDir("no such folder/");  // fails silently
  EXPECT_EQ(CurrentDir(), here);
  ChangeDir("sub/");
  // CurrentDir reports the folder without the trailing slash given to ChangeDir.
  EXPECT_EQ(CurrentDir(), here + "/sub");
  // Returning to the scratch folder lets the relative name "f" find the file again.
  ChangeDir("../");
  EXPECT_TRUE(DeleteFile("f"));
  // The second delete finds nothing and reports failure.
  EXPECT_FALSE(DeleteFile("f"));
}
