// TkDMReport: a sub-report module with its own layout and parameter set, printed inside a report.
#pragma once

#include <memory>
#include <optional>

#include "host/base/data_module.h"
#include "host/engine/layout.h"
#include "host/engine/params.h"

namespace livro {

/// What a sub-report may do while the engine prints it.
class SubReportPrinter {
 public:
  virtual ~SubReportPrinter();
  /// Prints a section of the sub-report's layout with its parameter texts.
  virtual void PrintSection(int section) = 0;
  virtual bool CanPrintSection(int section) = 0;
  /// The section's height with the texts it would print now (growing labels add lines);
  /// nullopt where the printer cannot tell (its height in the layout then holds).
  virtual std::optional<double> SectionHeight(int section);
  /// Ends the sub-report's current page.
  virtual void EndPage() = 0;
  /// Millimetres from the top of the page that the run keeps free on the page of a book's
  /// opening term, for the authentication of the book (label and stamp); 0: none.
  virtual double AuthenticationSpace() const;
};

}  // namespace livro

class TkDMReport : public TkDataModule {
 public:
  explicit TkDMReport(std::unique_ptr<livro::pqLayout> layout);
  ~TkDMReport() override;
  TkpqPowerParam& GetParams() { return params_; }
  livro::pqLayout& Layout() { return *layout_; }
  /// Prints the sub-report's sections for its current parameters.
  virtual void Print(livro::SubReportPrinter& printer) = 0;

 private:
  std::unique_ptr<livro::pqLayout> layout_;
  TkpqPowerParam params_;
};
