// The component library's OLE container: a control that holds one embedded
// object of an automation server's class, shows it activated in place, and
// gives its automation interface.  The object is reached only through the
// class registry and late-bound calls:
//
//   embedding   CreateOleObject(ProgID) makes a new object; for a file, the
//               class comes from the file's extension (GetClassFile) and the
//               object's LoadFromFile(path) takes a copy of its content, so
//               the file is neither linked nor held open.
//   activation  DoVerb(verb, window, menu bar) on the object, with this
//               control's handle and the handle of the frame's menu bar (0
//               when the frame has none); the object shows its own window
//               inside the control, merges its menus into the menu bar and
//               answers its window's handle (system/ControlHandles.h).
//   discarding  Close(false) on the object: closed without saving; its
//               window and menus go with it.
//
// It is a widget, so it lives in a library of its own above the platform
// library, whose Qt stays private.
#pragma once

#include <QFrame>
#include <QPointer>

#include <string>

#include "automation/Variant.h"

namespace vcl {

// Verbs of DoVerb (OLEIVERB_...).
inline constexpr int ovInPlaceActivate = -5;

enum class TObjectState { osEmpty, osLoaded, osUIActive };

class TOleContainer : public QFrame {
 public:
  explicit TOleContainer(QWidget* parent = nullptr);
  // Discards the object without saving.
  ~TOleContainer() override;

  // A new embedded object of the class named by its ProgID, shown as
  // content.  Discards the object held before, also when the creation fails
  // (the container is then empty).  Raises ole::AutomationError.
  void CreateObject(const std::string& progId);
  // An embedded object made from the file's content.  The same rules.
  void CreateObjectFromFile(const std::string& fileName);
  // Closes the object without saving and empties the container; nothing
  // when it is empty.  A failure of the object's close is not reported: the
  // container is empty afterwards all the same.
  void DestroyObject();

  // Carries out a verb on the object; only ovInPlaceActivate is known here.
  // Raises ole::AutomationError (OLE_E_BLANK when the container is empty,
  // OLEOBJ_E_INVALIDVERB for another verb, or the object's own failure).
  void DoVerb(int verb);

  TObjectState State() const;
  // The object's automation interface; raises OLE_E_BLANK when empty.
  ole::Variant OleObject() const;

  // What the empty container shows.
  void SetCaption(const QString& caption);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void RequireObject() const;
  void PlaceObjectWindow();
  void TakeObject(ole::Variant object);

  ole::Variant object_;
  bool active_ = false;
  QPointer<QWidget> objectWindow_;
  QString caption_;
};

}  // namespace vcl
