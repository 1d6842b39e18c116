#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct zip;
struct zip_file;

// Reading the files inside a zip archive through libzip.
namespace qv::buyers {

// A zip file opened for reading; it stays open (and readable, even if renamed) while the object
// lives.
class ZipArchive {
 public:
  explicit ZipArchive(const std::string& path);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // False when the file is no zip, or one too damaged to list its files.
  bool is_open() const { return archive_ != nullptr; }

 private:
  friend class ZipEntry;
  zip* archive_ = nullptr;
};

// One file inside an archive, unpacked while it is read.
class ZipEntry {
 public:
  ZipEntry(const ZipArchive& archive, const std::string& name);
  ~ZipEntry();
  ZipEntry(const ZipEntry&) = delete;
  ZipEntry& operator=(const ZipEntry&) = delete;

  // False when the archive holds no such file (or cannot unpack it).
  bool is_open() const { return file_ != nullptr; }
  // Reads up to `size` bytes into `into`: the number read, 0 at the end, -1 when the file's data
  // is damaged.
  std::int64_t read(char* into, std::size_t size);

 private:
  zip_file* file_ = nullptr;
};

}  // namespace qv::buyers
