// New objects of the served classes: an application instance, or a new
// workbook in an instance of its own.
#pragma once

#include <string_view>

#include "automation/Variant.h"

namespace sheet {

// S_OK and the object, or CLASS_E_CLASSNOTAVAILABLE for a class id this
// server does not serve (compared without regard to case).
ole::HRESULT CreateClassObject(std::string_view classId, ole::DispatchPtr& object);

}  // namespace sheet
