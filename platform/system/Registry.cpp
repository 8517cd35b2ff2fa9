#include "Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>

#include "FileApi.h"
#include "LastError.h"
#include "TextCodec.h"

namespace win {

namespace {

constexpr const char* kDefaultFolder = "/var/lib/orvanta/registry";
constexpr const char* kLockFileName = "registry.lock";
constexpr std::string_view kHeader = "REGEDIT4";

// Keys deeper than this are no key of any real store (the system's own
// registry stops at 512 levels); such a path is taken for a damaged line.
constexpr std::size_t kMaxKeyDepth = 512;
// A store beyond this size is no real one: it is refused, never rewritten.
constexpr std::size_t kMaxStoreSize = 64u << 20;

struct NamedValue {
  std::string name;  // as first written; "" is the default value
  RegistryValue value;
};

// One line of a key's section: a value, or a line that could not be read
// and is written back exactly as it stood.
struct Entry {
  NamedValue value;
  std::string keptLine;
  bool kept = false;
};

// Names are looked up through their upper-case form, computed once.
std::string NameKey(std::string_view name) { return AnsiUpperCase(name); }

struct RegKey {
  RegKey() = default;
  explicit RegKey(std::string keyName) : name(std::move(keyName)) {}
  RegKey(RegKey&&) = default;
  RegKey& operator=(RegKey&&) = default;
  // Takes the subtree apart level by level, so no depth of keys can
  // exhaust the stack.
  ~RegKey() {
    std::vector<std::unique_ptr<RegKey>> pending = std::move(children);
    while (!pending.empty()) {
      std::unique_ptr<RegKey> key = std::move(pending.back());
      pending.pop_back();
      for (auto& child : key->children) pending.push_back(std::move(child));
      key->children.clear();
    }
  }

  std::string name;  // as first written
  std::vector<Entry> entries;
  // Lines after a damaged key line, up to the next good one: they belong to
  // no key that could be read, and are written back right after this key's
  // own lines, where they stood.
  std::vector<std::string> trailer;
  std::vector<std::unique_ptr<RegKey>> children;
  std::unordered_map<std::string, std::size_t> childIndex;  // NameKey -> children
  std::unordered_map<std::string, std::size_t> valueIndex;  // NameKey -> entries
};

struct Store {
  RegKey root;
  std::vector<std::string> preamble;  // unreadable lines before the first key
};

std::string_view RootName(RegistryRoot root) {
  switch (root) {
    case RegistryRoot::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case RegistryRoot::CurrentUser: return "HKEY_CURRENT_USER";
    case RegistryRoot::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  return "HKEY_LOCAL_MACHINE";
}

std::string StoreFileName(const std::string& folder, RegistryRoot root) {
  return folder + "/" + std::string(RootName(root)) + ".reg";
}

bool SameName(std::string_view a, std::string_view b) {
  return a == b || AnsiUpperCase(a) == AnsiUpperCase(b);
}

// A line break in a name would end its line in the store and let the rest
// of the name be read as another key or value.
bool IsStorableName(std::string_view name) {
  return name.find_first_of("\r\n") == std::string_view::npos;
}

// Key paths: backslash-separated names; empty names (a leading, trailing or
// doubled backslash) are passed over.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('\\', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsStorablePath(const std::vector<std::string_view>& parts) {
  if (parts.size() > kMaxKeyDepth) return false;
  for (auto part : parts) {
    if (!IsStorableName(part)) return false;
  }
  return true;
}

RegKey* FindChild(RegKey& key, std::string_view name) {
  const auto found = key.childIndex.find(NameKey(name));
  return found == key.childIndex.end() ? nullptr : key.children[found->second].get();
}

RegKey* FindKey(RegKey& root, const std::vector<std::string_view>& parts) {
  RegKey* key = &root;
  for (auto part : parts) {
    key = FindChild(*key, part);
    if (!key) return nullptr;
  }
  return key;
}

RegKey& CreateKeyPath(RegKey& root, const std::vector<std::string_view>& parts,
                      bool& created) {
  RegKey* key = &root;
  for (auto part : parts) {
    auto [slot, isNew] = key->childIndex.try_emplace(NameKey(part), key->children.size());
    if (isNew) {
      key->children.push_back(std::make_unique<RegKey>(std::string(part)));
      created = true;
    }
    key = key->children[slot->second].get();
  }
  return *key;
}

NamedValue* FindValue(RegKey& key, std::string_view name) {
  const auto found = key.valueIndex.find(NameKey(name));
  return found == key.valueIndex.end() ? nullptr : &key.entries[found->second].value;
}

void RebuildValueIndex(RegKey& key) {
  key.valueIndex.clear();
  for (std::size_t i = 0; i < key.entries.size(); ++i) {
    if (!key.entries[i].kept) key.valueIndex.emplace(NameKey(key.entries[i].value.name), i);
  }
}

void RebuildChildIndex(RegKey& key) {
  key.childIndex.clear();
  for (std::size_t i = 0; i < key.children.size(); ++i) {
    key.childIndex.emplace(NameKey(key.children[i]->name), i);
  }
}

// --- reading the REGEDIT4 text --------------------------------------------

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// A quoted text at the start of `text` with the escapes \\ and \"; moves
// `text` past the closing quote.  False when there is no closing quote.
bool ReadQuoted(std::string_view& text, std::string& out) {
  if (text.empty() || text.front() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
      out.push_back(text[++i]);
    } else if (ch == '"') {
      text.remove_prefix(i + 1);
      return true;
    } else {
      out.push_back(ch);
    }
  }
  return false;
}

bool ReadDword(std::string_view data, DWORD& number) {
  if (data.empty() || data.size() > 8) return false;
  number = 0;
  for (char ch : data) {
    const int digit = HexDigit(ch);
    if (digit < 0) return false;
    number = number << 4 | static_cast<DWORD>(digit);
  }
  return true;
}

// hex(1):xx,xx,...,00 is how the format writes a text that its quoted form
// cannot hold; the bytes end at the first zero.
bool ReadHexText(std::string_view data, std::string& text) {
  text.clear();
  bool ended = false;
  while (!data.empty()) {
    data = TrimBlanks(data);
    if (data.size() < 2) return false;
    const int high = HexDigit(data[0]);
    const int low = HexDigit(data[1]);
    if (high < 0 || low < 0) return false;
    const char byte = static_cast<char>(high << 4 | low);
    if (byte == '\0') ended = true;
    if (!ended) text.push_back(byte);
    data.remove_prefix(2);
    data = TrimBlanks(data);
    if (!data.empty()) {
      if (data.front() != ',') return false;
      data.remove_prefix(1);
    }
  }
  return true;
}

bool ParseValueData(std::string_view data, RegistryValue& value) {
  data = TrimBlanks(data);
  constexpr std::string_view kDword = "dword:";
  constexpr std::string_view kHexText = "hex(1):";
  if (!data.empty() && data.front() == '"') {
    std::string text;
    if (!ReadQuoted(data, text) || !TrimBlanks(data).empty()) return false;
    value = RegistryValue{REG_SZ, std::move(text), 0};
    return true;
  }
  if (data.substr(0, kDword.size()) == kDword) {
    DWORD number = 0;
    if (!ReadDword(TrimBlanks(data.substr(kDword.size())), number)) return false;
    value = RegistryValue{REG_DWORD, {}, number};
    return true;
  }
  if (data.substr(0, kHexText.size()) == kHexText) {
    std::string text;
    if (!ReadHexText(data.substr(kHexText.size()), text)) return false;
    value = RegistryValue{REG_SZ, std::move(text), 0};
    return true;
  }
  return false;
}

// `"Name"=data` or `@=data`; false for anything else.
bool ParseValueLine(std::string_view line, NamedValue& out) {
  std::string name;
  if (!line.empty() && line.front() == '@') {
    line.remove_prefix(1);
  } else if (!ReadQuoted(line, name)) {
    return false;
  }
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '=') return false;
  line.remove_prefix(1);
  out.name = std::move(name);
  return ParseValueData(line, out.value);
}

void StoreValue(RegKey& key, NamedValue value) {
  if (NamedValue* existing = FindValue(key, value.name)) {
    existing->value = std::move(value.value);
    return;
  }
  key.valueIndex.emplace(NameKey(value.name), key.entries.size());
  key.entries.push_back(Entry{std::move(value), {}, false});
}

void KeepLine(RegKey& key, std::string_view line) {
  key.entries.push_back(Entry{{}, std::string(line), true});
}

// The key a `[ROOT\path]` line names, created in the tree; null when the
// line names another root, a path deeper than any real key, or is no key
// line at all.
RegKey* EnterKeyLine(RegKey& tree, std::string_view line, std::string_view rootName) {
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return nullptr;
  const std::string_view path = line.substr(1, line.size() - 2);
  const std::string_view first = path.substr(0, path.find('\\'));
  if (!SameName(first, rootName)) return nullptr;
  const std::string_view below = first.size() < path.size() ? path.substr(first.size() + 1) : "";
  const auto parts = SplitPath(below);
  if (parts.size() > kMaxKeyDepth) return nullptr;
  bool created = false;
  return &CreateKeyPath(tree, parts, created);
}

// A damaged store never fails to load, and loses nothing when it is written
// again: a line that is neither a key nor a value of one is kept as it stood
// (blanks and line end included), in its key's section; the lines after a
// damaged key line stay together behind the section they followed.
Store ParseStore(std::string_view text, std::string_view rootName) {
  Store store;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  RegKey* current = nullptr;   // the key whose values follow; null after a damaged key line
  RegKey* lastGood = nullptr;  // the key whose section a damaged block follows
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty() || line == kHeader) continue;
    if (line.front() == '[') {
      if (RegKey* key = EnterKeyLine(store.root, line, rootName)) {
        current = lastGood = key;
        continue;
      }
      current = nullptr;
    }
    NamedValue value;
    if (current && line.front() != ';' && ParseValueLine(line, value)) {
      StoreValue(*current, std::move(value));
    } else if (current) {
      KeepLine(*current, raw);
    } else if (lastGood) {
      lastGood->trailer.emplace_back(raw);
    } else {
      store.preamble.emplace_back(raw);
    }
  }
  return store;
}

// --- writing the REGEDIT4 text --------------------------------------------

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char ch : text) {
    if (ch == '\\' || ch == '"') out.push_back('\\');
    out.push_back(ch);
  }
  out.push_back('"');
}

void AppendHexText(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "hex(1):";
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
    out.push_back(',');
  }
  out += "00";
}

void AppendValue(std::string& out, const NamedValue& value) {
  if (value.name.empty()) {
    out.push_back('@');
  } else {
    AppendQuoted(out, value.name);
  }
  out.push_back('=');
  if (value.value.type == REG_DWORD) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", value.value.number);
    out += digits;
  } else if (value.value.text.find_first_of("\r\n") != std::string::npos) {
    AppendHexText(out, value.value.text);
  } else {
    AppendQuoted(out, value.value.text);
  }
  out.push_back('\n');
}

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out.push_back('\n');
}

// Keys are at most kMaxKeyDepth deep, so the recursion is bounded.
void AppendKey(std::string& out, const RegKey& key, const std::string& path, bool isRoot) {
  if (!isRoot || !key.entries.empty()) {
    out += "[" + path + "]\n";
    for (const auto& entry : key.entries) {
      if (entry.kept) AppendLine(out, entry.keptLine);
      else AppendValue(out, entry.value);
    }
  }
  for (const auto& line : key.trailer) AppendLine(out, line);
  if (!isRoot || !key.entries.empty() || !key.trailer.empty()) out.push_back('\n');
  for (const auto& child : key.children) {
    AppendKey(out, *child, path + "\\" + child->name, false);
  }
}

std::string SerializeStore(const Store& store, std::string_view rootName) {
  std::string out = std::string(kHeader) + "\n\n";
  for (const auto& line : store.preamble) AppendLine(out, line);
  if (!store.preamble.empty()) out.push_back('\n');
  AppendKey(out, store.root, std::string(rootName), true);
  return out;
}

// --- the files ------------------------------------------------------------

// Reads at most kMaxStoreSize bytes; a longer store is no real one.
DWORD ReadWholeFile(int fd, std::string& text) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    if (n == 0) return ERROR_SUCCESS;
    text.append(buffer, static_cast<std::size_t>(n));
    if (text.size() > kMaxStoreSize) return ERROR_INVALID_DATA;
  }
}

// Only a regular file of a sane size is a store: a FIFO would block the
// reader and a device (a link to /dev/zero) would never end.  The open
// does not wait for a FIFO's writer; links to regular files still serve.
DWORD CheckStoreFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return ErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return ERROR_INVALID_DATA;
  if (static_cast<std::uint64_t>(st.st_size) > kMaxStoreSize) return ERROR_INVALID_DATA;
  return ERROR_SUCCESS;
}

// A store that does not exist reads as an empty one.
DWORD LoadStore(const std::string& folder, RegistryRoot root, Store& store) {
  store = Store{};
  FileHandle file(
      ::open(StoreFileName(folder, root).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.IsValid()) {
    return errno == ENOENT || errno == ENOTDIR ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }
  if (const DWORD error = CheckStoreFile(file.Descriptor()); error != ERROR_SUCCESS) return error;
  std::string text;
  if (const DWORD error = ReadWholeFile(file.Descriptor(), text); error != ERROR_SUCCESS) return error;
  store = ParseStore(text, RootName(root));
  return ERROR_SUCCESS;
}

DWORD EnsureFolder(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_PATH_NOT_FOUND;
  }
  const auto slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    if (const DWORD error = EnsureFolder(folder.substr(0, slash)); error != ERROR_SUCCESS) {
      return error;
    }
  }
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

// Holds the store's writer lock: one writer at a time across threads and
// processes, since every holder opens the lock file on its own.
class WriterLock {
 public:
  DWORD Acquire(const std::string& folder) {
    const std::string name = folder + "/" + kLockFileName;
    FileHandle fd(::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.IsValid()) {
      // A lock file of another user still serves, opened for reading;
      // without one, the folder's refusal is the answer.
      const int refused = errno;
      fd = FileHandle(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
      if (!fd.IsValid()) return ErrorFromErrno(refused);
    }
    while (::flock(fd.Descriptor(), LOCK_EX) != 0) {
      if (errno != EINTR) return ErrorFromErrno(errno);
    }
    fd_ = std::move(fd);
    return ERROR_SUCCESS;
  }

 private:
  FileHandle fd_;
};

// The read-only attribute rule holds here too: a store file without any
// write bit refuses writes, also for root, who the system would let through.
DWORD CheckStoreWritable(const std::string& fileName, mode_t& mode) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) {
    mode = 0644;
    return errno == ENOENT ? ERROR_SUCCESS : ErrorFromErrno(errno);
  }
  mode = st.st_mode & 07777;
  if ((mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return ERROR_ACCESS_DENIED;
  if (::access(fileName.c_str(), W_OK) != 0) return ErrorFromErrno(errno);
  return ERROR_SUCCESS;
}

DWORD WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return ERROR_SUCCESS;
}

// Readers open the store without the lock, so it is replaced whole: they
// see the old text or the new one, never half of either.
DWORD ReplaceStoreFile(const std::string& fileName, std::string_view text, mode_t mode) {
  std::string temporary = fileName + ".XXXXXX";
  FileHandle fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!fd.IsValid()) return ErrorFromErrno(errno);
  DWORD error = WriteAll(fd.Descriptor(), text);
  if (error == ERROR_SUCCESS && ::fchmod(fd.Descriptor(), mode) != 0) error = ErrorFromErrno(errno);
  if (error == ERROR_SUCCESS && ::fsync(fd.Descriptor()) != 0) error = ErrorFromErrno(errno);
  if (error == ERROR_SUCCESS && !fd.Close()) error = ErrorFromErrno(errno);
  if (error == ERROR_SUCCESS && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    error = ErrorFromErrno(errno);
  }
  if (error != ERROR_SUCCESS) ::unlink(temporary.c_str());
  return error;
}

// Reads, changes and writes one store under the writer lock.  `change`
// answers an error code and sets `changed` when there is something to write.
template <typename Change>
DWORD ChangeStore(RegistryRoot root, Change change) {
  const std::string folder = RegistryFolder();
  if (const DWORD error = EnsureFolder(folder); error != ERROR_SUCCESS) return error;
  WriterLock lock;
  if (const DWORD error = lock.Acquire(folder); error != ERROR_SUCCESS) return error;
  const std::string fileName = StoreFileName(folder, root);
  mode_t mode = 0;
  if (const DWORD error = CheckStoreWritable(fileName, mode); error != ERROR_SUCCESS) return error;
  Store store;
  if (const DWORD error = LoadStore(folder, root, store); error != ERROR_SUCCESS) return error;
  bool changed = false;
  if (const DWORD error = change(store.root, changed); error != ERROR_SUCCESS) return error;
  if (!changed) return ERROR_SUCCESS;
  return ReplaceStoreFile(fileName, SerializeStore(store, RootName(root)), mode);
}

// Runs `read` on the key at `keyPath` of a freshly loaded store.
template <typename Read>
DWORD ReadKey(RegistryRoot root, std::string_view keyPath, Read read) {
  Store store;
  if (const DWORD error = LoadStore(RegistryFolder(), root, store); error != ERROR_SUCCESS) {
    return error;
  }
  RegKey* key = FindKey(store.root, SplitPath(keyPath));
  return key ? read(*key) : ERROR_FILE_NOT_FOUND;
}

// The lines that followed damaged key lines inside a subtree are no part
// of it: they stay in the store when the subtree goes.
void KeepTrailers(const RegKey& subtree, std::vector<std::string>& into) {
  std::vector<const RegKey*> pending{&subtree};
  while (!pending.empty()) {
    const RegKey* key = pending.back();
    pending.pop_back();
    into.insert(into.end(), key->trailer.begin(), key->trailer.end());
    for (auto child = key->children.rbegin(); child != key->children.rend(); ++child) {
      pending.push_back(child->get());
    }
  }
}

std::vector<std::string> ChildNames(const RegKey& key) {
  std::vector<std::string> names;
  for (const auto& child : key.children) names.push_back(child->name);
  return names;
}

std::vector<std::string> ValueNames(const RegKey& key) {
  std::vector<std::string> names;
  for (const auto& entry : key.entries) {
    if (!entry.kept) names.push_back(entry.value.name);
  }
  return names;
}

}  // namespace

std::string RegistryFolder() {
  const char* configured = std::getenv("ORVANTA_REGISTRY");
  std::string folder = configured && *configured ? configured : kDefaultFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool RegKeyExists(RegistryRoot root, std::string_view keyPath) {
  return ReadKey(root, keyPath, [](RegKey&) { return ERROR_SUCCESS; }) == ERROR_SUCCESS;
}

DWORD RegCreateKey(RegistryRoot root, std::string_view keyPath) {
  const auto parts = SplitPath(keyPath);
  if (!IsStorablePath(parts)) return ERROR_INVALID_PARAMETER;
  return ChangeStore(root, [&](RegKey& tree, bool& changed) {
    CreateKeyPath(tree, parts, changed);
    return ERROR_SUCCESS;
  });
}

DWORD RegQueryValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                    RegistryValue& value) {
  return ReadKey(root, keyPath, [&](RegKey& key) {
    const NamedValue* found = FindValue(key, valueName);
    if (!found) return ERROR_FILE_NOT_FOUND;
    value = found->value;
    return ERROR_SUCCESS;
  });
}

DWORD RegSetValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName,
                  const RegistryValue& value) {
  const auto parts = SplitPath(keyPath);
  if (!IsStorablePath(parts) || !IsStorableName(valueName)) return ERROR_INVALID_PARAMETER;
  if (value.type != REG_SZ && value.type != REG_DWORD) return ERROR_INVALID_PARAMETER;
  RegistryValue stored = value;
  if (stored.type == REG_SZ) {
    stored.number = 0;
    stored.text = stored.text.substr(0, stored.text.find('\0'));  // the text ends at a zero
  } else {
    stored.text.clear();
  }
  return ChangeStore(root, [&](RegKey& tree, bool& changed) {
    RegKey& key = CreateKeyPath(tree, parts, changed);
    StoreValue(key, NamedValue{std::string(valueName), stored});
    changed = true;
    return ERROR_SUCCESS;
  });
}

DWORD RegDeleteValue(RegistryRoot root, std::string_view keyPath, std::string_view valueName) {
  const auto parts = SplitPath(keyPath);
  return ChangeStore(root, [&](RegKey& tree, bool& changed) {
    RegKey* key = FindKey(tree, parts);
    if (!key) return ERROR_FILE_NOT_FOUND;
    const auto found = key->valueIndex.find(NameKey(valueName));
    if (found == key->valueIndex.end()) return ERROR_FILE_NOT_FOUND;
    key->entries.erase(key->entries.begin() + static_cast<std::ptrdiff_t>(found->second));
    RebuildValueIndex(*key);
    changed = true;
    return ERROR_SUCCESS;
  });
}

DWORD RegDeleteKeyTree(RegistryRoot root, std::string_view keyPath) {
  auto parts = SplitPath(keyPath);
  if (parts.empty()) return ERROR_ACCESS_DENIED;  // a root cannot be deleted
  const std::string_view last = parts.back();
  parts.pop_back();
  return ChangeStore(root, [&](RegKey& tree, bool& changed) {
    RegKey* parent = FindKey(tree, parts);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    const auto found = parent->childIndex.find(NameKey(last));
    if (found == parent->childIndex.end()) return ERROR_FILE_NOT_FOUND;
    const auto at = parent->children.begin() + static_cast<std::ptrdiff_t>(found->second);
    KeepTrailers(**at, parent->trailer);
    parent->children.erase(at);
    RebuildChildIndex(*parent);
    changed = true;
    return ERROR_SUCCESS;
  });
}

DWORD RegEnumSubKeys(RegistryRoot root, std::string_view keyPath,
                     std::vector<std::string>& names) {
  return ReadKey(root, keyPath, [&](RegKey& key) {
    names = ChildNames(key);
    return ERROR_SUCCESS;
  });
}

DWORD RegEnumValueNames(RegistryRoot root, std::string_view keyPath,
                        std::vector<std::string>& names) {
  return ReadKey(root, keyPath, [&](RegKey& key) {
    names = ValueNames(key);
    return ERROR_SUCCESS;
  });
}

}  // namespace win
