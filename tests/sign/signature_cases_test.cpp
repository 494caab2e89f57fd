// Signing books end to end: the program signs, then pdfsig, openssl cms -verify, openssl asn1parse
// and `livro-icms verify` read the result; refused certificates and a wrong password leave no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../app/cli_runner.h"
#include "support/test_folder.h"
#include "test_pki.h"

namespace {

namespace fs = std::filesystem;
using livro_test::TestPki;

// Signs books with the program and has independent tools read the result. The suite prepares one
// PDF per Source, shared by its tests; each test copies or signs it into a folder of its own, so
// the shared books stay unsigned. In the parameterised test a case runs its signings in a chain,
// takes the signatures out of the bytes, damages the file if After says so, and then compares what
// pdfsig, openssl and the program's verify report. The other tests cover the kinds of trust and
// the inputs that cannot be signed.
enum class Source { Cairo, Joined, XrefStream };
enum class Password { File, Environment, Wrong };
enum class After { Nothing, FlipByte, AppendBytes };

struct Signing {
  // Also the name of the .p12 file in the PKI folder; Sign adds the extension.
  const char* who;      // partner, accountant, expired, no-signing
  const char* profile;  // icp-brasil, pades
  // The default lets a signing be written as just who and profile.
  Password password = Password::File;
};

struct SignCase {
  const char* name;
  Source source;
  std::vector<Signing> signings;  // in order, each into the file the previous one wrote
  // The signings before the last must end with 0, so a refusal can be expected of the last one
  // alone.
  int lastSignExit;               // what the last signing ends with
  const char* signError;          // part of its message when it fails
  After after;
  // Not read when the last signing is refused, since the test returns before it verifies; those
  // cases carry 0 and no lines.
  int verifyExit;  // of `verify --trust`
  // Parts of the output, each searched for on its own, so their order is not checked.
  std::vector<std::string> verifyLines;
};

void PrintTo(const SignCase& c, std::ostream* out) {
  *out << c.name;
}

// What a PDF's signatures cover, read from the bytes as a validator would.
struct Extracted {
  std::string der;
  std::string content;
};

// Gives the full size of the DER element at the start of the bytes, header included, for a tag of
// one byte. A length byte below 0x80 is the length itself; otherwise its low seven bits say how
// many big-endian length bytes follow. For 30 82 0B 40 there are two, the length is 0x0B40 = 2880,
// and the result is 2 + 2 + 2880 = 2884.
std::size_t DerLength(const std::string& der) {
  if (der.size() < 2) return der.size();
  const auto first = static_cast<unsigned char>(der[1]);
  if (first < 0x80) return 2 + first;
  std::size_t length = 0;
  const std::size_t count = first & 0x7f;
  for (std::size_t i = 0; i < count; ++i)
    length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
  return 2 + count + length;
}

// Finds each ByteRange in file order, which is also signing order because a later signing appends
// its revision; the test relies on this to match signature i with signing i. The key must appear
// with exactly this spacing. The second number is where the gap for the hex signature begins, the
// third where the signed bytes resume, the fourth how many follow.
std::vector<Extracted> ExtractSignatures(const std::string& pdf) {
  std::vector<Extracted> found;
  const std::string key = "/ByteRange [";
  for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
    long long r[4];
    const char* p = pdf.c_str() + at + key.size();
    char* end = nullptr;
    // strtoll skips the blanks before a number and leaves end just after it, which is where the
    // next number is read from.
    for (long long& value : r) {
      value = std::strtoll(p, &end, 10);
      p = end;
    }
    std::string der;
    // The gap includes the angle brackets, so the digits run from r[1] + 1 to r[2] - 2. With r[1]
    // = 100 and r[2] = 110, i takes 101, 103, 105 and 107, which gives four bytes.
    for (long long i = r[1] + 1; i + 1 < r[2] - 1; i += 2)
      der.push_back(
          static_cast<char>(std::stoi(pdf.substr(static_cast<std::size_t>(i), 2), nullptr, 16)));
    // The space kept for a signature is larger than the signature and filled up with zeros;
    // cutting at the DER length leaves just the CMS structure.
    der.resize(DerLength(der));
    // The signed content is the two ranges joined without the gap. The first range is taken to
    // start at 0, so r[0] is read but not used.
    found.push_back(
        {der, pdf.substr(0, static_cast<std::size_t>(r[1])) +
                  pdf.substr(static_cast<std::size_t>(r[2]), static_cast<std::size_t>(r[3]))});
  }
  return found;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SignatureCases : public ::testing::TestWithParam<SignCase> {
 protected:
  static void SetUpTestSuite() {
    // Borrowed from the process-wide PKI, so the teardown does not delete it.
    pki_ = &livro_test::ProcessPki();
    // GoogleTest treats the TEST_P instances and the TEST_F tests of this fixture as separate
    // suites, so this setup can run once for each of them, with a new path object each time.
    books_ = new fs::path(pki_->folder / "books");
    fs::create_directories(*books_);
    const std::string range = " --from 01/01/2020 --to 31/03/2020 -q";
    const std::string db = (*books_ / "sample.db").string();
    RunCli("sample-db " + db);
    // Exit codes are not looked at here; SignAndRead checks that its source book exists before it
    // uses it.
    RunCli("print" + range + " -o " + (*books_ / "cairo.pdf").string());
    // Workers print only from a database file; their parts are joined into one PDF.
    RunCli("print --db " + db + range + " --jobs 2 -o " + (*books_ / "joined.pdf").string());
    // Object streams require a cross-reference stream in place of the classic table, which gives
    // the signer the other form of PDF to extend.
    Shell("qpdf --object-streams=generate " + (*books_ / "cairo.pdf").string() + " " +
          (*books_ / "xref-stream.pdf").string());
  }
  // Frees the path object alone; the books stay in the PKI folder.
  static void TearDownTestSuite() { delete books_; }

  static fs::path SourceBook(Source source) {
    switch (source) {
      case Source::Cairo:
        return *books_ / "cairo.pdf";
      case Source::Joined:
        return *books_ / "joined.pdf";
      case Source::XrefStream:
        return *books_ / "xref-stream.pdf";
    }
    // Not reached for the three enumerators, which all return above; it gives the function a value
    // on its last path.
    return {};
  }

  // Builds one sign command and returns its result without judging it, so callers can expect
  // success or refusal. The password comes from a file or the environment, never from an argument.
  // The folder is used just for the file with the wrong password.
  static CliResult Sign(const fs::path& input, const fs::path& output, const Signing& signing,
                        const fs::path& folder) {
    std::string args = "sign " + input.string() + " --cert " +
                       (pki_->folder / (std::string(signing.who) + ".p12")).string() +
                       " --profile " + signing.profile + " -o " + output.string();
    std::string env;
    if (signing.password == Password::File) {
      args += " --password-file " + pki_->passwordFile.string();
    } else if (signing.password == Password::Environment) {
      env = std::string("LIVRO_ICMS_CERT_PASSWORD=") + livro_test::kPkiPassword;
    } else {
      std::ofstream(folder / "wrong.txt") << "nao-e-esta\n";
      args += " --password-file " + (folder / "wrong.txt").string();
    }
    return RunCli(args, env);
  }

  static const TestPki* pki_;
  static fs::path* books_;
};

const TestPki* SignatureCases::pki_ = nullptr;
fs::path* SignatureCases::books_ = nullptr;

// The order of the steps matters: the signatures are taken from the file as signed, the damage
// comes next, and then the tools read. openssl therefore checks the untouched bytes in every case
// that gets this far, while pdfsig and verify see the damaged file.
TEST_P(SignatureCases, SignAndRead) {
  const SignCase& c = GetParam();
  // The openssl log is printed on failure, because without a partner certificate the cause lies in
  // the making of the PKI.
  ASSERT_FALSE(pki_->partner.empty()) << ReadFile((pki_->folder / "openssl.log").string());
  ASSERT_TRUE(fs::exists(SourceBook(c.source)));
  const fs::path folder = livro_test::FreshTestFolder("livro-sign");
  fs::path current = folder / "book.pdf";
  fs::copy_file(SourceBook(c.source), current);
  for (std::size_t i = 0; i < c.signings.size(); ++i) {
    const fs::path next = folder / ("signed-" + std::to_string(i + 1) + ".pdf");
    const CliResult result = Sign(current, next, c.signings[i], folder);
    const bool last = i + 1 == c.signings.size();
    // An earlier signing that fails ends the test at once, since the next one would have no input.
    ASSERT_EQ(result.status, last ? c.lastSignExit : 0) << result.err;
    if (result.status != 0) {
      EXPECT_NE(result.err.find(c.signError), std::string::npos) << result.err;
      EXPECT_FALSE(fs::exists(next)) << "a refused signing leaves no file";
      for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "no temporary left behind";
      // After an expected refusal there is no new file to read, so the rest does not apply.
      return;
    }
    current = next;
  }
  std::string pdf = ReadFile(current.string());
  const std::vector<Extracted> signatures = ExtractSignatures(pdf);
  ASSERT_EQ(signatures.size(), c.signings.size());
  if (c.after == After::FlipByte) {
    // The case with this damage has two signatures and expects both to fail, so the byte at one
    // third of the file has to lie within what both cover.
    pdf[pdf.size() / 3] ^= 0x01;
    std::ofstream(current, std::ios::binary) << pdf;
  } else if (c.after == After::AppendBytes) {
    // A line that starts with a percent sign is a PDF comment, and no signed byte changes. Verify
    // is therefore expected to call the bytes intact and still report that the document changed
    // afterwards.
    std::ofstream(current, std::ios::binary | std::ios::app) << "% acrescentado\n";
  }

  const std::string pdfsig = Shell("pdfsig " + current.string() + " 2>/dev/null");
  if (c.after == After::Nothing) {
    EXPECT_EQ(Count(pdfsig, "Signature is Valid."), static_cast<int>(c.signings.size())) << pdfsig;
    // With several signatures just the last one covers the whole file, as each later revision lies
    // outside the earlier ranges. The single match must thus come after the heading of the last
    // signature; the count also rules out a failed search, whose npos would pass the comparison.
    const std::size_t lastSignature =
        pdfsig.find("Signature #" + std::to_string(c.signings.size()));
    EXPECT_EQ(Count(pdfsig, "Total document signed"), 1) << pdfsig;
    EXPECT_GT(pdfsig.find("Total document signed"), lastSignature) << pdfsig;
  } else if (c.after == After::FlipByte) {
    EXPECT_EQ(Count(pdfsig, "Signature is Valid."), 0) << pdfsig;
  } else {
    EXPECT_EQ(Count(pdfsig, "Total document signed"), 0) << pdfsig;
  }

  // Writes each signature and its content to files, since openssl takes a detached signature and
  // the signed data as separate inputs.
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    const fs::path der = folder / ("signature-" + std::to_string(i + 1) + ".der");
    const fs::path content = folder / ("content-" + std::to_string(i + 1) + ".bin");
    std::ofstream(der, std::ios::binary) << signatures[i].der;
    std::ofstream(content, std::ios::binary) << signatures[i].content;
    // The root alone is given as trusted, so the certificates between it and the signer have to
    // come out of the CMS. The purpose "any" keeps openssl from demanding a certificate meant for
    // e-mail signing.
    const std::string cms =
        Shell("openssl cms -verify -binary -inform DER -in " + der.string() + " -content " +
              content.string() + " -CAfile " + (pki_->trust / "root.pem").string() +
              " -purpose any -out /dev/null 2>&1");
    EXPECT_NE(cms.find("CMS Verification successful"), std::string::npos) << cms;
    const std::string asn1 = Shell("openssl asn1parse -inform DER -in " + der.string());
    const bool icp = std::string(c.signings[i].profile) == "icp-brasil";
    EXPECT_NE(asn1.find(":id-smime-aa-signingCertificateV2"), std::string::npos) << asn1;
    // No signing time is expected in the signed attributes under either profile.
    EXPECT_EQ(asn1.find(":signingTime"), std::string::npos) << asn1;
    // Comparing the search result with icp checks both ways: the policy must be there for
    // icp-brasil and must be missing for pades.
    EXPECT_EQ(asn1.find(":id-smime-aa-ets-sigPolicyId") != std::string::npos, icp) << asn1;
    EXPECT_EQ(asn1.find(":2.16.76.1.7.1.11.1.3") != std::string::npos, icp) << asn1;
    const std::string certificates =
        Shell("openssl pkcs7 -inform DER -print_certs -noout -in " + der.string());
    EXPECT_EQ(Count(certificates, "subject="), 3) << "the signer and its chain travel in the CMS";
  }

  // Runs after the damage, so exit code and lines describe the file as it now stands.
  const CliResult verify =
      RunCli("verify " + current.string() + " --trust " + pki_->trust.string());
  EXPECT_EQ(verify.status, c.verifyExit) << verify.out << verify.err;
  for (const std::string& line : c.verifyLines)
    EXPECT_NE(verify.out.find(line), std::string::npos) << line << "\n" << verify.out;
}

// One signed book read with each kind of --trust, and books that are not signed as they should.
TEST_F(SignatureCases, VerifyWithEachTrust) {
  ASSERT_FALSE(pki_->partner.empty());
  const fs::path folder = livro_test::FreshTestFolder("livro-sign");
  const fs::path signedBook = folder / "signed.pdf";
  // Signed once and reused by the cases below, which change nothing but the trust argument, except
  // for the last, which reads an unsigned book.
  ASSERT_EQ(Sign(SourceBook(Source::Cairo), signedBook, {"partner", "icp-brasil"}, folder).status,
            0);
  struct Case {
    std::string args;
    int exit;
    std::string line;
  };
  // Without --trust the chain is reported as not verified and the exit code is still 0; a trust
  // folder that does not lead to the root turns the same book into a failure.
  const std::vector<Case> cases = {
      {signedBook.string(), 0, "  cadeia: cadeia não verificada\n"},
      {signedBook.string() + " --trust " + pki_->trust.string(), 0,
       "  cadeia: chega à raiz confiável AC Raiz de Teste\n"},
      {signedBook.string() + " --trust " + pki_->otherTrust.string(), 1,
       "  cadeia: NÃO confiável: a cadeia não chega a uma raiz confiável\n"},
      {SourceBook(Source::Cairo).string(), 1, ": nenhuma assinatura\n"},
  };
  for (const Case& c : cases) {
    const CliResult result = RunCli("verify " + c.args);
    EXPECT_EQ(result.status, c.exit) << c.args << "\n" << result.out << result.err;
    EXPECT_NE(result.out.find(c.line), std::string::npos) << c.args << "\n" << result.out;
  }
  // A trust folder that cannot be read is an error of its own, written to err, and does not fall
  // back to an unverified chain.
  const CliResult noFolder =
      RunCli("verify " + signedBook.string() + " --trust " + (folder / "missing").string());
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.err.find("não foi possível ler a pasta de certificados confiáveis"),
            std::string::npos)
      << noFolder.err;
  // An unknown profile is a mistake in the options, hence 2, where a refused file or certificate
  // gives 1.
  const CliResult badProfile =
      RunCli("sign " + signedBook.string() + " --cert " + pki_->partner.string() +
             " --profile outro --password-file " + pki_->passwordFile.string());
  EXPECT_EQ(badProfile.status, 2) << badProfile.err;
}

// A file that is not a PDF the signing can extend is refused, and nothing is written.
TEST_F(SignatureCases, UnsignableFilesAreRefused) {
  ASSERT_FALSE(pki_->partner.empty());
  const fs::path folder = livro_test::FreshTestFolder("livro-sign");
  const fs::path encrypted = folder / "cifrado.pdf";
  Shell("qpdf --encrypt usuario dono 256 -- " + SourceBook(Source::Cairo).string() + " " +
        encrypted.string());
  // The exit code of qpdf is not seen here, so this makes sure the encrypted input exists;
  // otherwise its case would fail as a missing file.
  ASSERT_TRUE(fs::exists(encrypted));
  const fs::path text = folder / "texto.pdf";
  std::ofstream(text) << "isto não é um PDF\n";
  struct Case {
    fs::path input;
    std::string detail;
  };
  // Three different reasons under one common message: a real PDF that is encrypted, a file without
  // the startxref of a PDF, and a path with no file.
  for (const Case& c : {Case{encrypted, "(arquivo cifrado)"}, Case{text, "(sem startxref)"},
                        Case{folder / "ausente.pdf", "arquivo não encontrado"}}) {
    // The same output name serves the three cases, because each must leave it absent.
    const fs::path output = folder / "assinado.pdf";
    const CliResult result = Sign(c.input, output, {"partner", "icp-brasil"}, folder);
    EXPECT_EQ(result.status, 1) << c.input << "\n" << result.err;
    EXPECT_NE(result.err.find("não foi possível ler o PDF: " + c.input.string()), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(c.detail), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(output));
  }
}

// Both leave the password at its default, the right one from a file; the wrong-password case
// writes its accountant out in full for that reason.
const Signing kPartner{"partner", "icp-brasil"};
const Signing kAccountant{"accountant", "icp-brasil"};

// The unsigned book counts as revision 1 and each signing adds one. A single signature thus covers
// revision 2 of 2, and after a second signing the first covers 2 of 3 and the second 3 of 3. A new
// case that expects a refusal needs a signError, since an empty text would match any message.
INSTANTIATE_TEST_SUITE_P(
    Books, SignatureCases,
    ::testing::Values(
        SignCase{"IcpBrasilOnCairoBook",
                 Source::Cairo,
                 {kPartner},
                 0,
                 "",
                 After::Nothing,
                 0,
                 {"Assinatura 1 (campo Assinatura1): JOSÉ DA SILVA, CPF 123.456.789-09\n",
                  "  perfil: icp-brasil (política AD-RB v1.3, 2.16.76.1.7.1.11.1.3)\n",
                  "  cobre: revisão 2 de 2\n", "  bytes: íntegros\n",
                  "  cadeia: chega à raiz confiável AC Raiz de Teste\n",
                  "O documento não foi alterado depois da última assinatura.\n"}},
        SignCase{"PadesWithPasswordFromEnvironment",
                 Source::Cairo,
                 {{"partner", "pades", Password::Environment}},
                 0,
                 "",
                 After::Nothing,
                 0,
                 {"  perfil: pades\n"}},
        SignCase{"PartnerThenAccountant",
                 Source::Cairo,
                 {kPartner, kAccountant},
                 0,
                 "",
                 After::Nothing,
                 0,
                 {"Assinatura 1 (campo Assinatura1): JOSÉ DA SILVA, CPF 123.456.789-09\n",
                  "  cobre: revisão 2 de 3\n",
                  "Assinatura 2 (campo Assinatura2): CONTABILIDADE EXEMPLO LTDA, CPF "
                  "987.654.321-00, CNPJ 11.222.333/0001-81\n",
                  "  cobre: revisão 3 de 3\n"}},
        SignCase{"JoinedBook",
                 Source::Joined,
                 {kPartner},
                 0,
                 "",
                 After::Nothing,
                 0,
                 {"  bytes: íntegros\n"}},
        SignCase{"CrossReferenceStream",
                 Source::XrefStream,
                 {kPartner, {"accountant", "pades"}},
                 0,
                 "",
                 After::Nothing,
                 0,
                 {"  cobre: revisão 3 de 3\n"}},
        SignCase{"OneByteChangedAfterSigning",
                 Source::Cairo,
                 {kPartner, kAccountant},
                 0,
                 "",
                 After::FlipByte,
                 1,
                 {"  bytes: ALTERADOS: os bytes assinados ou a assinatura foram alterados\n"}},
        SignCase{"BytesAppendedAfterSigning",
                 Source::Cairo,
                 {kPartner},
                 0,
                 "",
                 After::AppendBytes,
                 1,
                 {"  bytes: íntegros\n", "O documento FOI ALTERADO depois da última assinatura"}},
        SignCase{"ExpiredCertificate",
                 Source::Cairo,
                 {{"expired", "icp-brasil"}},
                 1,
                 "o certificado está vencido",
                 After::Nothing,
                 0,
                 {}},
        SignCase{"CertificateWithoutSigningUse",
                 Source::Cairo,
                 {{"no-signing", "pades"}},
                 1,
                 "o certificado não serve para assinar",
                 After::Nothing,
                 0,
                 {}},
        SignCase{"WrongPassword",
                 Source::Cairo,
                 {kPartner, {"accountant", "icp-brasil", Password::Wrong}},
                 1,
                 "senha do certificado incorreta",
                 After::Nothing,
                 0,
                 {}}),
    [](const ::testing::TestParamInfo<SignCase>& param) { return std::string(param.param.name); });

}  // namespace
