// The process-wide numbered string table.  Every text the plug-in's windows
// and message boxes show is fetched by its id; the English defaults go into
// the default bank, a language file fills the language bank, and a language
// text wins over the default of the same id.
//
// Texts are raw 8-bit bytes kept back to back, zero-terminated, in one pool
// that only grows.  Slot i of the default bank is slot i; the language bank's
// slot for id i is BankSize() + i.  Offset 0 of the pool holds the empty text,
// so a slot that holds offset 0 has no text.
//
// Not thread-safe by design: it is used on the host's thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class TClassTranslator {
 public:
  TClassTranslator(std::int32_t capacity, std::int32_t bankSize);
  TClassTranslator(const TClassTranslator&) = delete;
  TClassTranslator& operator=(const TClassTranslator&) = delete;

  // The language bank's text of the id, else the default bank's, else the
  // empty text (also for an id outside the bank).  The pointer stays valid
  // only until the next SetText: the pool may move when it grows.
  const char* GetText(std::int32_t id) const;

  // Stores a copy of the text (nullptr counts as empty) under a slot index,
  // not an id.  An index outside both banks is ignored.  When the pool is
  // full it grows by the text's length + 6000 bytes; a pool that cannot grow
  // any further leaves the table unchanged.
  void SetText(std::int32_t index, const char* text);

  // Reads a language file into the language bank.  True when the file was
  // opened and read to its last byte, whatever its lines held.  A file
  // larger than 16 MB, or one that is no regular file, is not read: false,
  // and nothing changes.
  bool LoadFromFile(const std::string& fileName);

  std::int32_t BankSize() const { return FBankSize; }
  // Bytes of the pool in use, and its size.
  std::int32_t Used() const { return FUsed; }
  std::int32_t Capacity() const { return FCapacity; }

 private:
  void ParseLanguageText(const std::vector<char>& buffer);
  void StoreLanguageLine(std::int32_t id, std::string& text);

  std::vector<char> FStrings;
  std::int32_t FUsed = 0;
  std::int32_t FCapacity = 0;
  std::int32_t FMaxIndex = 0;
  std::vector<std::int32_t> FOffsets;
  std::int32_t FBankSize = 0;
};

// The one string table of the library: 9500 bytes of texts and 3000 ids per
// bank.  It comes into being at its first use, so every unit that registers
// its defaults while the library loads finds it, and it lives until unload.
TClassTranslator& Translator();

// An English default text and its id.
struct TDefaultText {
  std::int32_t Id;
  const char* Text;
};
// Stores each text in the default bank of Translator() under its id, in order.
void RegisterDefaultTexts(std::span<const TDefaultText> Texts);
