// PDF/A metadata, output intent and associated files.
#include "host/pdf/pdf_archive.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/pdf/pdf_error.h"
#include "host/pdf/pdf_numbers.h"

namespace livro::pdf {

namespace {

// Builds the parts that make a PDF an archival one and converts the dates they carry.
// WriteArchiveObjects writes the metadata stream, the compressed colour profile with its output
// intent and the attachments to the sink, and collects the catalog entries that refer to them.
// InfoDictionary and XmpPacket state the same DocumentInfo in two syntaxes, so a field changed in
// one has to change in the other. Times are seconds since 1970 in UTC, which Utc splits for both
// date formats.
constexpr const char* kProfilePackage = "icc-profiles-free";
constexpr const char* kOutputCondition = "sRGB IEC61966-2.1";

// gmtime_r fills the caller's struct instead of the static buffer gmtime shares between threads.
std::tm Utc(std::int64_t time) {
  const auto t = static_cast<std::time_t>(time);
  std::tm parts{};
  gmtime_r(&t, &parts);
  return parts;
}

// Puts zeros in front up to `width`: 7 in width 2 gives "07". A value with more digits is kept
// whole, not cut.
void AppendPadded(std::string& out, int value, int width) {
  std::string digits;
  AppendInteger(digits, value);
  if (static_cast<int>(digits.size()) < width)
    out.append(static_cast<std::size_t>(width) - digits.size(), '0');
  out += digits;
}

// tm counts years from 1900 and months from 0, hence the additions; time 0 gives
// "1970-01-01T00:00:00+00:00".
std::string XmpDate(std::int64_t time) {
  const std::tm t = Utc(time);
  std::string out;
  AppendPadded(out, t.tm_year + 1900, 4);
  out += '-';
  AppendPadded(out, t.tm_mon + 1, 2);
  out += '-';
  AppendPadded(out, t.tm_mday, 2);
  out += 'T';
  AppendPadded(out, t.tm_hour, 2);
  out += ':';
  AppendPadded(out, t.tm_min, 2);
  out += ':';
  AppendPadded(out, t.tm_sec, 2);
  return out + "+00:00";
}

// Works byte by byte. UTF-8 bytes from 0x80 up pass unchanged because the test below casts to
// unsigned; as signed chars they would be negative and get dropped. A carriage return is dropped
// like the other control characters.
std::string XmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // Control characters are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n') out += c;
    }
  }
  return out;
}

}  // namespace

// Checks the header before handing the bytes on. The length test has to stay ahead of the two
// compares, since compare throws out_of_range when its position lies past the end of the string.
std::string ReadColourProfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw PdfError("Perfil de cor sRGB não encontrado em '" + path + "': instale o pacote " +
                   kProfilePackage + " (necessário para gerar PDF/A)");
  }
  // The extra parentheses round the first iterator keep this from being parsed as a function
  // declaration.
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An ICC profile names its colour space at byte 16 ("RGB ") and its signature at 36 ("acsp").
  if (data.size() < 128 || data.compare(16, 4, "RGB ") != 0 || data.compare(36, 4, "acsp") != 0) {
    throw PdfError("O arquivo '" + path + "' não é um perfil de cor RGB (ICC)");
  }
  return data;
}

std::string PdfDate(std::int64_t time) {
  const std::tm t = Utc(time);
  std::string out = "D:";
  AppendPadded(out, t.tm_year + 1900, 4);
  for (const int v : {t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec})
    AppendPadded(out, v, 2);
  return out + "+00'00'";
}

// Reads the fields from left to right with `at` as the cursor, then turns local time into UTC.
// `time` is set only on success. "D:20270103114500-03'00'" gives 14:45 UTC on 3 January 2027.
bool ParsePdfDate(const std::string& date, std::int64_t& time) {
  std::size_t at = date.compare(0, 2, "D:") == 0 ? 2 : 0;
  // Takes exactly `digits` digits and moves `at` past them. On failure `at` and `value` are left
  // part-way, so each caller gives up at once.
  const auto number = [&](int digits, int& value) {
    value = 0;
    for (int i = 0; i < digits; ++i, ++at) {
      if (at >= date.size() || date[at] < '0' || date[at] > '9') return false;
      value = value * 10 + (date[at] - '0');
    }
    return true;
  };
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  if (!number(4, year)) return false;
  int* const fields[] = {&month, &day, &hour, &minute, &second};
  for (int* field : fields) {
    // The first field that does not start with a digit ends the list, so "D:2027" keeps the
    // defaults, 1 January at 00:00:00. A lone digit, as in "D:20271", makes the date fail instead.
    if (at >= date.size() || date[at] < '0' || date[at] > '9') break;
    if (!number(2, *field)) return false;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  std::int64_t offset = 0;
  if (at < date.size() && (date[at] == '+' || date[at] == '-')) {
    const int sign = date[at] == '-' ? -1 : 1;
    ++at;
    int hours = 0, minutes = 0;
    if (!number(2, hours)) return false;
    if (at < date.size() && date[at] == '\'') ++at;
    // The minutes of the offset may be missing: "+02" and "+02'" both mean two hours.
    if (at < date.size() && date[at] >= '0' && date[at] <= '9' && !number(2, minutes)) return false;
    offset = sign * (hours * 3600 + minutes * 60);
  }
  // timegm reads the parts as UTC whatever the machine's time zone. The offset is local time minus
  // UTC, so it is subtracted: 11:45 with -03'00' has the offset -10800 and becomes 14:45.
  time = static_cast<std::int64_t>(timegm(&parts)) - offset;
  return true;
}

std::string InfoDictionary(const DocumentInfo& info) {
  std::string dict = "<<";
  const std::pair<const char*, const std::string*> fields[] = {{"/Title", &info.Title},
                                                               {"/Author", &info.Author},
                                                               {"/Subject", &info.Subject},
                                                               {"/Creator", &info.Creator},
                                                               {"/Producer", &info.Producer}};
  for (const auto& [key, value] : fields) {
    if (!value->empty()) dict += std::string(" ") + key + " " + TextString(*value);
  }
  const std::string date = TextString(PdfDate(info.Time));
  return dict + " /CreationDate " + date + " /ModDate " + date + " >>";
}

std::string XmpPacket(const DocumentInfo& info, int part) {
  // Comes from the same info.Time as the dates in InfoDictionary, so the two descriptions agree to
  // the second.
  const std::string date = XmpDate(info.Time);
  std::string x =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" "
      "xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
      "<dc:format>application/pdf</dc:format>\n";
  // Empty fields are left out under the same test as in InfoDictionary, so neither side names a
  // field the other lacks.
  if (!info.Title.empty()) {
    x += "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(info.Title) +
         "</rdf:li></rdf:Alt></dc:title>\n";
  }
  if (!info.Author.empty()) {
    x += "<dc:creator><rdf:Seq><rdf:li>" + XmlEscaped(info.Author) +
         "</rdf:li></rdf:Seq></dc:creator>\n";
  }
  if (!info.Subject.empty()) {
    x += "<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + XmlEscaped(info.Subject) +
         "</rdf:li></rdf:Alt></dc:description>\n";
  }
  if (!info.Creator.empty())
    x += "<xmp:CreatorTool>" + XmlEscaped(info.Creator) + "</xmp:CreatorTool>\n";
  x += "<xmp:CreateDate>" + date + "</xmp:CreateDate>\n<xmp:ModifyDate>" + date +
       "</xmp:ModifyDate>\n<xmp:MetadataDate>" + date + "</xmp:MetadataDate>\n";
  if (!info.Producer.empty())
    x += "<pdf:Producer>" + XmlEscaped(info.Producer) + "</pdf:Producer>\n";
  x += "<pdfaid:part>" + std::to_string(part) +
       "</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n";
  x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";
  // Room for an editor to add to the packet in place.
  x.append(4, '\n');
  return x + "<?xpacket end=\"w\"?>";
}

std::string WriteArchiveObjects(ObjectSink& sink, Deflater& deflater, const DocumentInfo& info,
                                const std::string& profile,
                                const std::vector<Attachment>& attachments) {
  std::string entries;
  // PDF/A-2 does not admit arbitrary embedded files, so one attachment is enough to make the
  // document declare part 3.
  const int part = attachments.empty() ? 2 : 3;
  // The metadata stays uncompressed: tools that do not parse PDF find it in the file.
  const std::uint32_t metadata = sink.Reserve();
  sink.Object(metadata, StreamBody("/Type /Metadata /Subtype /XML", XmpPacket(info, part)));
  entries += "/Metadata ";
  AppendRef(entries, metadata);

  std::string packed;
  deflater.Compress(profile, packed);
  // Both numbers are reserved before either object is written, so the intent can refer to the
  // profile by number.
  const std::uint32_t icc = sink.Reserve(), intent = sink.Reserve();
  sink.Object(icc, StreamBody("/N 3 /Filter /FlateDecode", packed));
  std::string intentBody = "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier " +
                           TextString(kOutputCondition) + " /Info " + TextString(kOutputCondition) +
                           " /DestOutputProfile ";
  AppendRef(intentBody, icc);
  sink.Object(intent, intentBody + " >>");
  entries += " /OutputIntents [";
  AppendRef(entries, intent);
  entries += "]";

  if (attachments.empty()) return entries;
  std::string specs, names;
  for (const Attachment& a : attachments) {
    const std::uint32_t file = sink.Reserve(), spec = sink.Reserve();
    // `packed` is one buffer used in turn for the profile and each attachment, so its content has
    // to reach the sink before the next Compress replaces it.
    deflater.Compress(a.Data, packed);
    std::string dict = "/Type /EmbeddedFile /Subtype " + Name(a.MimeType) +
                       " /Filter /FlateDecode /Params << /Size ";
    // /Size is the length of the file before compression, not that of the stream.
    AppendInteger(dict, static_cast<long long>(a.Data.size()));
    dict += " /ModDate " + TextString(PdfDate(info.Time)) + " >>";
    sink.Object(file, StreamBody(dict, packed));
    std::string specBody = "<< /Type /Filespec /F " + TextString(a.FileName) + " /UF " +
                           TextString(a.FileName) + " /Desc " + TextString(a.Description) +
                           " /AFRelationship /Data /EF << /F ";
    // /F and /UF refer to the same stream, so the data is stored once.
    AppendRef(specBody, file);
    specBody += " /UF ";
    AppendRef(specBody, file);
    sink.Object(spec, specBody + " >> >>");
    AppendRef(specs, spec);
    specs += ' ';
    // The same file specification goes into two lists: /AF ties it to the document as associated
    // data, and /EmbeddedFiles lets readers find it by name.
    names += TextString(a.FileName) + " ";
    AppendRef(names, spec);
    names += ' ';
  }
  entries += " /AF [" + specs + "] /Names << /EmbeddedFiles << /Names [" + names + "] >> >>";
  return entries;
}

// The clock is part of the material, so writing the same document again normally gives another
// identifier.
DocumentId MakeDocumentId(const std::string& seed) {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  std::string material = seed + "\n" + std::to_string(now);
  DocumentId id{};
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t half = 0; half < 2; ++half) {
    // The second half hashes the material again starting from the first half's result, so the two
    // halves differ though both depend on all of it.
    for (const char c : material) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    hash ^= half + 0x9E3779B97F4A7C15ull;
    // Bytes are taken by shifting, lowest first, so the layout does not depend on the machine's
    // byte order.
    for (std::size_t b = 0; b < 8; ++b)
      id[half * 8 + b] = static_cast<unsigned char>(hash >> (8 * b));
  }
  return id;
}

}  // namespace livro::pdf
