// Reading the holder's name and its CPF/CNPJ from a certificate.
#include "host/sign/certificate_fields.h"

#include <fmt/format.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <memory>

namespace livro::sign {
namespace {

// ICP-Brasil's otherName fields (DOC-ICP-04): the holder's personal data (birth date, ddmmaaaa,
// then the CPF), the CNPJ of a company, and the personal data of a company's responsible.
constexpr const char* kPersonDataOid = "2.16.76.1.3.1";
constexpr const char* kCnpjOid = "2.16.76.1.3.3";
constexpr const char* kResponsibleDataOid = "2.16.76.1.3.4";
// In both personal-data fields the CPF starts right after the birth date, so this length serves as
// its offset.
constexpr std::size_t kBirthDateLength = 8;
constexpr std::size_t kCpfLength = 11;
constexpr std::size_t kCnpjLength = 14;

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char c) { return std::isdigit(c) != 0; });
}

// True for an empty text as well; Field asks AllDigits first, which refuses that case.
bool AllZeros(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

// Returns the bytes of the string types listed, without converting them; a null value or another
// type gives "", which Field then turns into an empty field.
std::string AsciiOf(const ASN1_TYPE* value) {
  if (value == nullptr) return {};
  switch (value->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_IA5STRING: {
      const ASN1_STRING* text = value->value.asn1_string;
      return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                         static_cast<std::size_t>(ASN1_STRING_length(text)));
    }
    default:
      return {};
  }
}

// Returns the digits only when the whole field is there, is numeric and is not all zeros,
// otherwise "". A CPF at offset 8 needs a value of at least 19 characters; anything after it is
// ignored.
std::string Field(const std::string& text, std::size_t at, std::size_t length) {
  if (text.size() < at + length) return {};
  std::string field = text.substr(at, length);
  return AllDigits(field) && !AllZeros(field) ? field : std::string();
}

struct NamesFree {
  void operator()(GENERAL_NAMES* names) const noexcept { GENERAL_NAMES_free(names); }
};

std::string OidText(const ASN1_OBJECT* oid) {
  char text[80];
  // The final 1 asks for the dotted numbers even when OpenSSL knows a name for the OID, as the
  // comparisons with the constants above require.
  OBJ_obj2txt(text, sizeof text, oid, 1);
  return text;
}

}  // namespace

std::string CommonName(const X509_NAME* name) {
  // Searching from -1 begins at the first entry, so the first common name is used when there are
  // several.
  const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
  if (at < 0) return {};
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
  unsigned char* utf8 = nullptr;
  // OpenSSL allocates the UTF-8 copy, which is freed below once it is in the string; `data` still
  // belongs to the name.
  const int length = ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) return {};
  std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

CertificateFields ReadCertificateFields(const X509* certificate) {
  CertificateFields fields;
  fields.name = CommonName(X509_get_subject_name(certificate));
  std::string responsibleCpf;
  std::unique_ptr<GENERAL_NAMES, NamesFree> names(static_cast<GENERAL_NAMES*>(
      X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr)));
  // `names` is null when the extension is absent or cannot be decoded, and the loop is then
  // skipped.
  for (int i = 0; names && i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    // The union `d` holds an otherName only for this type, so it must not be read as one before
    // this test.
    if (name->type != GEN_OTHERNAME) continue;
    const std::string oid = OidText(name->d.otherName->type_id);
    const std::string value = AsciiOf(name->d.otherName->value);
    if (oid == kPersonDataOid) {
      fields.cpf = Field(value, kBirthDateLength, kCpfLength);
    } else if (oid == kResponsibleDataOid) {
      // Kept aside because the entries may come in any order; the holder's own CPF takes
      // precedence after the loop.
      responsibleCpf = Field(value, kBirthDateLength, kCpfLength);
    } else if (oid == kCnpjOid) {
      fields.cnpj = Field(value, 0, kCnpjLength);
    }
  }
  if (fields.cpf.empty()) fields.cpf = responsibleCpf;
  // An ICP-Brasil common name ends in ":" and the holder's CPF or CNPJ.
  const std::size_t colon = fields.name.rfind(':');
  // Only a numeric tail is cut: "NAME:123" becomes "NAME", while "NAME:" and "NAME:X" stay whole.
  if (colon != std::string::npos && AllDigits(fields.name.substr(colon + 1)))
    fields.name.erase(colon);
  return fields;
}

std::string ValidityText(const ASN1_TIME* time) {
  std::tm parts{};
  // The null test matters because ASN1_TIME_to_tm takes a null time to mean the current one.
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return "?";
  // std::tm counts months from 0 and years from 1900, so month 0 prints as 01 and year 100 as
  // 2000.
  return fmt::format("{:02}/{:02}/{:04} {:02}:{:02} UTC", parts.tm_mday, parts.tm_mon + 1,
                     parts.tm_year + 1900, parts.tm_hour, parts.tm_min);
}

}  // namespace livro::sign
