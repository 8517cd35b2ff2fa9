// Window handles of controls, for code in another module that must place a
// window of its own inside one: an OLE container gives the server of its
// object its own handle and that of its frame's menu bar, and the server
// answers with the handle of the window it made there.  The handles are
// numbers of the message layer, so a control that has gone leaves a dead
// handle, never a dangling pointer.  Only code that has widgets calls it;
// nothing here includes a Qt header.
#pragma once

#include "system/Messages.h"

class QWidget;

namespace vcl {

// The control's handle, issued at the first call on the control's thread;
// it dies with the control.  0 for no control, or when called on another
// thread than the control's.
win::HWND ControlHandle(QWidget* control);

// The control with that handle, when it is alive and belongs to the calling
// thread; else nullptr.
QWidget* FindControl(win::HWND handle);

}  // namespace vcl
