/*
 * Builds QIcons from SVG pictures. Button icons come from the Qt resource files under ":/icons",
 * and the window icon comes from the library's PLGICON resource. Each picture is rendered once for
 * each listed size, so that Qt can hand out the pixmap nearest to the size asked for. An SVG that
 * does not parse gives an icon with no pixmaps rather than an error.
 */
#include "PluginIcons.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <initializer_list>

#include "system/Resources.h"

namespace {

QPixmap Render(QSvgRenderer& renderer, int size) {
  QPixmap pixmap(size, size);
  // A new QPixmap's contents are undefined, so it is cleared first; otherwise pixels the SVG
  // leaves bare would show garbage.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  return pixmap;
}

// An icon at the sizes a button and a title bar ask for.
void AddSizes(QIcon& icon, QSvgRenderer& renderer, QIcon::Mode mode,
              std::initializer_list<int> sizes) {
  for (const int size : sizes) icon.addPixmap(Render(renderer, size), mode);
}

QIcon FromFile(const char* name) {
  QSvgRenderer renderer(QStringLiteral(":/icons/%1").arg(QLatin1String(name)));
  QIcon icon;
  if (renderer.isValid()) AddSizes(icon, renderer, QIcon::Normal, {16, 24, 32});
  return icon;
}

}  // namespace

QIcon ButtonIcon(TButtonIcon Which) {
  switch (Which) {
    case biBrowse: return FromFile("browse.svg");
    case biOptions: return FromFile("options.svg");
    case biStartPressed: return FromFile("start-pressed.svg");
    case biCancel: return FromFile("cancel.svg");
    case biHelp: return FromFile("help.svg");
    case biStart: {
      QIcon icon = FromFile("start.svg");
      QSvgRenderer disabled(QStringLiteral(":/icons/start-disabled.svg"));
      // The disabled picture goes into the same icon under QIcon::Disabled, so the button switches
      // to it by itself. If this file is invalid, Qt greys the normal pixmaps instead.
      if (disabled.isValid()) AddSizes(icon, disabled, QIcon::Disabled, {16, 24, 32});
      return icon;
    }
  }
  // Reached only for a value outside the enum, and gives a null icon.
  return {};
}

QIcon LoadPluginIcon() {
  const win::HRSRC resource = win::FindResource("PLGICON");
  if (!resource.IsValid()) return {};
  // fromRawData does not copy, so the bytes stay in the loaded resource; the renderer parses them
  // before this function returns.
  const QByteArray bytes = QByteArray::fromRawData(static_cast<const char*>(win::LockResource(resource)),
                                                   static_cast<qsizetype>(win::SizeofResource(resource)));
  QSvgRenderer renderer(bytes);
  QIcon icon;
  if (renderer.isValid()) AddSizes(icon, renderer, QIcon::Normal, {16, 32, 48});
  return icon;
}
