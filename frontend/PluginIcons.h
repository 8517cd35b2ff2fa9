// The plug-in's pictures: the button icons of the main window and the
// library's icon "PLGICON", drawn from the SVG files carried inside it.
#pragma once

#include <QIcon>

enum TButtonIcon { biBrowse, biOptions, biStart, biStartPressed, biCancel, biHelp };

// The button's picture; Start also has its own for the disabled state.
QIcon ButtonIcon(TButtonIcon Which);

// The library's icon resource "PLGICON", as the window icon; a null icon
// when the resource is missing.
QIcon LoadPluginIcon();
