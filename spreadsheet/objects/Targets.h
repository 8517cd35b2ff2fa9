// What an automation object stands for, held the way COM objects hold
// each other: the instance strongly (a workbook object keeps its
// application alive), the workbook weakly (a closed workbook's objects
// fail instead of keeping it open).
#pragma once

#include <memory>

#include "Instance.h"
#include "model/Cell.h"
#include "model/CellRange.h"

namespace sheet {

class Instance;
class Workbook;
class Worksheet;

class WorkbookTarget {
 public:
  WorkbookTarget(std::shared_ptr<Instance> instance, std::weak_ptr<Workbook> workbook);

  // Both raise the automation error of a disconnected object when the
  // instance quit or the workbook was closed.  Inline: every call of every
  // object asks.
  Instance& App() const {
    instance_->RequireRunning();
    return *instance_;
  }
  Workbook& Book() const {
    App();
    if (workbook_.expired()) FailClosed();
    // The instance holds the workbook for as long as it is open, so the
    // reference stays valid beyond this call.
    return *book_;
  }
  const std::shared_ptr<Instance>& SharedInstance() const { return instance_; }
  const std::weak_ptr<Workbook>& WeakBook() const { return workbook_; }

 private:
  [[noreturn]] static void FailClosed();

  std::shared_ptr<Instance> instance_;
  std::weak_ptr<Workbook> workbook_;
  // What workbook_ pointed to when it was given: while workbook_ has not
  // expired it is the same workbook, which is told so without taking a
  // reference (every call of every object asks).
  Workbook* book_;
};

class SheetTarget : public WorkbookTarget {
 public:
  SheetTarget(const WorkbookTarget& workbook, Worksheet& worksheet);
  // The worksheet lives as long as its workbook.
  Worksheet& Sheet() const {
    Book();
    return *worksheet_;
  }
  bool IsActive() const;

 private:
  Worksheet* worksheet_;
};

class CellTarget : public SheetTarget {
 public:
  CellTarget(const SheetTarget& sheet, CellPos pos);
  CellPos Pos() const { return pos_; }
  Cell Resolve() const;

 private:
  CellPos pos_;
};

}  // namespace sheet
