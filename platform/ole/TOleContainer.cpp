/*
 * Holds one automation object in a Qt frame. The object is created from a ProgID, or from a file
 * whose class the registry gives, then activated in place and finally closed. Every object enters
 * through TakeObject after DestroyObject has discarded the previous one, so a failed creation
 * leaves the container empty. object_ and active_ give State, which decides whether paintEvent
 * draws the caption. resizeEvent keeps objectWindow_ over the contents area.
 */
#include "TOleContainer.h"

#include <QMenuBar>
#include <QPainter>
#include <QResizeEvent>

#include "system/ControlHandles.h"
#include "automation/OleObjects.h"
#include "system/Trace.h"

namespace vcl {

namespace {

// The frame's main menu: the menu bar that belongs to the control's window
// itself, not one of a control inside it.
QMenuBar* FrameMenuBar(QWidget* control) {
  // Only direct children of the top-level window are searched, so a menu bar nested in another
  // widget is not taken.
  return control->window()->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

std::string ProgIdOfFile(const std::string& fileName) {
  std::string clsid;
  // The file gives a class id, and the class id gives its ProgID; each failing lookup is raised
  // with the file's name.
  if (const ole::HRESULT result = ole::GetClassFile(fileName, clsid); result != ole::S_OK) {
    throw ole::AutomationError(result, "No application is registered for the file \"" + fileName + "\"");
  }
  std::u16string progId;
  if (const ole::HRESULT result = ole::ProgIDFromCLSID(clsid, progId); result != ole::S_OK) {
    throw ole::AutomationError(result, "The class of the file \"" + fileName + "\" is not registered");
  }
  return ole::Variant(progId).ToAnsi();
}

}  // namespace

TOleContainer::TOleContainer(QWidget* parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

TOleContainer::~TOleContainer() { DestroyObject(); }

void TOleContainer::TakeObject(ole::Variant object) {
  object_ = std::move(object);
  active_ = false;
  update();
}

void TOleContainer::CreateObject(const std::string& progId) {
  DestroyObject();
  TakeObject(ole::CreateOleObject(progId));
}

void TOleContainer::CreateObjectFromFile(const std::string& fileName) {
  DestroyObject();
  ole::Variant object = ole::CreateOleObject(ProgIdOfFile(fileName));
  try {
    // When loading fails, the half-made object is closed without saving and the load error is
    // rethrown. The container stays empty because TakeObject is never reached.
    object.Call("LoadFromFile", {ole::Variant::FromAnsi(fileName)});
  } catch (const ole::AutomationError&) {
    try {
      object.Call("Close", {ole::Variant(false)});
    } catch (const ole::AutomationError&) {
      // The object is dropped all the same.
      win::TraceDroppedError("TOleContainer::CreateObjectFromFile: Close");
    }
    throw;
  }
  TakeObject(std::move(object));
}

void TOleContainer::DestroyObject() {
  if (!object_.IsDispatch()) return;
  // The implicit move leaves object_ with its varDispatch code and a null pointer, so object_ is
  // reset to empty. Both steps come before Close, so the container already reads as empty if Close
  // throws.
  const ole::Variant object = std::move(object_);
  object_ = ole::Variant();
  active_ = false;
  try {
    object.Call("Close", {ole::Variant(false)});
  } catch (const ole::AutomationError&) {
    // An object that cannot close is released all the same.
    win::TraceDroppedError("TOleContainer::DestroyObject: Close");
  }
  // A server that left its window behind does not keep it here.
  delete objectWindow_.data();
  update();
}

void TOleContainer::RequireObject() const {
  if (!object_.IsDispatch()) {
    throw ole::AutomationError(ole::OLE_E_BLANK, "Operation not allowed on an empty OLE container");
  }
}

void TOleContainer::DoVerb(int verb) {
  RequireObject();
  if (verb != ovInPlaceActivate) {
    throw ole::AutomationError(ole::OLEOBJ_E_INVALIDVERB, "Invalid verb for the OLE object");
  }
  const auto menuBar = static_cast<std::int64_t>(ControlHandle(FrameMenuBar(this)));
  const ole::Variant window = object_.Call(
      "DoVerb", {ole::Variant(std::int32_t{verb}), ole::Variant(static_cast<std::int64_t>(ControlHandle(this))),
                 ole::Variant(menuBar)});
  // The QPointer becomes null when the object's window is destroyed, so later placement and
  // deletion skip it.
  objectWindow_ = FindControl(static_cast<win::HWND>(window.ToInt64()));
  active_ = true;
  PlaceObjectWindow();
  update();
}

TObjectState TOleContainer::State() const {
  if (!object_.IsDispatch()) return TObjectState::osEmpty;
  return active_ ? TObjectState::osUIActive : TObjectState::osLoaded;
}

ole::Variant TOleContainer::OleObject() const {
  RequireObject();
  return object_;
}

void TOleContainer::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TOleContainer::PlaceObjectWindow() {
  QWidget* window = objectWindow_.data();
  // Only a window that is a direct child of this control is fitted; a window placed elsewhere
  // keeps its geometry.
  if (window != nullptr && window->parentWidget() == this) window->setGeometry(contentsRect());
}

void TOleContainer::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  PlaceObjectWindow();
}

void TOleContainer::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // The caption is drawn only when the container is empty or merely loaded.
  if (State() == TObjectState::osUIActive) return;
  QPainter painter(this);
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

}  // namespace vcl
