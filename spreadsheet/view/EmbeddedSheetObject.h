// The object of the "Excel.sheet" class: a workbook embedded in a
// container's document, in an instance of its own.  It answers the
// workbook's members, and those of the embedding protocol that
// TOleContainer speaks (ole/TOleContainer.h):
//
//   LoadFromFile(path)        the workbook becomes a copy of the file's
//                             content (the file is read whole, not held)
//   DoVerb(-5, window, menus) activates the object in place: its view
//                             appears inside the window, its menus join the
//                             menu bar (handle 0: none); answers the view's
//                             window handle
//   Close(...)                the workbook's own Close; the view goes too
//
// The view is a widget, so activation needs the thread of the
// application's windows.
#pragma once

#include <QPointer>

#include <memory>

#include "automation/Dispatch.h"
#include "objects/Targets.h"

namespace sheet {

class InPlaceView;
class MemberCall;
class WorkbookObject;

class EmbeddedSheetObject final : public ole::IDispatch {
 public:
  EmbeddedSheetObject();
  // The view goes with the object.
  ~EmbeddedSheetObject() override;

 protected:
  ole::Variant DoInvoke(std::string_view member, ole::InvokeKind kind,
                        std::span<const ole::Variant> args) override;

 private:
  ole::Variant LoadFromFile(const MemberCall& call);
  ole::Variant DoVerb(const MemberCall& call);
  void Show(const WorkbookTarget& workbook);
  void DropView();

  std::shared_ptr<Instance> instance_;
  WorkbookTarget workbook_;
  std::shared_ptr<WorkbookObject> automation_;
  QPointer<InPlaceView> view_;
};

}  // namespace sheet
