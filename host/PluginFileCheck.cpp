/*
 * Checks a would-be plug-in by reading it rather than loading it. IsLoadablePluginFile opens the
 * file, takes its size from the same descriptor and reads the ELF header. CheckHeader then
 * compares identity, class, byte order, machine and type with the build's own. CheckSegments reads
 * the program header table and tests that each loadable or dynamic segment's file bytes end within
 * the file. Every refusal goes through Refuse, so the first failed test alone sets the reason.
 */
#include "PluginFileCheck.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace host {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kThisMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr std::uint16_t kThisMachine = EM_386;
#elif defined(__arm__)
constexpr std::uint16_t kThisMachine = EM_ARM;
#elif defined(__riscv)
constexpr std::uint16_t kThisMachine = EM_RISCV;
#else
#error "the host knows no ELF machine number for this processor"
#endif

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
using Header = Elf64_Ehdr;
using ProgramHeader = Elf64_Phdr;
// The header layouts follow the build's pointer width, so a 64-bit host accepts only 64-bit
// libraries and a 32-bit host only 32-bit ones.
constexpr unsigned char kThisClass = ELFCLASS64;
#else
using Header = Elf32_Ehdr;
using ProgramHeader = Elf32_Phdr;
constexpr unsigned char kThisClass = ELFCLASS32;
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kThisByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kThisByteOrder = ELFDATA2MSB;
#endif

// Reads exactly size bytes at offset; false at the end of the file or on
// an error.
bool ReadAt(int descriptor, void* buffer, std::size_t size, std::uint64_t offset) {
  auto* out = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    const ssize_t n = ::pread(descriptor, out, size, static_cast<off_t>(offset));
    // An interrupted read is retried, and a short read continues from where it stopped: 64 bytes
    // arriving as 40 then 24 still succeed, while a return of 0 at the end of the file fails.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::string Bytes(std::uint64_t count) { return std::to_string(count) + " bytes"; }

// Returns false so that callers can set the reason and leave in one statement.
bool Refuse(std::string& why, std::string text) {
  why = std::move(text);
  return false;
}

bool CheckHeader(const Header& header, std::string& why) {
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return Refuse(why, "not an ELF file");
  if (header.e_ident[EI_CLASS] != kThisClass || header.e_ident[EI_DATA] != kThisByteOrder ||
      header.e_machine != kThisMachine) {
    return Refuse(why, "an ELF file for another kind of machine");
  }
  if (header.e_type != ET_DYN) return Refuse(why, "an ELF file but no shared library");
  // The table is read as an array of ProgramHeader, so an entry size of another width would
  // misread every field.
  if (header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum == 0) {
    return Refuse(why, "a damaged ELF file (no valid program headers)");
  }
  return true;
}

bool CheckSegments(int descriptor, const Header& header, std::uint64_t fileSize, std::string& why) {
  const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(ProgramHeader);
  // The offset is tested first so the subtraction cannot wrap: with 4096 bytes, offset 64 and nine
  // 56-byte headers, 504 is compared against 4032 and passes.
  if (header.e_phoff > fileSize || tableSize > fileSize - header.e_phoff) {
    return Refuse(why, "cut short: " + Bytes(fileSize) + ", its program headers lie past the end");
  }
  std::vector<ProgramHeader> segments(header.e_phnum);
  if (!ReadAt(descriptor, segments.data(), tableSize, header.e_phoff)) {
    return Refuse(why, "unreadable: its program headers cannot be read");
  }
  for (const ProgramHeader& segment : segments) {
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC) continue;
    const std::uint64_t offset = segment.p_offset;
    const std::uint64_t size = segment.p_filesz;
    // Same form as for the table: in an 8192-byte file, a segment at 4096 with 8192 file bytes
    // fails because 8192 exceeds 4096, and the message reports 12288 bytes needed.
    if (offset > fileSize || size > fileSize - offset) {
      return Refuse(why, "cut short: " + Bytes(fileSize) + ", but its segments need " +
                             Bytes(offset + size));
    }
  }
  return true;
}

}  // namespace

bool IsLoadablePluginFile(const std::string& path, std::string& why) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return Refuse(why, "unreadable: " + std::string(std::strerror(errno)));
  struct Closer {
    int descriptor;
    ~Closer() { ::close(descriptor); }
  } closer{descriptor};
  struct stat st {};
  // The size is taken from the open descriptor, so it belongs to the very file that is read next.
  if (::fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return Refuse(why, "not a file");
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  if (fileSize == 0) return Refuse(why, "empty (0 bytes)");
  Header header{};
  // A file too short for a full header is called cut short only when its first bytes are the ELF
  // magic; anything else is reported as not an ELF file.
  if (fileSize < sizeof header || !ReadAt(descriptor, &header, sizeof header, 0)) {
    const bool elf = fileSize >= SELFMAG && ReadAt(descriptor, &header, SELFMAG, 0) &&
                     std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0;
    return Refuse(why, elf ? "cut short: " + Bytes(fileSize) + ", shorter than an ELF header"
                           : std::string("not an ELF file"));
  }
  // The segment table is read only after the header has passed.
  return CheckHeader(header, why) && CheckSegments(descriptor, header, fileSize, why);
}

}  // namespace host
