/*
 * Finds module resources under the Qt folder ":/module/" by name without regard to case, and hands
 * out handles that point at their bytes in place. FindResource gets the stored spelling from
 * StoredName and refuses resources that are compressed or larger than a DWORD. SizeofResource and
 * LockResource only read the handle's fields.
 */
#include "Resources.h"

#include <QDir>
#include <QFileInfo>
#include <QResource>
#include <QString>

#include <limits>

#include "LastError.h"

namespace win {

namespace {

const QString kResourceFolder = QStringLiteral(":/module/");

// The stored spelling of a name given in any case, or an empty string.
QString StoredName(const QString& name) {
  // A name holding a slash would reach below the folder, so it is refused like an empty one.
  if (name.isEmpty() || name.contains(u'/')) return {};
  // The exact spelling is tried first, so the folder is listed only when the case differs.
  if (QFileInfo(kResourceFolder + name).isFile()) return name;
  const QStringList stored = QDir(kResourceFolder).entryList(QDir::Files);
  for (const QString& candidate : stored) {
    if (candidate.compare(name, Qt::CaseInsensitive) == 0) return candidate;
  }
  return {};
}

// A default-built handle is invalid, so callers see both the error and an invalid handle.
HRSRC NotFound(DWORD error) {
  SetLastError(error);
  return HRSRC();
}

}  // namespace

HRSRC FindResource(std::string_view name) {
  const QString stored =
      StoredName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (stored.isEmpty()) return NotFound(ERROR_RESOURCE_NAME_NOT_FOUND);
  const QResource resource(kResourceFolder + stored);
  if (!resource.isValid()) return NotFound(ERROR_RESOURCE_NAME_NOT_FOUND);
  // Compressed bytes would reach the caller as if they were the content.
  if (resource.compressionAlgorithm() != QResource::NoCompression) {
    return NotFound(ERROR_INVALID_DATA);
  }
  // A size above the DWORD range would be cut short by the cast below.
  if (resource.size() > std::numeric_limits<DWORD>::max()) return NotFound(ERROR_INVALID_DATA);
  return HRSRC(resource.data(), static_cast<DWORD>(resource.size()));
}

DWORD SizeofResource(const HRSRC& resource) { return resource.valid_ ? resource.size_ : 0; }

const void* LockResource(const HRSRC& resource) {
  return resource.valid_ ? resource.data_ : nullptr;
}

}  // namespace win
