// The mutations of the package fuzz driver.  Most byte flips of a zip
// package only break its checksums, which the reader refuses at once, so
// most mutations change one part's inflated text (bytes, ranges, tokens of
// the package's XML, numbers at their limits) and pack the package again;
// now and then the zip's own bytes change, or a part goes.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The tokens of a dictionary in libFuzzer's format: one quoted string a
// line (\" \\ \xNN escapes), "#" lines and blank lines ignored.  Empty
// when the file cannot be read.
std::vector<std::string> ReadDictionary(const std::string& path);

class PackageMutator {
 public:
  PackageMutator(std::uint64_t seed, std::vector<std::string> tokens);

  // A changed copy of `package`; bytes that are no zip the reader takes
  // are changed as bytes.
  std::string Mutate(const std::string& package);
  std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

 private:
  void MutateText(std::string& text);
  void EditOnce(std::string& text);
  void ChangeNumber(std::string& text);
  std::size_t PlaceIn(const std::string& text);

  std::mt19937_64 random_;
  std::vector<std::string> tokens_;
};

}  // namespace fuzz
