// Files: text streams (one byte per character, lines ended by CR LF when
// written), whole-file reads for the binary loaders, and folder queries.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "media/base/mstring.h"

namespace media {

// A byte stream read and written line by line. File streams and socket
// streams share this interface.
class TStream {
 public:
  virtual ~TStream() = default;
  // Bytes up to a line feed, a zero byte or the end; carriage returns are
  // dropped. At the end of the stream: "".
  Str ReadLine();
  // Each character as one byte, then CR LF.
  bool WriteLine(const Str& line);
  bool WriteString(const Str& text);  // the bytes, nothing added
  virtual bool Eof() = 0;
  virtual void Close() = 0;
  virtual void Flush() {}

  // Raw access: ReadByte returns -1 at the end.
  virtual int ReadByte() = 0;
  virtual bool WriteBytes(const char* data, size_t n) = 0;
};

using StreamPtr = std::shared_ptr<TStream>;

StreamPtr OpenReadFile(const Str& path);
// Replaces the old content. Null when the file cannot be created.
StreamPtr OpenWriteFile(const Str& path);
// Writes to a temporary file in the same folder; Close() renames it over
// path, so an interrupted write never leaves a half-written file. A stream
// destroyed without Close() leaves the old file untouched.
StreamPtr OpenWriteFileSafely(const Str& path);

int PathType(const Str& path);  // 0 nothing there, 1 file, 2 folder

// What tells one version of a file from another without reading it: equal
// stamps mean nobody has replaced or written the file in between.
struct FileStamp {
  int64_t size = -1;  // -1: nothing there
  int64_t modifiedNs = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const Str& path);
Str CurrentDir();
void ChangeDir(const Str& path);  // fails silently
bool DeleteFile(const Str& path);
bool RenameFile(const Str& from, const Str& to);
bool MakeDir(const Str& path);
// The names in a folder (not "." and ".."), sorted; empty when it cannot be read.
std::vector<Str> ListDir(const Str& path);

// Whole file as bytes, or its first limit bytes; false (and empty) when it
// cannot be read.
bool ReadFileBytes(const Str& path, std::vector<uint8_t>& out, size_t limit = SIZE_MAX);
bool WriteFileBytes(const Str& path, const std::vector<uint8_t>& data);
// Writes data to a temporary file of this process in the same folder, flushes
// it to the disk and renames it over path: whenever the process is killed,
// path holds either its old or its new content. False (path untouched) when
// any step fails.
bool WriteFileBytesSafely(const Str& path, const std::string& data);

}  // namespace media
