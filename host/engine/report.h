// TkrwReport: the banded report engine the module drives (sections, pages, events, two passes).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/base/object.h"
#include "host/base/string_list.h"
#include "host/data/client_dataset.h"
#include "host/engine/layout.h"
#include "host/engine/page.h"
#include "host/engine/params.h"

class TkDMReport;
namespace livro {

struct BookPartNames;

}  // namespace livro

using TNotifyEvent = std::function<void(TObject* sender)>;
using TSectionEvent = std::function<void(TObject* sender, int section)>;

/// Kinds of the run's message list: 0 the cancellation note, 1 notes about establishments.
enum TkTipoMensagem { tmNota = 0, tmAviso = 1 };

namespace livro {

struct Mensagem {
  TkTipoMensagem Kind;
  std::string Text;
};

}  // namespace livro

/// Pagination rules:
/// - A page opens when a section is printed and no page is open, when the page-end flag is set, or
///   when the section does not fit; the open page is closed first (after-page fires).
/// - Opening a page fires before-section(1), prints section 1, fires after-section(1).
/// - SetCSLIsPageEnd(true)/RepEndOfPage(true) set the flag and close the open page now.
/// - A page never closes twice; what the after-page handler prints goes on new pages.
/// - When a label holds "@PageCount" the print run is executed twice: pass 1 lays out without
///   drawing (IsDrawNormal false), pass 2 draws.
/// Choices of this engine where the rules above leave room:
/// - Before/after-section fire for every section of the main report (not for sub-report sections),
///   after the page decision, so a page header and its events come before the section's.
/// - The header's own prints (from the section-1 events) always go on the page being opened; a
///   page end asked for during the header sets the flag, and the next section breaks the page.
/// - A section that does not fit on a page holding only its header still prints there; one that
///   is taller than the room left because its growing labels grew goes on over the next pages
///   (each opened with its header and events), cut between the lines of its texts, and is traced
///   once, on the page where it starts.
/// - A section goes on a page only with its foot's height to spare below it; its foot shapes are
///   drawn under it when the page closes with it as the last section of the body.
/// - When an after-page handler leaves a page open, the next section goes on it if it fits.
/// - Execute clears the message list; SetPageNo and AjusteModoTexto are kept as settings only.
/// - An exception out of the print run drops the open page without after-page.
class TkrwReport : public TObject {
 public:
  explicit TkrwReport(std::unique_ptr<livro::pqLayout> layout);
  ~TkrwReport() override;

  /// The 32-bit handle the host hands out for this live report (see FindReportByHandle).
  std::int32_t Handle() const { return handle_; }

  // Events (method references of the module; empty when unbound).
  TNotifyEvent OnBeforeReport;
  TSectionEvent OnBeforeSection;
  TSectionEvent OnAfterSection;
  TNotifyEvent OnAfterPage;

  livro::pqLayout& Layout() { return *layout_; }
  TkpqPowerParam& GetParams() { return params_; }

  /// The establishment list of the run (owned by the host application); may be null.
  void SetEstablishmentList(TkClientDataSet* list) { establishments_ = list; }
  TkClientDataSet* EstablishmentList() const { return establishments_; }

  // Printing.
  void RepPrintSection(int section);
  bool CodeCanPrintSection(int section);
  /// List form: (section, count) pairs; true when all of them fit together.
  bool CodeCanPrintSection(const std::vector<int>& sectionCountPairs);
  void SetCSLIsPageEnd(bool value);
  bool GetCSLIsPageEnd() const { return pageEnd_; }
  void RepEndOfPage(bool value);
  void SetPageNo(int number) { pageNo_ = number; }
  int PageNo() const { return pageNo_; }
  /// Text-layout setting written before each page header.
  void AjusteModoTexto(int value) { ajusteModoTexto_ = value; }
  int GetAjusteModoTexto() const { return ajusteModoTexto_; }
  bool IsDrawNormal() const { return drawNormal_; }

  // Layout items.
  /// Raises Exception when the layout has no such label/shape.
  TkpqLabel& LabelByName(const std::string& name);
  livro::pqShape& ShapeByName(const std::string& name);
  /// Re-flows `lines` so each line fits the label's width (font metrics in the graphic layout,
  /// character cells in the text layout); breaks at spaces, cuts a word longer than the width.
  /// `wordBreak` false cuts at the width without looking for spaces; `keepBreaks` false joins
  /// the lines with a space first. Raises Exception for a label without width.
  void WrapText(TStringList& lines, const TkpqLabel& label, bool wordBreak, bool keepBreaks);

  // Sub-reports.
  /// Prints the sub-report here, on pages of its own layout without the main page header.
  void RepInterno(TkDMReport& sub);
  /// Millimetres kept free at the top of the page of a book's opening term for the authentication
  /// (told to the sub-reports, see SubReportPrinter::AuthenticationSpace); 0 (the default): none.
  void SetAuthenticationSpace(double millimetres) { authenticationSpace_ = millimetres; }
  double AuthenticationSpace() const { return authenticationSpace_; }

  // Message list and progress.
  void MsgConfigurar(const std::vector<std::string>& columnTitles);
  void MsgMensagem(TkTipoMensagem kind, const std::string& text);
  const std::vector<livro::Mensagem>& Mensagens() const { return messages_; }
  const std::vector<std::string>& MessageColumns() const { return messageColumns_; }
  void CSLShowProgress(int done, int total);

  // Running.
  /// Where drawn pages go (not owned); none: pages are laid out and dropped.
  void SetSink(livro::PageSink* sink) { sink_ = sink; }
  /// Marks drawn pages with where the parts of the book begin, as `structure` names them
  /// (establishment, book, period, block; page labels and owners). Off until set.
  void SetBookStructure(const livro::BookPartNames& structure);
  /// Trace of printed sections, one JSON object a line (not owned).
  void SetTrace(std::ostream* trace) { trace_ = trace; }
  /// Fires before-report, then calls `printRun` once per pass (twice with "@PageCount").
  void Execute(const std::function<void()>& printRun);
  /// Pages closed in the current pass.
  int PageCount() const { return pageCount_; }
  /// Pages of the previous pass (the value of "@PageCount" in the drawing pass).
  int TotalPages() const { return totalPages_; }

 private:
  struct Impl;
  std::unique_ptr<livro::pqLayout> layout_;
  TkpqPowerParam params_;
  std::unique_ptr<Impl> impl_;
  TkClientDataSet* establishments_ = nullptr;
  livro::PageSink* sink_ = nullptr;
  std::ostream* trace_ = nullptr;
  std::vector<livro::Mensagem> messages_;
  std::vector<std::string> messageColumns_;
  std::int32_t handle_ = 0;
  bool pageEnd_ = false;
  bool drawNormal_ = true;
  int pageNo_ = 0;
  double authenticationSpace_ = 0;
  int ajusteModoTexto_ = 0;
  int pageCount_ = 0;
  int totalPages_ = 0;
};

/// The live report of a handle; nullptr for an unknown one (0 is never a handle).
TkrwReport* FindReportByHandle(std::int32_t handle);
