// A throw-away certification authority and A1 certificates made with the openssl command, for the
// signing tests: a root, an intermediate, and signers in .p12 files with their chain.
#pragma once

#include <filesystem>
#include <string>

namespace livro_test {

struct TestPki {
  std::filesystem::path folder;
  std::filesystem::path trust;         // a folder holding only the root (PEM)
  std::filesystem::path otherTrust;    // a folder holding an unrelated root
  std::filesystem::path partner;       // ICP-Brasil-like person: CPF in 2.16.76.1.3.1, RSA
  std::filesystem::path accountant;    // company: CNPJ in 2.16.76.1.3.3, responsible's CPF, EC
  std::filesystem::path expired;       // validity ended in 2021
  std::filesystem::path noSigningUse;  // key usage keyEncipherment only
  std::filesystem::path passwordFile;  // holds kPkiPassword
};

constexpr const char* kPkiPassword = "senha-de-teste";

/// Makes the authority and the certificates under `folder` (the openssl command must work);
/// answers an empty TestPki::partner when a step failed.
TestPki MakeTestPki(const std::filesystem::path& folder);

/// One authority for the whole test process, made on first use and removed when it ends.
const TestPki& ProcessPki();

}  // namespace livro_test
