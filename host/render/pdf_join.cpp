// PDF joining: each part read with qpdf and copied object by object into the joined file, its
// outline linked after the previous parts' and its page labels renumbered; one part open at a time.
#include "host/render/pdf_join.h"

// qpdf's shared pointers without the old PointerHolder type.
#define POINTERHOLDER_TRANSITION 4
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QUtil.hh>
#include <set>
#include <stdexcept>

#include "host/pdf/pdf_archive.h"
#include "host/pdf/pdf_deflate.h"
#include "host/pdf/pdf_font_set.h"
#include "host/render/pdf_document_info.h"
#include "host/render/pdf_file_source.h"
#include "host/render/pdf_page_tree.h"
#include "host/render/pdf_part_copier.h"
#include "host/render/render_error.h"

namespace {

using Object = QPDFObjectHandle;

// Pages read from a part before it is opened again, what qpdf keeps of it let go.
constexpr int kPagesPerOpening = 1000;

std::string Ref(std::uint32_t number) {
  return std::to_string(number) + " 0 R";
}

// The joined outline: the top-level bookmarks of every part, linked in order under one root.
class JoinedOutline {
 public:
  explicit JoinedOutline(livro::PdfFileWriter& out) : out_(out) {}

  // Numbers the part's top-level bookmarks (written by the copier's next Drain), linked to
  // those of the parts before; the last one is held back until the next part's first is known.
  void AddPart(QPDF& part, livro::PdfPartCopier& copier) {
    Object root = part.getRoot().getKey("/Outlines");
    if (!root.isDictionary()) return;
    Object first = root.getKey("/First");
    if (!first.isIndirect() || !first.isDictionary()) return;
    if (root_ == 0) root_ = out_.Reserve();
    copier.MapTo(root, root_);
    if (held_.Number != 0) {
      copier.Override(first, "/Prev", Ref(held_.Number));
      EndHeld(copier.Number(first));
    } else {
      first_ = copier.Number(first);
      copier.Override(first, "/Prev", "");
    }
    Object last = first;
    std::set<QPDFObjGen> seen{first.getObjGen()};
    for (Object item = first.getKey("/Next");
         item.isIndirect() && item.isDictionary() && seen.insert(item.getObjGen()).second;
         item = item.getKey("/Next")) {
      last = item;
    }
    copier.Override(last, "/Next", "");
    copier.Hold(last);
    copier.Number(last);
    Object count = root.getKey("/Count");
    if (count.isInteger()) {
      const long long n = count.getIntValue();
      count_ += n < 0 ? -n : n;
      negative_ = negative_ || n < 0;
    }
  }

  // After the part's objects were written: the last top-level bookmark, waiting for a next.
  void TakeHeld(livro::PdfPartCopier& copier) {
    livro::PdfPartCopier::Held held = copier.TakeHeld();
    if (held.Number != 0) held_ = std::move(held);
  }

  // Writes the last bookmark and the root; returns the root's number (0: no outline).
  std::uint32_t Finish() {
    if (root_ == 0) return 0;
    const std::uint32_t last = held_.Number;
    EndHeld(0);
    out_.WriteObject(root_, "<< /Type /Outlines /First " + Ref(first_) + " /Last " + Ref(last) +
                                " /Count " + std::to_string(negative_ ? -count_ : count_) + " >>");
    return root_;
  }

 private:
  void EndHeld(std::uint32_t next) {
    if (held_.Number == 0) return;
    if (next != 0) held_.Body += "/Next " + Ref(next) + "\n";
    held_.Body += ">>";
    out_.WriteObject(held_.Number, held_.Body);
    held_ = {};
  }

  livro::PdfFileWriter& out_;
  std::uint32_t root_ = 0, first_ = 0;
  livro::PdfPartCopier::Held held_;
  long long count_ = 0;
  bool negative_ = false;
};

// Pages without a label text show their page number in the joined file, as in one file.
void NumberUnlabelledPages(std::vector<Object>& labels) {
  for (std::size_t i = 0; i + 1 < labels.size(); i += 2) {
    Object& label = labels[i + 1];
    if (!labels[i].isInteger() || !label.isDictionary() || label.hasKey("/P")) continue;
    label = label.shallowCopy();
    // A page before the part's first label has an entry without a style: numbered too.
    if (!label.hasKey("/S")) label.replaceKey("/S", Object::newName("/D"));
    label.replaceKey("/St", Object::newInteger(labels[i].getIntValue() + 1));
  }
}

// The part's page labels, from `pageCount` on in the joined file, as entries of /Nums.
void AddLabels(QPDF& part, long long pages, long long pageCount, livro::PdfPartCopier& copier,
               std::string& nums, bool& anyLabel) {
  if (pages == 0) return;
  QPDFPageLabelDocumentHelper partLabels(part);
  if (!partLabels.hasPageLabels()) {
    // Pages without labels keep showing their numbers after the join.
    nums += std::to_string(pageCount) + " << /S /D /St " + std::to_string(pageCount + 1) + " >>\n";
    return;
  }
  anyLabel = true;
  std::vector<Object> labels;
  partLabels.getLabelsForPageRange(0, pages - 1, pageCount, labels);
  NumberUnlabelledPages(labels);
  for (const Object& label : labels) {
    copier.Append(nums, label);
    nums += '\n';
  }
}

// The joined file's information: `info`, with the producer and creation time of the first part.
livro::pdf::DocumentInfo JoinedInfo(QPDF* first, const livro::PdfMetadata& info) {
  livro::pdf::DocumentInfo joined = PdfDocumentInfo(info);
  Object source = first ? first->getTrailer().getKey("/Info") : Object::newNull();
  if (!source.isDictionary()) return joined;
  if (source.getKey("/Producer").isString())
    joined.Producer = source.getKey("/Producer").getUTF8Value();
  std::int64_t time = 0;
  if (source.getKey("/CreationDate").isString() &&
      livro::pdf::ParsePdfDate(source.getKey("/CreationDate").getUTF8Value(), time)) {
    joined.Time = time;
  }
  return joined;
}

// The joined file's objects written by the PDF writer's pieces (fonts, PDF/A parts).
class WriterSink final : public livro::pdf::ObjectSink {
 public:
  explicit WriterSink(livro::PdfFileWriter& out) : out_(out) {}
  std::uint32_t Reserve() override { return out_.Reserve(); }
  void Object(std::uint32_t number, std::string_view body) override {
    out_.WriteObject(number, body);
  }

 private:
  livro::PdfFileWriter& out_;
};

// Appends the CSV a part carries as its data (its first associated file) to `csv`, its header
// line only when `csv` is empty.
void AppendAttachedData(QPDF& part, std::string& csv) {
  Object files = part.getRoot().getKey("/AF");
  if (!files.isArray() || files.getArrayNItems() == 0) {
    throw std::runtime_error("uma parte não tem os valores do livro anexados");
  }
  Object file = files.getArrayItem(0).getKey("/EF").getKey("/F");
  if (!file.isStream()) throw std::runtime_error("os valores anexados de uma parte são ilegíveis");
  const std::shared_ptr<Buffer> data = file.getStreamData(qpdf_dl_generalized);
  std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  if (!csv.empty()) {
    const std::size_t header = text.find('\n');
    text.remove_prefix(header == std::string_view::npos ? text.size() : header + 1);
  }
  csv.append(text);
}

// Maps the fonts a part reports (a part written by this program) to the joined file's fonts, so
// every part's pages show one subset per face instead of a copy of it per part.
void ShareReportedFonts(QPDF& part, livro::PdfPartCopier& copier, livro::pdf::FontSet& fonts,
                        WriterSink& sink) {
  Object report = part.getRoot().getKey("/LivroFonts");
  if (!report.isStream()) return;
  const std::shared_ptr<Buffer> data = report.getStreamData(qpdf_dl_generalized);
  const std::string_view text(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
  fonts.Merge(text, [&](std::uint32_t number, int id) {
    copier.MapTo(part.getObjectByID(static_cast<int>(number), 0), fonts.Number(id, sink));
  });
}

// A file identifier from what the joined file is made of and when.
std::string FileId(const std::vector<std::string>& parts, const std::string& target,
                   long long pageCount) {
  std::string seed = target + "\n" + std::to_string(pageCount) + "\n" +
                     std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
  for (const std::string& part : parts) seed += "\n" + part;
  std::string bytes;
  std::uint64_t hash = 14695981039346656037ull;
  for (int round = 0; round < 2; ++round) {
    for (const char c : seed) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    for (int b = 0; b < 8; ++b) bytes += static_cast<char>((hash >> (8 * b)) & 0xFF);
  }
  return QUtil::hex_encode(bytes);
}

std::pair<int, int> VersionNumbers(const std::string& version) {
  int major = 0, minor = 0;
  if (std::sscanf(version.c_str(), "%d.%d", &major, &minor) != 2) return {0, 0};
  return {major, minor};
}

// Opens a part, refusing one qpdf must repair: the parts are this program's own files.
std::unique_ptr<QPDF> OpenPart(const std::string& path) {
  auto part = std::make_unique<QPDF>();
  part->setSuppressWarnings(true);
  part->setAttemptRecovery(false);
  part->processInputSource(std::make_shared<livro::PdfFileSource>(path));
  return part;
}

void CheckNoWarnings(QPDF& part) {
  if (!part.anyWarnings()) return;
  const std::vector<QPDFExc> warnings = part.getWarnings();
  throw std::runtime_error(warnings.front().what());
}

void Join(const std::vector<std::string>& parts, const std::string& target,
          const livro::PdfMetadata& info, const livro::PdfJoinOptions& options) {
  std::unique_ptr<QPDF> part = parts.empty() ? nullptr : OpenPart(parts.front());
  const std::string firstVersion = part ? part->getPDFVersion() : "1.3";
  std::string version = firstVersion;
  livro::PdfFileWriter out(target, firstVersion);
  const std::uint32_t catalog = out.Reserve(), pageTree = out.Reserve();
  JoinedOutline outline(out);
  std::vector<std::uint32_t> pageNumbers;
  std::string nums, pageMode;
  const livro::pdf::DocumentInfo joinedInfo = JoinedInfo(part.get(), info);
  WriterSink sink(out);
  livro::pdf::FontSet fonts;
  livro::pdf::Deflater deflater;
  std::string csv;
  bool anyLabel = false;
  if (part) {
    Object mode = part->getRoot().getKey("/PageMode");
    if (mode.isName()) pageMode = mode.unparse();
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) part = OpenPart(parts[k]);
    if (VersionNumbers(part->getPDFVersion()) > VersionNumbers(version)) {
      version = part->getPDFVersion();
    }
    livro::PdfPartCopier copier(*part, out);
    copier.MapTo(part->getRoot(), catalog);
    ShareReportedFonts(*part, copier, fonts, sink);
    if (options.CombineAttachedData) AppendAttachedData(*part, csv);
    Object count = part->getRoot().getKey("/Pages").getKey("/Count");
    const long long declared = count.isInteger() ? count.getIntValue() : 0;
    const auto pageCount = static_cast<long long>(pageNumbers.size());
    AddLabels(*part, declared, pageCount, copier, nums, anyLabel);
    livro::PdfPageWalk walk(*part, [&](const Object& node) { copier.MapTo(node, pageTree); });
    Object page;
    livro::Inherited inherited;
    for (int read = 1; walk.Next(page, inherited); ++read) {
      pageNumbers.push_back(copier.Page(page, pageTree, inherited));
      copier.Drain();
      if (read % kPagesPerOpening != 0) continue;
      // qpdf keeps what it has read of a file until it is closed: the part is opened again.
      page = Object();
      inherited.clear();
      CheckNoWarnings(*part);
      part.reset();
      part = OpenPart(parts[k]);
      copier.Reattach(*part);
      walk.Reattach(*part);
    }
    if (static_cast<long long>(pageNumbers.size()) - pageCount != declared) {
      throw std::runtime_error("'" + parts[k] + "' não tem as " + std::to_string(declared) +
                               " páginas que declara");
    }
    // The bookmarks after the pages: the pages they open onto are already written.
    outline.AddPart(*part, copier);
    copier.Drain();
    copier.WriteStrayPages(pageTree);
    outline.TakeHeld(copier);
    CheckNoWarnings(*part);
    part.reset();
  }
  const std::uint32_t outlines = outline.Finish();
  fonts.Write(sink, deflater);
  std::string kids = "<< /Type /Pages /Count " + std::to_string(pageNumbers.size()) + " /Kids [";
  for (std::size_t i = 0; i < pageNumbers.size(); ++i) {
    kids += i % 10 == 0 ? '\n' : ' ';
    kids += Ref(pageNumbers[i]);
  }
  out.WriteObject(pageTree, kids + "\n] >>");
  std::string root = "<< /Type /Catalog /Pages " + Ref(pageTree);
  if (outlines != 0) root += " /Outlines " + Ref(outlines);
  if (anyLabel) {
    const std::uint32_t labels = out.Reserve();
    out.WriteObject(labels, "<< /Nums [\n" + nums + "] >>");
    root += " /PageLabels " + Ref(labels);
  }
  if (!pageMode.empty()) root += " /PageMode " + pageMode;
  std::vector<livro::pdf::Attachment> attachments = options.Attachments;
  if (options.CombineAttachedData) {
    attachments.push_back(BookDataAttachment(options.DataPdfPath, std::move(csv)));
  }
  if (options.Archival) {
    const std::string profile = livro::pdf::ReadColourProfile(
        options.ColourProfile.empty() ? livro::pdf::kDefaultColourProfile : options.ColourProfile);
    root += " " + livro::pdf::WriteArchiveObjects(sink, deflater, joinedInfo, profile, attachments);
  }
  out.WriteObject(catalog, root + " >>");
  const std::uint32_t infoNumber = out.Reserve();
  out.WriteObject(infoNumber, livro::pdf::InfoDictionary(joinedInfo));
  out.Finish(catalog, infoNumber, FileId(parts, target, static_cast<long long>(pageNumbers.size())),
             version);
}

}  // namespace

void JoinPdfFiles(const std::vector<std::string>& parts, const std::string& target,
                  const livro::PdfMetadata& info, const livro::PdfJoinOptions& options) {
  try {
    Join(parts, target, info, options);
  } catch (const std::exception& e) {
    // No half-written file is left.
    std::remove(target.c_str());
    throw ERenderError("Não foi possível juntar as partes do PDF em '" + target + "': " + e.what());
  }
}
