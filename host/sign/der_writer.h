// A few DER encodings (RFC 5126's policy identifier is built from them); for the signing
// library's sources.
#pragma once

#include <string>

namespace livro::sign::der {

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kSet = 0x31;
constexpr unsigned char kOctetString = 0x04;
constexpr unsigned char kIa5String = 0x16;

/// Tag, length and `content`.
std::string Tlv(unsigned char tag, const std::string& content);
/// An OBJECT IDENTIFIER from its dotted text; raises std::invalid_argument for a bad one.
std::string Oid(const std::string& dotted);

}  // namespace livro::sign::der
