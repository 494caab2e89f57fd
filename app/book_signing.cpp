// Opening the certificate, signing the book's bytes and putting the signed file in place.
#include "app/book_signing.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/app_error.h"
#include "app/password_source.h"
#include "host/render/temp_file.h"
#include "host/sign/pdf_signer.h"
#include "host/sign/sign_error.h"
#include "host/sign/signature_reader.h"

namespace {

using livro::sign::SignError;
using livro::sign::SignFault;

// Binary mode keeps the bytes as they are on disk, which a certificate and a PDF both need.
// `fault` lets each caller's failure be reported as its own kind.
std::string ReadWhole(const std::string& path, SignFault fault) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SignError(fault, path, "arquivo não encontrado ou sem permissão de leitura");
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file sets eof, not bad; bad means the reading broke off and `bytes` is
  // incomplete.
  if (in.bad()) throw SignError(fault, path);
  return bytes;
}

// Turns the library's invalid_argument into a usage error naming --policy-hash, so a malformed
// hash ends with the usage exit status.
livro::sign::SignaturePolicy PolicyOf(const SignOptions& options) {
  try {
    return livro::sign::AdRbPolicy(options.policyHash);
  } catch (const std::invalid_argument& e) {
    throw UsageError("--policy-hash", e.what());
  }
}

}  // namespace

// The parser keeps references to the fields of `options`, so the object must outlive the parsing.
void AddSignOptions(CLI::App& command, SignOptions& options) {
  command
      .add_option("--profile", options.profile,
                  "perfil da assinatura: icp-brasil (política AD-RB da ICP-Brasil, padrão) ou "
                  "pades (PAdES básico, sem política)")
      ->type_name("PERFIL");
  command
      .add_option("--password-file", options.passwordFile,
                  std::string("arquivo cuja primeira linha é a senha do certificado (sem ele: a "
                              "variável ") +
                      kCertPasswordVariable + " ou a pergunta no terminal)")
      ->type_name("ARQUIVO");
  command
      .add_option("--policy-hash", options.policyHash,
                  "resumo SHA-256 (hexadecimal) da política AD-RB v1.3 a declarar, se a "
                  "ICP-Brasil a republicar (padrão: o resumo da política publicada)")
      ->type_name("HEX");
}

void CheckSignOptions(const SignOptions& options) {
  if (!livro::sign::ProfileNamed(options.profile))
    throw UsageError("--profile",
                     "perfil desconhecido '" + options.profile + "' (use icp-brasil ou pades)");
  // Called for its error alone; Open builds the policy it uses.
  PolicyOf(options);
}

// Kept behind a pointer so that the header needs none of the signing library's types.
struct BookSigner::State {
  livro::sign::SigningIdentity identity;
  livro::sign::SignRequest request;
};

BookSigner BookSigner::Open(const SignOptions& options) {
  // The order matters to the user: bad options and an unreadable certificate file end here, before
  // a password is asked for. The check also makes it valid to dereference ProfileNamed below.
  CheckSignOptions(options);
  const std::string p12 = ReadWhole(options.certificate, SignFault::CertificateFile);
  std::string password = ReadCertPassword(options.passwordFile);
  livro::sign::SignRequest request;
  request.profile = *livro::sign::ProfileNamed(options.profile);
  request.policy = PolicyOf(options);
  // The password is wiped on both ways out; the catch-all does it and passes the same exception
  // on.
  try {
    auto state = std::make_unique<State>(State{
        livro::sign::SigningIdentity::Open(p12, options.certificate, password, std::time(nullptr)),
        request});
    ForgetSecret(password);
    return BookSigner(std::move(state));
  } catch (...) {
    ForgetSecret(password);
    throw;
  }
}

BookSigner::BookSigner(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defaulted here and not in the header because unique_ptr needs the complete State to destroy it.
BookSigner::BookSigner(BookSigner&&) noexcept = default;
BookSigner& BookSigner::operator=(BookSigner&&) noexcept = default;
BookSigner::~BookSigner() = default;

// Works on a copy of the request, so each file signed by the same signer gets its own time and the
// signer itself stays unchanged.
SignedBook BookSigner::Sign(const std::string& input, const std::string& output) const {
  // The input is read whole before the output is touched, which is what lets both be the same
  // path.
  const std::string pdf = ReadWhole(input, SignFault::PdfUnreadable);
  livro::sign::SignRequest request = state_->request;
  request.when = std::time(nullptr);
  const std::string signedPdf = livro::sign::SignPdf(pdf, input, state_->identity, request);
  // Created after the signing has succeeded, so a PDF that cannot be signed leaves no temporary
  // file; the output's name gets the new bytes at Commit.
  livro::TempFile file(output);
  file.Write(signedPdf);
  file.Commit();
  SignedBook result;
  result.signerName = state_->identity.SignerName();
  // Counted in the signed bytes still in memory, so signatures the input already had are included.
  result.signatures = static_cast<int>(
      livro::sign::ReadSignatures(signedPdf, output, std::nullopt).signatures.size());
  return result;
}
