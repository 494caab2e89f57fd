// The signing revision: the signature dictionary with its placeholders, the field, the form and
// the page updated; then the byte range filled in, hashed, signed and the CMS put in place.
#include "host/sign/pdf_signer.h"

#include <fmt/format.h>
#define POINTERHOLDER_TRANSITION 4  // qpdf: std::shared_ptr only
#include <map>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <set>
#include <stdexcept>

#include "host/sign/cms_signature.h"
#include "host/sign/incremental_update.h"
#include "host/sign/pdf_file_tail.h"
#include "host/sign/pdf_text.h"
#include "host/sign/sign_error.h"

namespace livro::sign {
namespace {

// Signs a PDF by appending one revision to its bytes. SignPdf makes a trial signature to learn how
// much room to reserve, Open loads the file through qpdf, and WriteRevision appends the new
// objects with fixed-width placeholders. FillByteRange then writes the ranges and hashes what they
// cover, and the real CMS goes into the reserved digits. Everything but the CMS must be in place
// before hashing, and each later write must keep the file's length, since the recorded offsets
// depend on it.
constexpr const char* kFieldPrefix = "Assinatura";
constexpr int kFieldPrintLocked = 132;         // annotation flags Print and Locked
constexpr int kSigFlags = 3;                   // SignaturesExist, AppendOnly
constexpr std::size_t kContentsMargin = 1024;  // bytes beyond a trial CMS's size
constexpr int kByteRangeWidth = 10;
// Must stay as long as the text FillByteRange writes over it: 36 characters, with three numbers of
// kByteRangeWidth digits.
const std::string kByteRangePlaceholder = "[0 0000000000 0000000000 0000000000]";

std::string Reference(const QPDFObjectHandle& object) {
  return fmt::format("{} {} R", object.getObjGen().getObj(), object.getObjGen().getGen());
}

// `object`'s `key`, null when it is not a dictionary (qpdf raises on a free-standing one).
QPDFObjectHandle KeyOf(QPDFObjectHandle object, const std::string& key) {
  return object.isDictionary() ? object.getKey(key) : QPDFObjectHandle::newNull();
}

std::string Reference(int number) {
  return fmt::format("{} 0 R", number);
}

// `dictionary` (anything else as an empty one) as PDF syntax, with each key of `entries` set to
// its value (PDF syntax).
std::string WithKeys(QPDFObjectHandle dictionary,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
  // The copy keeps the removals below away from qpdf's own object. It is also direct, so unparse
  // gives the dictionary's content, where an indirect object would give just its reference.
  QPDFObjectHandle copy =
      dictionary.isDictionary() ? dictionary.shallowCopy() : QPDFObjectHandle::newDictionary();
  // Old values are dropped first so that no key appears twice in the result.
  for (const auto& entry : entries) copy.removeKey(entry.first);
  std::string text = copy.unparse();
  // The last ">>" closes the outer dictionary even when nested ones precede it; the new entries go
  // in its place.
  text.erase(text.rfind(">>"));
  for (const auto& [key, value] : entries) text += key + " " + value + " ";
  return text + ">>";
}

// `array`'s items (an indirect or direct array; anything else as none) and `item` last.
std::string WithItem(QPDFObjectHandle array, const std::string& item) {
  std::string text = "[";
  if (array.isArray()) {
    // An indirect item unparses as its reference, such as 12 0 R, so existing fields and
    // annotations stay linked rather than copied.
    for (int i = 0; i < array.getArrayNItems(); ++i) text += array.getArrayItem(i).unparse() + " ";
  }
  return text + item + "]";
}

std::set<std::string> FieldNames(QPDFObjectHandle fields) {
  std::set<std::string> names;
  if (!fields.isArray()) return names;
  for (int i = 0; i < fields.getArrayNItems(); ++i) {
    QPDFObjectHandle field = fields.getArrayItem(i);
    if (field.isDictionary() && KeyOf(field, "/T").isString())
      names.insert(KeyOf(field, "/T").getUTF8Value());
  }
  return names;
}

std::string NewFieldName(QPDFObjectHandle fields) {
  const std::set<std::string> taken = FieldNames(fields);
  // Takes the lowest free number: with Assinatura1 and Assinatura3 taken, the answer is
  // Assinatura2.
  for (int n = 1;; ++n) {
    std::string name = fmt::format("{}{}", kFieldPrefix, n);
    if (taken.count(name) == 0) return name;
  }
}

std::string HexOf(const std::string& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) hex += fmt::format("{:02X}", static_cast<unsigned char>(c));
  return hex;
}

// Filled in place by Open, since a QPDF cannot be copied. qpdf reads from the caller's buffer
// without copying it, so the PDF string must outlive this object.
struct OpenedPdf {
  QPDF pdf;
  PdfFileTail tail;
};

void Open(OpenedPdf& opened, const std::string& pdf, const std::string& fileName) {
  const std::optional<PdfFileTail> tail = ReadFileTail(pdf);
  if (!tail) throw SignError(SignFault::PdfUnreadable, fileName, "sem startxref");
  opened.tail = *tail;
  try {
    // This only stops the warnings from being printed; they are still collected for the
    // anyWarnings check below.
    opened.pdf.setSuppressWarnings(true);
    opened.pdf.processMemoryFile(fileName.c_str(), pdf.data(), pdf.size());
  } catch (const QPDFExc& e) {
    throw SignError(SignFault::PdfUnreadable, fileName,
                    e.getErrorCode() == qpdf_e_password
                        ? "arquivo cifrado"
                        : "estrutura do PDF inválida: " + e.getMessageDetail());
  } catch (const std::exception& e) {
    throw SignError(SignFault::PdfUnreadable, fileName, e.what());
  }
  // qpdf repairs some damage in memory and merely warns. The new revision links to the original
  // bytes, not to the repaired view, so such a file is refused.
  if (opened.pdf.anyWarnings())
    throw SignError(SignFault::PdfUnreadable, fileName, "arquivo danificado");
  // A file with an empty user password opens without an error, so encryption needs its own check;
  // the new objects are written unencrypted.
  if (opened.pdf.isEncrypted())
    throw SignError(SignFault::PdfUnreadable, fileName, "arquivo cifrado");
}

// A written revision and the places still to be filled in. The offsets index `file` and hold only
// while replacements keep its length.
struct Placeholder {
  std::string file;
  std::size_t contentsStart = 0;  // the '<' of /Contents
  std::size_t contentsEnd = 0;    // just past its '>'
  std::size_t byteRangeAt = 0;    // the '[' of /ByteRange
};

Placeholder WriteRevision(OpenedPdf& opened, const std::string& pdf, const std::string& fileName,
                          const SigningIdentity& identity, const SignRequest& request,
                          std::size_t contentsBytes) {
  QPDF& qpdf = opened.pdf;
  QPDFObjectHandle trailer = qpdf.getTrailer();
  QPDFObjectHandle root = qpdf.getRoot();
  const std::vector<QPDFObjectHandle>& pages = qpdf.getAllPages();
  if (pages.empty() || !root.isIndirect())
    throw SignError(SignFault::PdfUnreadable, fileName, "documento sem páginas");
  TrailerLinks links;
  links.root = Reference(root);
  if (trailer.getKey("/Info").isIndirect()) links.info = Reference(trailer.getKey("/Info"));
  if (trailer.getKey("/ID").isArray()) links.id = trailer.getKey("/ID").unparse();
  // A missing /Size becomes 0 and is refused below, because new object numbers start from it: with
  // /Size 120 the signature is 120 and the field 121.
  links.size = trailer.getKey("/Size").isInteger() ? trailer.getKey("/Size").getIntValue() : 0;
  links.previous = opened.tail.lastXrefOffset;
  links.xrefStream = opened.tail.xrefIsStream;
  if (links.size <= 0) throw SignError(SignFault::PdfUnreadable, fileName, "trailer sem /Size");

  IncrementalUpdate update(pdf, links);
  const int signature = update.NewObjectNumber();
  const int field = update.NewObjectNumber();
  // Two hex digits per reserved byte; the zeros that the CMS does not overwrite remain as padding.
  const std::string placeholder = "<" + std::string(contentsBytes * 2, '0') + ">";
  update.SetObject(signature, 0,
                   "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /ETSI.CAdES.detached /M " +
                       PdfDateString(request.when) + " /Name " +
                       PdfTextString(identity.SignerName()) + " /ByteRange " +
                       kByteRangePlaceholder + " /Contents " + placeholder + " >>");

  QPDFObjectHandle form = root.getKey("/AcroForm");
  QPDFObjectHandle page = pages.front();
  update.SetObject(field, 0,
                   fmt::format("<< /Type /Annot /Subtype /Widget /FT /Sig /T {} /V {} /F {} "
                               "/Rect [0 0 0 0] /P {} >>",
                               PdfTextString(NewFieldName(KeyOf(form, "/Fields"))),
                               Reference(signature), kFieldPrintLocked, Reference(page)));
  const std::string signedForm =
      WithKeys(form, {{"/Fields", WithItem(KeyOf(form, "/Fields"), Reference(field))},
                      {"/SigFlags", std::to_string(kSigFlags)}});
  // An indirect form is replaced under its own number, so the catalog can stay as it is. A direct
  // or missing one becomes a new object, and the catalog is rewritten to point to it.
  if (form.isIndirect()) {
    update.SetObject(form.getObjGen().getObj(), form.getObjGen().getGen(), signedForm);
  } else {
    const int formNumber = update.NewObjectNumber();
    update.SetObject(formNumber, 0, signedForm);
    update.SetObject(root.getObjGen().getObj(), root.getObjGen().getGen(),
                     WithKeys(root, {{"/AcroForm", Reference(formNumber)}}));
  }
  QPDFObjectHandle annotations = page.getKey("/Annots");
  // The same choice for the annotations: a shared array object is replaced alone, otherwise the
  // page is rewritten with a direct array holding the old items and the new field.
  if (annotations.isIndirect() && annotations.isArray()) {
    update.SetObject(annotations.getObjGen().getObj(), annotations.getObjGen().getGen(),
                     WithItem(annotations, Reference(field)));
  } else {
    update.SetObject(page.getObjGen().getObj(), page.getObjGen().getGen(),
                     WithKeys(page, {{"/Annots", WithItem(annotations, Reference(field))}}));
  }

  std::map<int, long long> offsets;
  Placeholder result;
  result.file = update.Write(&offsets);
  const std::size_t signatureAt = static_cast<std::size_t>(offsets.at(signature));
  // Searching from the signature object's offset skips identical text in the original bytes.
  result.byteRangeAt = result.file.find(kByteRangePlaceholder, signatureAt);
  result.contentsStart = result.file.find(placeholder, signatureAt);
  result.contentsEnd = result.contentsStart + placeholder.size();
  return result;
}

// Fills the byte range in and answers the signed bytes' SHA-256.
std::string FillByteRange(Placeholder& revision) {
  const std::size_t total = revision.file.size();
  // With /Contents from 5000 to 25002 in a file of 26000 bytes, this gives [0 0000005000
  // 0000025002 0000000998].
  const std::string ranges = fmt::format("[0 {:0{}} {:0{}} {:0{}}]", revision.contentsStart,
                                         kByteRangeWidth, revision.contentsEnd, kByteRangeWidth,
                                         total - revision.contentsEnd, kByteRangeWidth);
  // The ranges lie within the signed bytes, so they have to be written before the hash is taken.
  revision.file.replace(revision.byteRangeAt, ranges.size(), ranges);
  // The angle brackets are left out of the hash along with the digits, as the two ranges state.
  return Sha256(revision.file.substr(0, revision.contentsStart) +
                revision.file.substr(revision.contentsEnd));
}

}  // namespace

std::string SignPdf(const std::string& pdf, const std::string& fileName,
                    const SigningIdentity& identity, const SignRequest& request) {
  // The CMS's size does not depend on the digest it signs: a trial one sizes the placeholder.
  const std::size_t contentsBytes =
      BuildCmsSignature(identity, std::string(32, '\0'), request.profile, request.policy).size() +
      kContentsMargin;
  OpenedPdf opened;
  Open(opened, pdf, fileName);
  Placeholder revision;
  try {
    revision = WriteRevision(opened, pdf, fileName, identity, request, contentsBytes);
  } catch (const QPDFExc& e) {
    // qpdf resolves objects lazily, so a fault in the file may surface only while the revision is
    // being built.
    throw SignError(SignFault::PdfUnreadable, fileName, e.what());
  }
  const std::string digest = FillByteRange(revision);
  const std::string cms = BuildCmsSignature(identity, digest, request.profile, request.policy);
  // The margin absorbs small differences from the trial size; beyond it the hex would run over the
  // closing bracket and the bytes after it.
  if (cms.size() > contentsBytes)
    throw SignError(SignFault::Crypto, fileName, "assinatura maior que o espaço reservado");
  const std::string hex = HexOf(cms);
  // Overwrites digits right after the '<'. A 2000-byte CMS in 3024 reserved bytes fills 4000 of
  // 6048 digits, and the file's length, ranges and digest stay valid.
  revision.file.replace(revision.contentsStart + 1, hex.size(), hex);
  return revision.file;
}

}  // namespace livro::sign
