/*
 * Checks a formula before it is written to a cell, raising the error Excel gives for one it
 * refuses. The formula is read first; a reading that fails is reported with its position. Then
 * every sheet it names must exist, and every structured reference must resolve to a list and to
 * that list's columns. Refuse never returns, so the first problem found ends the check.
 */
#include "FormulaEntry.h"

#include <string>

#include "ListIndex.h"
#include "SpreadsheetError.h"
#include "Workbook.h"
#include "system/TextCodec.h"
#include "text/FormulaReader.h"

namespace sheet {

namespace {

[[noreturn]] void Refuse(std::string_view property, const std::string& why) {
  // Every refusal shares this prefix; only `why` differs between the causes.
  Fail("Unable to set the " + std::string(property) + " property of the Range class: " + why);
}

std::string Quoted(std::u16string_view name) { return "\"" + win::Utf16ToUtf8(name) + "\""; }

void ResolveStructuredReference(Workbook& workbook, const Worksheet& worksheet, CellPos pos,
                                const StructuredReference& reference, std::string_view property) {
  ListIndex& lists = workbook.Lists();
  const List* list = nullptr;
  // A reference without a list's name means the list whose area holds the cell itself.
  if (reference.list.empty()) {
    list = lists.Holding(worksheet, pos);
    if (!list) Refuse(property, "a structured reference without a list's name stands outside every list");
  } else {
    // Named compares without regard to case, so "sales" finds the list "Sales".
    list = lists.Named(reference.list);
    if (!list) Refuse(property, "the workbook has no list named " + Quoted(reference.list));
  }
  for (const ColumnToken& column : reference.columns) {
    // Columns are compared without regard to case too; the first missing one is the one reported.
    if (!list->ColumnNamed(column.name)) {
      Refuse(property, "the list " + Quoted(list->name) + " has no column named " + Quoted(column.name));
    }
  }
}

}  // namespace

void CheckFormulaEntry(Workbook& workbook, const Worksheet& worksheet, CellPos pos, std::u16string_view formula,
                       std::string_view property) {
  const FormulaReading reading = ReadFormula(formula);
  if (!reading.ok) {
    // reading.at counts from 0, so a problem at the first character is reported as character 1.
    Refuse(property, "there is a problem with the formula at character " + std::to_string(reading.at + 1) +
                         ": " + reading.problem);
  }
  // Excel would ask for a workbook to link a missing sheet to, which no
  // hidden instance can answer.
  for (const std::u16string& sheet : reading.sheets) {
    if (!workbook.HasSheetNamed(sheet)) Refuse(property, "the workbook has no sheet named " + Quoted(sheet));
  }
  for (const StructuredReference& reference : reading.structuredReferences) {
    ResolveStructuredReference(workbook, worksheet, pos, reference, property);
  }
}

}  // namespace sheet
