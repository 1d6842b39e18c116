/*
 * Wraps a libzip archive and one opened entry; each object frees its handle when destroyed, and a
 * failed open leaves a null handle that is_open reports.
 */
#include "buyers/zip_archive.h"

#include <zip.h>

namespace qv::buyers {

ZipArchive::ZipArchive(const std::string& path) {
  int error = 0;
  archive_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
}

ZipArchive::~ZipArchive() {
  // zip_discard closes the archive without writing anything back.
  if (archive_ != nullptr) zip_discard(archive_);
}

ZipEntry::ZipEntry(const ZipArchive& archive, const std::string& name) {
  if (archive.archive_ != nullptr) file_ = zip_fopen(archive.archive_, name.c_str(), 0);
}

ZipEntry::~ZipEntry() {
  if (file_ != nullptr) zip_fclose(file_);
}

std::int64_t ZipEntry::read(char* into, std::size_t size) {
  // An entry that failed to open reads as damaged.
  return file_ != nullptr ? zip_fread(file_, into, size) : -1;
}

}  // namespace qv::buyers
