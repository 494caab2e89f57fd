// `livro-icms sign`: signs a book's PDF with an A1 certificate, as one more incremental revision.
#include <cstdio>
#include <fstream>
#include <memory>

#include "app/app_error.h"
#include "app/book_signing.h"
#include "app/command.h"
#include "host/sign/sign_error.h"

namespace {

// Adds the `sign` subcommand and carries it out. SetupSignCommand ties the arguments to one shared
// options object, filled when the command line is parsed; the callback it returns then opens the
// certificate with BookSigner, signs the book and reports the signer and the signature count on
// standard error. Failures leave the callback as exceptions, so the success status is returned
// only after Sign has finished.
struct SignCommandOptions {
  std::string book;
  std::optional<std::string> output;
  SignOptions sign;
  bool quiet = false;
};

constexpr const char* kExamples = R"(
Exemplos:
  # o sócio assina, depois o contador, no mesmo arquivo
  livro-icms sign livro.pdf --cert socio.p12
  livro-icms sign livro.pdf --cert contador.p12 --password-file senha.txt
  # assinatura PAdES comum, num arquivo novo
  livro-icms sign livro.pdf --cert certificado.p12 --profile pades -o livro-assinado.pdf)";

}  // namespace

livro::Command SetupSignCommand(CLI::App& app) {
  auto options = std::make_shared<SignCommandOptions>();
  CLI::App* cli = app.add_subcommand(
      "sign", "assina o PDF de um livro com um certificado A1 (.p12), numa nova revisão");
  cli->footer(kExamples);
  cli->add_option("livro", options->book, "o PDF a assinar")->required()->type_name("LIVRO.pdf");
  cli->add_option("--cert", options->sign.certificate, "o certificado A1 (arquivo .p12 ou .pfx)")
      ->required()
      ->type_name("ARQUIVO.p12");
  cli->add_option("-o,--output", options->output,
                  "o PDF assinado (padrão: o próprio livro, substituído)")
      ->type_name("ARQUIVO");
  AddSignOptions(*cli, options->sign);
  cli->add_flag("-q,--quiet", options->quiet, "sem mensagens, exceto as de erro");
  return {cli, [options] {
            // Without -o the output is the book's own path, so the signed PDF replaces it and the
            // next signer can run the same command on the same file.
            const std::string output = options->output.value_or(options->book);
            // Tried before the certificate is opened, so a wrong path is reported as such and not
            // hidden behind a certificate or password error.
            if (!std::ifstream(options->book))
              throw livro::sign::SignError(livro::sign::SignFault::PdfUnreadable, options->book,
                                           "arquivo não encontrado ou sem permissão de leitura");
            const BookSigner signer = BookSigner::Open(options->sign);
            const SignedBook result = signer.Sign(options->book, output);
            if (!options->quiet)
              std::fprintf(stderr, "%s: assinado por %s (assinatura %d, perfil %s)\n",
                           output.c_str(), result.signerName.c_str(), result.signatures,
                           options->sign.profile.c_str());
            return static_cast<int>(kExitPrinted);
          }};
}
