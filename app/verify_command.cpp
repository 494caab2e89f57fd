// `livro-icms verify`: lists a book's signatures and whether each is intact, and re-hashes the
// outputs a run's manifest names.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>

#include "app/app_error.h"
#include "app/command.h"
#include "app/run_manifest.h"
#include "host/sign/tax_id.h"
#include "host/sign/sign_error.h"
#include "host/sign/signature_reader.h"

namespace {

using livro::sign::ChainState;
using livro::sign::DocumentSignatures;
using livro::sign::SignatureReport;

// Runs the checks behind `verify` and turns them into one pass or fail: a signed PDF, the outputs
// a manifest lists, or both in one call. SetupVerifyCommand registers the options and returns an
// action that runs VerifyOutputs, then VerifyBook, and maps the joined result to the exit code.
// VerifyBook reads the whole PDF, gets one report per signature and hands each to PrintSignature,
// whose lines come from SignerLine, ProfileLine and ChainLine. The parser and the action share a
// single VerifyOptions object.
struct VerifyOptions {
  std::optional<std::string> book;
  std::optional<std::string> trust;
  std::optional<std::string> manifest;
};

constexpr const char* kExamples = R"(
Exemplos:
  livro-icms verify livro.pdf
  # a cadeia de cada assinatura conferida com as raízes de uma pasta (PEM ou DER)
  livro-icms verify livro.pdf --trust /usr/share/livro-icms/raizes
  # os arquivos de uma impressão conferidos com o manifesto que ela gravou
  livro-icms verify --manifest livro.manifest.json)";

// Binary mode keeps the bytes as stored: the reports speak of byte positions such as coveredEnd,
// which a newline translation would shift. A file that cannot be opened raises SignError with the
// path.
std::string ReadBook(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw livro::sign::SignError(livro::sign::SignFault::PdfUnreadable, path,
                                 "arquivo não encontrado ou sem permissão de leitura");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string SignerLine(const SignatureReport& s) {
  std::string line = s.signerName.empty() ? "signatário desconhecido" : s.signerName;
  if (!s.cpf.empty()) line += ", CPF " + livro::sign::FormatTaxId(s.cpf);
  if (!s.cnpj.empty()) line += ", CNPJ " + livro::sign::FormatTaxId(s.cnpj);
  return line;
}

// The first match wins, from the most specific to the least: the ICP-Brasil policy, any other
// policy OID, the PAdES subfilter, then the bare subfilter name. The signingTime remark is only
// text; VerifyBook does not fail a book for it.
std::string ProfileLine(const SignatureReport& s) {
  if (s.icpBrasilPolicy) {
    std::string line = "icp-brasil (política AD-RB v1.3, " + s.policyOid + ")";
    if (s.signingTime) line += "; traz signingTime, que a política proíbe";
    return line;
  }
  if (!s.policyOid.empty()) return "política " + s.policyOid;
  if (s.subFilter == "/ETSI.CAdES.detached") return "pades";
  // The substr(1) drops the slash of the PDF name, so "/adbe.pkcs7.detached" prints as
  // "adbe.pkcs7.detached". The empty test must stay first, since substr(1) of an empty string
  // throws.
  return s.subFilter.empty() ? "desconhecido" : s.subFilter.substr(1);
}

std::string ChainLine(const SignatureReport& s) {
  switch (s.chain) {
    case ChainState::NotChecked:
      return "cadeia não verificada";
    case ChainState::Trusted:
      return "chega à raiz confiável " + s.chainDetail;
    case ChainState::Untrusted:
      return "NÃO confiável: " + s.chainDetail;
  }
  return {};
}

void PrintSignature(int number, const SignatureReport& s, int revisions) {
  std::printf("Assinatura %d (campo %s): %s\n", number, s.fieldName.c_str(), SignerLine(s).c_str());
  std::printf("  perfil: %s\n", ProfileLine(s).c_str());
  std::printf("  data: %s\n", s.time.empty() ? "não informada"
                                             : (s.time + " (declarada pelo "
                                                         "signatário, sem carimbo do "
                                                         "tempo)")
                                                   .c_str());
  // A revision of 0 or less means the signed range does not end at a revision, so the covered byte
  // count is printed instead of "revisão 2 de 3".
  if (s.revision > 0) {
    std::printf("  cobre: revisão %d de %d\n", s.revision, revisions);
  } else {
    std::printf("  cobre: os primeiros %lld bytes (não termina numa revisão)\n", s.coveredEnd);
  }
  std::printf("  bytes: %s\n", s.intact ? "íntegros" : ("ALTERADOS: " + s.problem).c_str());
  std::printf("  cadeia: %s\n", ChainLine(s).c_str());
}

// Answers whether every signature is intact, each chain checked reaches a trusted root and
// nothing changed after the last signature.
bool VerifyBook(const std::string& path, const std::optional<std::string>& trust) {
  const std::string pdf = ReadBook(path);
  const DocumentSignatures document = livro::sign::ReadSignatures(pdf, path, trust);
  // A PDF with no signatures fails: returning true would let an unsigned book pass as verified.
  if (document.signatures.empty()) {
    std::printf("%s: nenhuma assinatura\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu assinatura(s), %d revisão(ões)\n", path.c_str(), document.signatures.size(),
              document.revisions);
  bool good = true;
  int number = 0;
  for (const SignatureReport& s : document.signatures) {
    PrintSignature(++number, s, document.revisions);
    // NotChecked does not count against the book; only an altered signature or an Untrusted chain
    // does. Once false, the value stays false, yet the loop goes on so that each signature is
    // printed.
    good = good && s.intact && s.chain != ChainState::Untrusted;
  }
  if (document.changedAfterLastSignature) {
    if (document.revisionsAfterLastSignature > 0) {
      std::printf(
          "O documento FOI ALTERADO depois da última assinatura (%d revisão(ões) sem "
          "assinatura).\n",
          document.revisionsAfterLastSignature);
    } else {
      std::printf(
          "O documento FOI ALTERADO depois da última assinatura (bytes acrescentados "
          "ao fim do arquivo).\n");
    }
    good = false;
  } else {
    std::printf("O documento não foi alterado depois da última assinatura.\n");
  }
  return good;
}

bool VerifyOutputs(const std::string& manifest) {
  const std::vector<ManifestCheck> checks = CheckManifestOutputs(manifest);
  bool good = true;
  for (const ManifestCheck& check : checks) {
    std::printf("%s: %s\n", check.path.c_str(), ManifestStateText(check.state));
    // Any state other than Unchanged fails the manifest, but the remaining files are still listed.
    good = good && check.state == ManifestFileState::Unchanged;
  }
  std::printf(good ? "Todos os arquivos conferem com o manifesto.\n"
                   : "Há arquivos que não conferem com o manifesto.\n");
  return good;
}

}  // namespace

livro::Command SetupVerifyCommand(CLI::App& app) {
  // The parser fills these fields after this function has returned, and the action reads them
  // later still, so the action's copy of the shared pointer keeps them alive.
  auto options = std::make_shared<VerifyOptions>();
  CLI::App* cli = app.add_subcommand(
      "verify", "confere as assinaturas de um livro em PDF e os arquivos de um manifesto");
  cli->footer(kExamples);
  cli->add_option("livro", options->book, "o PDF a conferir")->type_name("LIVRO.pdf");
  cli->add_option("--trust", options->trust,
                  "pasta com os certificados das raízes confiáveis (PEM ou DER); sem ela a "
                  "cadeia não é verificada")
      ->type_name("PASTA");
  cli->add_option("--manifest", options->manifest,
                  "manifesto de uma impressão (print --manifest): confere o SHA-256 de cada "
                  "arquivo que ele lista")
      ->type_name("ARQUIVO");
  return {cli, [options] {
            // Giving --trust alone also ends here, as it names nothing to check.
            if (!options->book && !options->manifest)
              throw UsageError("verify: informe o PDF a conferir ou --manifest ARQUIVO");
            bool good = true;
            // The call stands before "&& good" so that it runs whatever the earlier result was.
            // With both options given, a failed manifest still lets the book be checked and
            // printed.
            if (options->manifest) good = VerifyOutputs(*options->manifest) && good;
            if (options->book) good = VerifyBook(*options->book, options->trust) && good;
            return static_cast<int>(good ? kExitPrinted : kExitRunFailed);
          }};
}
