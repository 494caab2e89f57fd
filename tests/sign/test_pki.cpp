// The test authority: an openssl ca configuration, then each certificate issued through it.
#include "test_pki.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace livro_test {
namespace {

namespace fs = std::filesystem;

// Builds a throw-away certificate authority on disk by running the openssl command through the
// shell, and packs each signer with its chain into a password-protected .p12 file. The steps pass
// their results along as files in one folder: a base name such as "partner" links the key,
// request, certificate and package. The intermediate certificate and chain.pem must exist before
// the first signer is made. A process-wide instance is built on first use and its folder is
// deleted when the process ends.
constexpr const char* kConfig = R"([ ca ]
default_ca = test_ca
[ test_ca ]
dir = .
database = $dir/index.txt
new_certs_dir = $dir/issued
serial = $dir/serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
email_in_dn = no
[ any_name ]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
[ req ]
distinguished_name = dn
[ dn ]
[ root_ext ]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[ intermediate_ext ]
basicConstraints = critical, CA:true, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[ person_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectAltName = otherName:2.16.76.1.3.1;UTF8:150319801234567890900000000000000000000000000000SSPRS
authorityKeyIdentifier = keyid
[ company_ext ]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, nonRepudiation
extendedKeyUsage = clientAuth, emailProtection
subjectAltName = otherName:2.16.76.1.3.4;UTF8:020219759876543210000000000000000000000000000000SSPRS, otherName:2.16.76.1.3.3;UTF8:11222333000181, otherName:2.16.76.1.3.2;UTF8:MARIA CONTADORA
authorityKeyIdentifier = keyid
[ no_signing_ext ]
basicConstraints = CA:false
keyUsage = critical, keyEncipherment, dataEncipherment
authorityKeyIdentifier = keyid
)";

// Changes into the folder first because the configuration says `dir = .` and the commands use bare
// file names. Output is appended to openssl.log, so the reason for a failed step stays there. The
// path stands in single quotes: spaces are fine, a single quote in it would break the command.
bool Run(const fs::path& folder, const std::string& command) {
  const std::string line = "cd '" + folder.string() + "' && " + command + " >>openssl.log 2>&1";
  return std::system(line.c_str()) == 0;
}

// A key and a certificate request for `subject`; EC when `ec`.
bool Request(const fs::path& folder, const std::string& name, const std::string& subject, bool ec) {
  // `-nodes` below leaves the key unencrypted, so later commands never stop to ask for a
  // passphrase.
  const std::string key = ec ? "-newkey ec -pkeyopt ec_paramgen_curve:P-256" : "-newkey rsa:2048";
  return Run(folder, "openssl req -new " + key + " -nodes -keyout " + name + ".key -out " + name +
                         ".csr -utf8 -subj '" + subject + "' -config ca.cnf");
}

// Signs a request with the issuer's .pem and .key, which must already be in the folder. `validity`
// is pasted in as openssl options, either "-days 365" or a start and end date. Since the
// configuration copies no extensions from the request, the named section alone decides them. Each
// issue updates index.txt and serial, so calls must not overlap.
bool Issue(const fs::path& folder, const std::string& name, const std::string& issuer,
           const std::string& extensions, const std::string& validity) {
  // `-batch` skips the confirmation questions, and `-notext` keeps the .pem to the encoded
  // certificate, without a readable dump.
  return Run(folder, "openssl ca -batch -notext -utf8 -config ca.cnf -cert " + issuer +
                         ".pem -keyfile " + issuer + ".key -in " + name + ".csr -out " + name +
                         ".pem -extensions " + extensions + " " + validity);
}

bool Pack(const fs::path& folder, const std::string& name) {
  return Run(folder, "openssl pkcs12 -export -inkey " + name + ".key -in " + name +
                         ".pem -certfile chain.pem -out " + name +
                         ".p12 -passout pass:" + kPkiPassword);
}

// Runs the three steps in order and stops at the first failure, because each one reads the file
// the step before wrote.
bool Signer(const fs::path& folder, const std::string& name, const std::string& subject,
            const std::string& extensions, const std::string& validity, bool ec = false) {
  return Request(folder, name, subject, ec) &&
         Issue(folder, name, "intermediate", extensions, validity) && Pack(folder, name);
}

}  // namespace

TestPki MakeTestPki(const fs::path& folder) {
  // openssl ca stores a copy of each issued certificate here and does not create the folder
  // itself.
  fs::create_directories(folder / "issued");
  fs::create_directories(folder / "trust");
  fs::create_directories(folder / "other-trust");
  // The temporary stream closes at the end of the statement, so the whole file is on disk before
  // openssl reads it.
  std::ofstream(folder / "ca.cnf") << kConfig;
  // Opening the stream is enough to create the empty database that openssl ca requires.
  std::ofstream(folder / "index.txt");
  // The serial is hexadecimal: the first certificate issued gets 1000, the next 1001.
  std::ofstream(folder / "serial") << "1000\n";
  std::ofstream(folder / "password.txt") << kPkiPassword << "\n";
  const std::string year = "-days 365";
  // The order matters: both roots, the intermediate signed by the root, chain.pem, then the
  // signers that pack it. The `&&` chain skips the rest once a step fails.
  const bool made =
      Run(folder,
          "openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 3650 "
          "-subj '/C=BR/O=ICP-Brasil Teste/CN=AC Raiz de Teste' -config ca.cnf -extensions "
          "root_ext") &&
      Run(folder,
          "openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other-trust/other.pem "
          "-days 3650 -subj '/C=BR/CN=Outra Raiz' -config ca.cnf -extensions root_ext") &&
      Request(folder, "intermediate", "/C=BR/O=ICP-Brasil Teste/CN=AC Intermediária de Teste",
              false) &&
      Issue(folder, "intermediate", "root", "intermediate_ext", "-days 3650") &&
      Run(folder, "cat intermediate.pem root.pem > chain.pem && cp root.pem trust/root.pem") &&
      Signer(folder, "partner",
             "/C=BR/O=ICP-Brasil/OU=Certificado PF A1/CN=JOSÉ DA SILVA:12345678909", "person_ext",
             year) &&
      Signer(folder, "accountant",
             "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=CONTABILIDADE EXEMPLO LTDA:11222333000181",
             "company_ext", year, true) &&
      Signer(folder, "expired", "/C=BR/O=ICP-Brasil/CN=CERTIFICADO VENCIDO:11144477735",
             "person_ext", "-startdate 20200101000000Z -enddate 20210101000000Z") &&
      Signer(folder, "no-signing", "/C=BR/O=ICP-Brasil/CN=SEM USO DE ASSINATURA:11144477735",
             "no_signing_ext", year);
  TestPki pki;
  // The paths are filled in after success alone, so a failure leaves all of them empty, not just
  // `partner`.
  if (!made) return pki;
  pki.folder = folder;
  pki.trust = folder / "trust";
  pki.otherTrust = folder / "other-trust";
  pki.partner = folder / "partner.p12";
  pki.accountant = folder / "accountant.p12";
  pki.expired = folder / "expired.p12";
  pki.noSigningUse = folder / "no-signing.p12";
  pki.passwordFile = folder / "password.txt";
  return pki;
}

namespace {

// Removes the process's authority when the process ends.
struct ProcessFolder {
  fs::path path;
  TestPki pki;
  // The process number in the name keeps test programs running at the same time out of each
  // other's folders.
  ProcessFolder()
      : path(fs::temp_directory_path() / ("livro-sign-pki-" + std::to_string(::getpid()))) {
    // Clears what an earlier process with the same number may have left behind.
    fs::remove_all(path);
    pki = MakeTestPki(path);
  }
  // A copy's destructor would delete the folder while the other object still uses it.
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  ~ProcessFolder() {
    // With an error code, remove_all reports a failed deletion without throwing, which in a
    // destructor would end the process.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

}  // namespace

const TestPki& ProcessPki() {
  // Built once, even when several threads call at the same time. A failed build is kept too: later
  // calls get the same empty paths and do not try again.
  static const ProcessFolder folder;
  return folder.pki;
}

}  // namespace livro_test
