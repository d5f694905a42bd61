// kws_read_limit [--map | --tree] PATH: the limit of one core for a search
// that finds nothing; writes "BYTES NULS" on standard output.
//
// - kws_read_limit FILE reads FILE with read() in blocks of 128 KiB into a
//   page-aligned buffer and runs memchr over each block for a NUL byte,
//   which a text file does not hold.
// - With --map it runs memchr over a read-only mapping of FILE instead, a
//   mebibyte at a time, giving each mebibyte's pages back once it is read,
//   as a search that holds no more than it must would: the limit of a
//   search that reads the file in place. Its peak resident size
//   (ru_maxrss) shows what the mapped pages add.
// - With --tree it walks the folder PATH and every folder below it and
//   reads each file as the first form does, stopping at the first short
//   read: the least a search of a folder does on one thread, the files
//   listed, opened, read and closed.
//
// The peer benchmark (bench/peers.py) times it beside the searches for a
// word that never occurs and beside the folder searches. The buffer is
// aligned because the kernel's copy into user memory is several times
// slower on this kind of machine when the destination sits a few bytes
// past a cache line.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

namespace {

constexpr std::size_t block_size = std::size_t{128} << 10;
constexpr std::size_t block_alignment = 4096;

alignas(block_alignment) char block[block_size];

struct Counts {
  unsigned long long bytes = 0;
  unsigned long long nuls = 0;
};

// Counts the NUL bytes of data with memchr, which reads every byte when
// there are none.
void count_nuls(const char* data, std::size_t size, Counts& counts) {
  counts.bytes += size;
  const char* end = data + size;
  for (const char* at = data;;) {
    const void* nul = std::memchr(at, 0, static_cast<std::size_t>(end - at));
    if (nul == nullptr) return;
    ++counts.nuls;
    at = static_cast<const char*>(nul) + 1;
  }
}

// Reads the open file `fd` to its end, or to its first short read when
// `short_ends`; false when a read fails.
bool count_read(int fd, bool short_ends, Counts& counts) {
  for (;;) {
    const ssize_t got = ::read(fd, block, block_size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    count_nuls(block, static_cast<std::size_t>(got), counts);
    if (short_ends && static_cast<std::size_t>(got) < block_size) return true;
  }
}

// Counts the NUL bytes of the open file `fd` through a read-only mapping;
// false when it cannot be mapped.
bool count_mapped(int fd, Counts& counts) {
  constexpr std::size_t piece = std::size_t{1} << 20;
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size == 0) return true;
  void* const pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (pages == MAP_FAILED) return false;
  char* const data = static_cast<char*>(pages);
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t length = std::min(piece, size - at);
    count_nuls(data + at, length, counts);
    madvise(data + at, length, MADV_DONTNEED);
  }
  munmap(pages, size);
  return true;
}

// Reads every file of the open folder `folder` and of the folders below
// it; takes the descriptor over. Entries that cannot be opened are passed
// over; false when a read fails.
bool count_tree(int folder, Counts& counts) {
  DIR* const listing = fdopendir(folder);
  if (listing == nullptr) {
    ::close(folder);
    return true;
  }
  bool read_all = true;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    const bool is_folder = entry->d_type == DT_DIR;
    const int fd = openat(folder, entry->d_name,
                          O_RDONLY | O_CLOEXEC | (is_folder ? O_DIRECTORY : 0));
    if (fd < 0) continue;
    if (is_folder) {
      read_all = count_tree(fd, counts) && read_all;
    } else {
      read_all = count_read(fd, true, counts) && read_all;
      ::close(fd);
    }
  }
  closedir(listing);
  return read_all;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span<char*> args(argv, static_cast<std::size_t>(argc));
  const std::string_view mode = args.size() == 3 ? args[1] : "";
  if (args.size() != 2 && mode != "--map" && mode != "--tree") {
    std::fputs("usage: kws_read_limit [--map | --tree] PATH\n", stderr);
    return 2;
  }
  const int fd = ::open(
      args.back(), O_RDONLY | O_CLOEXEC | (mode == "--tree" ? O_DIRECTORY : 0));
  if (fd < 0) {
    std::perror("kws_read_limit: open");
    return 1;
  }
  Counts counts;
  if (mode == "--tree") {
    if (!count_tree(fd, counts)) {
      std::perror("kws_read_limit: read");
      return 1;
    }
  } else if (mode == "--map") {
    const bool mapped = count_mapped(fd, counts);
    ::close(fd);
    if (!mapped) {
      std::perror("kws_read_limit: mmap");
      return 1;
    }
  } else {
    const bool read_all = count_read(fd, false, counts);
    ::close(fd);
    if (!read_all) {
      std::perror("kws_read_limit: read");
      return 1;
    }
  }
  std::printf("%llu %llu\n", counts.bytes, counts.nuls);
  return 0;
}
