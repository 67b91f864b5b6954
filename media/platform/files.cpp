// Files and folders over the C library and POSIX calls.
#include "media/platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>

namespace media {

// ---- TStream -------------------------------------------------------------------

Str TStream::ReadLine() {
  // Reads through the subclass's ReadByte and stops at the end (-1), a line feed or a zero byte,
  // none of which enter the line: "ab\r\n" gives "ab". At the end it returns "", so only Eof tells
  // an empty line from the end.
  Str line;
  for (;;) {
    const int c = ReadByte();
    if (c < 0 || c == '\n' || c == 0) break;
    if (c != '\r') line.push_back(static_cast<char>(c));
  }
  return line;
}

// CR LF is written only after the whole text went through; a failed first write returns false at
// once.
bool TStream::WriteLine(const Str& line) {
  return WriteBytes(line.data(), line.size()) && WriteBytes("\r\n", 2);
}

bool TStream::WriteString(const Str& text) { return WriteBytes(text.data(), text.size()); }

namespace {

// Owns f_; when built with both paths it writes to temp_path_, and Close moves the result onto
// final_path_.
class FileStream : public TStream {
 public:
  FileStream(FILE* f, Str final_path = Str(), Str temp_path = Str())
      : f_(f), final_path_(std::move(final_path)), temp_path_(std::move(temp_path)) {}
  ~FileStream() override {
    if (!f_) return;
    std::fclose(f_);
    // Destroyed without Close(): an atomic write is abandoned, the old file kept.
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
  }
  int ReadByte() override {
    if (!f_) return -1;
    const int c = std::fgetc(f_);
    return c == EOF ? -1 : c;
  }
  bool WriteBytes(const char* data, size_t n) override {
    return f_ && std::fwrite(data, 1, n, f_) == n;
  }
  // Peeks one byte and pushes it back with ungetc, so the next ReadByte still returns it.
  bool Eof() override {
    if (!f_) return true;
    const int c = std::fgetc(f_);
    if (c == EOF) return true;
    std::ungetc(c, f_);
    return false;
  }
  void Flush() override {
    if (f_) std::fflush(f_);
  }
  // Flush, then fsync for an atomic write, then fclose, all before the rename, so the new name
  // never points at unstored data; any failure removes the temporary file and keeps the old one.
  // Nulling f_ makes a second Close and the destructor do nothing.
  void Close() override {
    if (!f_) return;
    bool ok = std::fflush(f_) == 0;
    if (!temp_path_.empty()) ok = ok && fsync(fileno(f_)) == 0;
    ok = (std::fclose(f_) == 0) && ok;
    f_ = nullptr;
    if (temp_path_.empty()) return;
    if (!ok || std::rename(temp_path_.c_str(), final_path_.c_str()) != 0)
      std::remove(temp_path_.c_str());
    temp_path_.clear();
  }

 private:
  FILE* f_;
  Str final_path_, temp_path_;
};

}  // namespace

// A folder or a missing path gives null before fopen is tried.
StreamPtr OpenReadFile(const Str& path) {
  if (PathType(path) != 1) return nullptr;
  FILE* f = std::fopen(path.c_str(), "rb");
  return f ? std::make_shared<FileStream>(f) : nullptr;
}

StreamPtr OpenWriteFile(const Str& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  return f ? std::make_shared<FileStream>(f) : nullptr;
}

StreamPtr OpenWriteFileSafely(const Str& path) {
  const Str temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  return f ? std::make_shared<FileStream>(f, path, temp) : nullptr;
}

// stat follows symbolic links; devices, pipes and sockets read as 0.
int PathType(const Str& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
  if (S_ISDIR(st.st_mode)) return 2;
  return S_ISREG(st.st_mode) ? 1 : 0;
}

FileStamp StampOf(const Str& path) {
  struct stat st;
  FileStamp s;
  if (path.empty() || stat(path.c_str(), &st) != 0) return s;
  s.size = static_cast<int64_t>(st.st_size);
  // Seconds 5 and nanoseconds 250 give 5000000250.
  s.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.inode = static_cast<uint64_t>(st.st_ino);
  return s;
}

Str CurrentDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? Str(buf) : Str();
}

void ChangeDir(const Str& path) {
  if (!path.empty()) (void)chdir(path.c_str());
}

bool DeleteFile(const Str& path) { return PathType(path) == 1 && std::remove(path.c_str()) == 0; }

bool RenameFile(const Str& from, const Str& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

// An existing folder counts as success, so repeated calls for one path return true.
bool MakeDir(const Str& path) { return mkdir(path.c_str(), 0755) == 0 || PathType(path) == 2; }

std::vector<Str> ListDir(const Str& path) {
  std::vector<Str> names;
  DIR* d = opendir(path.c_str());
  if (!d) return names;
  while (const dirent* e = readdir(d)) {
    const Str name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

bool ReadFileBytes(const Str& path, std::vector<uint8_t>& out, size_t limit) {
  out.clear();
  if (PathType(path) != 1) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[65536];
  size_t n;
  // Each read asks only for what limit still allows: with limit 100000, 65536 bytes and then at
  // most 34464.
  while (out.size() < limit && (n = std::fread(buf, 1, std::min(sizeof buf, limit - out.size()), f)) > 0)
    out.insert(out.end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  // On a read error, false always comes with an empty out.
  if (!ok) out.clear();
  return ok;
}

bool WriteFileBytes(const Str& path, const std::vector<uint8_t>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // fwrite must not be handed the null data() of an empty vector.
  const bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return (std::fclose(f) == 0) && ok;
}

bool WriteFileBytesSafely(const Str& path, const std::string& data) {
  // The process id keeps two processes writing one path from sharing a temporary file.
  const Str temp = path + "." + std::to_string(getpid()) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  ok = (std::fclose(f) == 0) && ok;
  if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
  // Any failure, the rename included, removes the temporary file and leaves path as it was.
  std::remove(temp.c_str());
  return false;
}

}  // namespace media
