/*
 * Holds one workbook in an instance of its own and answers automation calls. It handles
 * LoadFromFile and DoVerb itself and hands every other member to a WorkbookObject over the current
 * workbook. The in-place view is made on the first DoVerb and reparented on later ones. It is held
 * through a QPointer, which reads as null once Qt deletes the widget. Show swaps the workbook
 * under the view, and DropView detaches and deletes the view on Close and in the destructor.
 */
#include "EmbeddedSheetObject.h"

#include <QApplication>
#include <QMenuBar>
#include <QThread>

#include "InPlaceView.h"
#include "SpreadsheetError.h"
#include "objects/Instance.h"
#include "objects/MemberCall.h"
#include "objects/WorkbookObject.h"
#include "model/Workbook.h"
#include "system/ControlHandles.h"

namespace sheet {

namespace {

constexpr std::int32_t kInPlaceActivate = -5;  // OLEIVERB_INPLACEACTIVATE
constexpr ole::HRESULT kInvalidWindowHandle = ole::Hr(0x80070578u);  // ERROR_INVALID_WINDOW_HANDLE

std::shared_ptr<Instance> NewInstance() { return std::make_shared<Instance>(); }

// Widgets need a QApplication, not merely a QCoreApplication, and they need its thread.
bool OnWindowThread() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QThread::currentThread() == QCoreApplication::instance()->thread();
}

QWidget* ControlArgument(const MemberCall& call, std::size_t index, bool required) {
  const ole::Variant* argument = call.Argument(index);
  // A missing argument counts as handle 0.
  const auto handle = static_cast<win::HWND>(argument ? argument->ToInt64() : 0);
  // Handle 0 means "none" only where the argument is optional. Otherwise it is looked up, and it
  // fails like any unknown handle.
  if (handle == 0 && !required) return nullptr;
  QWidget* control = vcl::FindControl(handle);
  if (!control) Fail(kInvalidWindowHandle, "DoVerb: the window handle is invalid");
  return control;
}

}  // namespace

EmbeddedSheetObject::EmbeddedSheetObject()
    : instance_(NewInstance()),
      workbook_(instance_, instance_->OpenBlank()),
      automation_(std::make_shared<WorkbookObject>(workbook_)) {}

EmbeddedSheetObject::~EmbeddedSheetObject() { DropView(); }

void EmbeddedSheetObject::DropView() {
  if (InPlaceView* view = view_.data()) {
    view->Detach();
    delete view;
  }
}

void EmbeddedSheetObject::Show(const WorkbookTarget& workbook) {
  workbook_ = workbook;
  automation_ = std::make_shared<WorkbookObject>(workbook_);
  if (InPlaceView* view = view_.data()) view->SetWorkbook(workbook_);
}

ole::Variant EmbeddedSheetObject::LoadFromFile(const MemberCall& call) {
  const std::string path = call.RequiredArgument(0).ToAnsi();
  // The old book is closed only after the loaded one is shown, so neither the view nor automation_
  // is left on a closed book. If Open throws, nothing changes.
  Workbook& previous = workbook_.Book();
  const std::shared_ptr<Workbook> loaded = instance_->Open(path);
  Show(WorkbookTarget(instance_, loaded));
  instance_->Close(previous);
  return {};
}

ole::Variant EmbeddedSheetObject::DoVerb(const MemberCall& call) {
  const std::int32_t verb = call.RequiredArgument(0).ToInt32();
  if (verb != kInPlaceActivate) Fail(ole::OLEOBJ_E_INVALIDVERB, "DoVerb: the object knows only in-place activation");
  workbook_.Book();
  if (!OnWindowThread()) Fail(ole::RPC_E_WRONG_THREAD, "DoVerb: the object's view needs the thread of the windows");
  QWidget* parent = ControlArgument(call, 1, true);
  auto* menuBar = qobject_cast<QMenuBar*>(ControlArgument(call, 2, false));
  InPlaceView* view = view_.data();
  if (view == nullptr) {
    view = new InPlaceView(workbook_, parent);
    view->MergeMenus(menuBar);
    view_ = view;
  } else if (view->parentWidget() != parent) {
    view->setParent(parent);
    view->MergeMenus(menuBar);
  }
  view->setGeometry(parent->contentsRect());
  view->show();
  view->setFocus();
  return ole::Variant(static_cast<std::int64_t>(vcl::ControlHandle(view)));
}

ole::Variant EmbeddedSheetObject::DoInvoke(std::string_view member, ole::InvokeKind kind,
                                           std::span<const ole::Variant> args) {
  const MemberCall call(member, kind, args);
  if (call.Is("LoadFromFile")) {
    call.RequireGet();
    return LoadFromFile(call);
  }
  if (call.Is("DoVerb")) {
    call.RequireGet();
    return DoVerb(call);
  }
  ole::Variant result = automation_->Invoke(member, kind, args);
  // The view goes only after the workbook's own Close returns; if that Close throws, the view
  // stays.
  if (call.Is("Close")) DropView();
  return result;
}

}  // namespace sheet
