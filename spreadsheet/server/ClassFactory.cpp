/*
 * Makes a new automation object for a served class id: the application class gets an
 * ApplicationObject over a fresh Instance, and the sheet class gets a WorkbookObject over a blank
 * workbook opened in an Instance of its own.
 */
#include "ClassFactory.h"

#include <memory>

#include "ClassIds.h"
#include "objects/ApplicationObject.h"
#include "automation/Dispatch.h"
#include "objects/Instance.h"
#include "objects/WorkbookObject.h"

namespace sheet {

ole::HRESULT CreateClassObject(std::string_view classId, ole::DispatchPtr& object) {
  if (ole::SameMember(classId, kApplicationClassId)) {
    object = std::make_shared<ApplicationObject>(std::make_shared<Instance>());
    return ole::S_OK;
  }
  if (ole::SameMember(classId, kSheetClassId)) {
    auto instance = std::make_shared<Instance>();
    std::shared_ptr<Workbook> workbook = instance->OpenBlank();
    object = std::make_shared<WorkbookObject>(WorkbookTarget(instance, workbook));
    return ole::S_OK;
  }
  return ole::CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace sheet
