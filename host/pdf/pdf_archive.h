// What makes a PDF an archival one (PDF/A-2b, or PDF/A-3b with an associated file): the
// document information mirrored in XMP, the sRGB output intent, the embedded file, the ID.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pdf/pdf_deflate.h"
#include "host/pdf/pdf_object_writer.h"

namespace livro::pdf {

/// The document information (empty fields are left out) and the time it is written.
struct DocumentInfo {
  std::string Title, Author, Subject, Creator, Producer;
  std::int64_t Time = 0;  // seconds since 1970, UTC
};

/// A file carried inside the PDF as its data (PDF/A-3 AFRelationship /Data).
struct Attachment {
  std::string FileName;     // "livro.csv"
  std::string MimeType;     // "text/csv"
  std::string Description;  // shown by readers
  std::string Data;
};

/// Where Debian's icc-profiles-free installs the sRGB profile.
inline constexpr const char* kDefaultColourProfile = "/usr/share/color/icc/sRGB.icc";

/// The bytes of the ICC profile at `path`; raises PdfError saying which package provides it when
/// the file is missing or is no RGB display profile.
std::string ReadColourProfile(const std::string& path);

/// "D:20270103144500+00'00'" for `time`.
std::string PdfDate(std::int64_t time);
/// The time of a PDF date ("D:YYYYMMDDHHmmSS" with "Z" or an offset "+HH'mm'"; the fields
/// after the year may be left out); false when `date` is not one.
bool ParsePdfDate(const std::string& date, std::int64_t& time);
/// The /Info dictionary of `info`, with its dates.
std::string InfoDictionary(const DocumentInfo& info);
/// The XMP packet that says what /Info says, identifying PDF/A `part` (2 or 3), conformance B.
std::string XmpPacket(const DocumentInfo& info, int part);

/// Writes the metadata stream, the output intent with `profile`, and `attachments`; returns the
/// catalog's entries that refer to them ("/Metadata ... /OutputIntents [...] ...").
std::string WriteArchiveObjects(ObjectSink& sink, Deflater& deflater, const DocumentInfo& info,
                                const std::string& profile,
                                const std::vector<Attachment>& attachments);

/// A document identifier drawn from `seed` and the time.
DocumentId MakeDocumentId(const std::string& seed);

}  // namespace livro::pdf
