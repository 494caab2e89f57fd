// The pieces of the XML import on their own: access keys, decimals, the CFOP conversion, the
// column CST of a CSOSN, and the reading of a file's text (encodings, errors with their line).
#include <gtest/gtest.h>

#include <string>

#include "host/dfe/access_key.h"
#include "host/dfe/cfop_conversion.h"
#include "host/dfe/dfe_decimal.h"
#include "host/dfe/dfe_reader.h"
#include "host/dfe/dfe_rows.h"
#include "host/dfe/xml_source.h"
#include "host/efd/efd_reference_tables.h"
#include "support/dfe_xml.h"

namespace {

using namespace livro::dfe;

// The example key of the NF-e taxpayer's manual: its check digit is 3.
TEST(AccessKey, TheManualsExampleHasCheckDigitThree) {
  // The function takes the first 43 digits; the 44th is the check digit it works out.
  EXPECT_EQ(AccessKeyCheckDigit("3508059999909091027055001000000001518005127"), 3);
  // Fields left empty are not compared, so only the key's own form and digit are checked. An empty
  // answer means no problem.
  EXPECT_EQ(AccessKeyProblem("35080599999090910270550010000000015180051273", {}, false), "");
}

TEST(AccessKey, EachDisagreementIsNamed) {
  // The fields below are this key cut in order: 35, 0805, 99999090910270, 55, 001, 000000001, 5,
  // 18005127 and 3, which is 2+4+14+2+3+9+1+8+1 = 44 digits.
  const std::string key = "35080599999090910270550010000000015180051273";
  KeyFields fields;
  fields.Uf = "35";
  fields.AnoMes = "0805";
  fields.Emitente = "99999090910270";
  fields.Modelo = "55";
  fields.Serie = "001";
  fields.Numero = "000000001";
  fields.TipoEmissao = "5";
  fields.Codigo = "18005127";
  fields.Digito = "3";
  EXPECT_EQ(AccessKeyProblem(key, fields, false), "");
  struct Case {
    // A pointer to member lets each row of the table name the one field it changes.
    std::string KeyFields::*field;
    const char* value;
    const char* problem;
  };
  const Case cases[] = {
      {&KeyFields::Uf, "43", "o código da UF na chave é 35, no documento é 43"},
      {&KeyFields::AnoMes, "0806", "o ano e mês da emissão na chave é 0805, no documento é 0806"},
      {&KeyFields::Numero, "000000002", "o número na chave é 000000001, no documento é 000000002"},
      {&KeyFields::Modelo, "65", "o modelo na chave é 55, no documento é 65"},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the disagreements from adding up, so the message can only
    // be about the field just changed.
    KeyFields changed = fields;
    changed.*(c.field) = c.value;
    EXPECT_EQ(AccessKeyProblem(key, changed, false), c.problem);
  }
  // Only the last digit differs from the good key. The message gives the digit worked out first,
  // then the one found.
  EXPECT_EQ(
      AccessKeyProblem("35080599999090910270550010000000015180051274", {}, false),
      "o dígito verificador da chave 35080599999090910270550010000000015180051274 é 3, não 4");
  // The length is reported with the text as it came, so a short key never gets as far as a
  // comparison of its parts.
  EXPECT_EQ(AccessKeyProblem("3508", {}, false), "a chave \"3508\" não tem 44 dígitos");
}

// The value is an integer scaled by ten to the number of places: "18.0000" with 4 places is
// 180000. Surplus digits round half up, so "1.005" gives 101 and "1.004" gives 100. Signs, commas,
// exponents and a point without digits on both sides are refused. Thirteen digits before the point
// are accepted and fourteen are not, well before a 64-bit integer would overflow.
TEST(Decimal, TextsOfTheLayoutsAreExactInTheirScale) {
  struct Case {
    const char* text;
    int places;
    bool ok;
    std::int64_t value;
  };
  const Case cases[] = {
      {"1234.56", 2, true, 123456},
      {"0", 2, true, 0},
      {"0.5", 2, true, 50},
      {"18.0000", 4, true, 180000},
      {"1.005", 2, true, 101},
      {"1.004", 2, true, 100},
      {"-1.00", 2, false, 0},
      {"1,00", 2, false, 0},
      {"", 2, false, 0},
      {"1.", 2, false, 0},
      {".5", 2, false, 0},
      {"1e3", 2, false, 0},
      {"9999999999999.99", 2, true, 999999999999999},
      {"10000000000000", 2, false, 0},
      {"99999999999999999999", 2, false, 0},
  };
  for (const Case& c : cases) {
    std::int64_t v = 0;
    EXPECT_EQ(ParseDecimal(c.text, c.places, v), c.ok) << c.text;
    // The value is compared only after a success; the zeros in the refused rows are fillers, not a
    // promise about what v holds.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(FormatCentsBr(123456789), "1.234.567,89");
  // The whole part of -5 cents is zero and cannot carry the sign, so the minus has to be written
  // separately.
  EXPECT_EQ(FormatCentsBr(-5), "-0,05");
}

TEST(CfopConversion, TheCompanysTableComesBeforeTheStandardRule) {
  // The tables are read from the source tree's data folder, so the answers below also depend on
  // those files.
  const livro::EfdReferenceTables tables =
      livro::EfdReferenceTables::Load(LIVRO_SOURCE_DIR "/data");
  // The pair given here wins over the general rule, which changes the first digit (5 to 1, 6 to 2,
  // 7 to 3) and would turn 5102 into 1102.
  const CfopConversion conversion({{"5102", "1556"}}, tables);
  const std::pair<const char*, const char*> cases[] = {
      {"5102", "1556"},  // the company's table
      {"6102", "2102"}, {"5910", "1910"}, {"7101", "3101"}, {"5353", "1353"},  // first digit
      {"5405", "1403"}, {"6404", "2403"}, {"5656", "1653"},                    // special cases
      {"5929", ""},     {"6667", ""},                                          // no entry code
      {"1102", ""},     {"510", ""},      {"51O2", ""},                        // not an exit's
  };
  // An empty answer stands for "no conversion". It covers exits without an entry counterpart,
  // codes that are already entries, and malformed ones such as "51O2", which has a letter O.
  for (const auto& [from, to] : cases) EXPECT_EQ(conversion.ToEntry(from), to) << from;
}

TEST(ColumnRule, CsosnReadsAsExemptOrAsGiven) {
  // The four codes here become 040, whose value goes under Isentas; those in the next loop become
  // 090, which keeps the base as given and puts the rest under Outras.
  for (const char* exempt : {"103", "203", "300", "400"}) EXPECT_EQ(RuleCst(exempt), "040");
  for (const char* given : {"101", "102", "201", "202", "500", "900"})
    EXPECT_EQ(RuleCst(given), "090");
  // A code that is already a CST passes through unchanged, so callers need not tell the two kinds
  // apart first.
  EXPECT_EQ(RuleCst("020"), "020");
}

struct SourceCase {
  const char* name;
  // Raw bytes as in a file: ç is C3 A7 in UTF-8 but the single byte E7 in Latin-1.
  std::string bytes;
  const char* text;  // the text of <x>, as UTF-8
  bool fallback;
};

TEST(XmlSource, DeclaredEncodingsAndTheirAbsence) {
  const SourceCase cases[] = {
      {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><x>Constru\xC3\xA7\xC3\xA3o</x>",
       "Construção", false},
      {"bom", "\xEF\xBB\xBF<?xml version=\"1.0\"?><x>a\xC3\xA7</x>", "aç", false},
      {"declared latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><x>Constru\xE7\xE3o</x>",
       "Construção", false},
      {"undeclared latin-1", "<x>Constru\xE7\xE3o</x>", "Construção", true},
  };
  for (const SourceCase& c : cases) {
    const XmlSource source("a.xml", c.bytes);
    EXPECT_EQ(std::string(source.Root().child_value()), c.text) << c.name;
    // The flag marks a guess, not the encoding: Latin-1 that the file declares is converted
    // without it, and only undeclared bytes that are not valid UTF-8 set it.
    EXPECT_EQ(source.Latin1Fallback(), c.fallback) << c.name;
  }
}

TEST(XmlSource, AMalformedFileNamesItsLineAndElement) {
  try {
    const XmlSource source("notas.zip:a.xml",
                           "<?xml version=\"1.0\"?>\n<NFe>\n<infNFe>\n<ide></idx>\n");
    FAIL() << "no error";
  } catch (const XmlError& e) {
    EXPECT_EQ(e.File(), "notas.zip:a.xml");
    EXPECT_EQ(e.Line(), 4);
    EXPECT_EQ(e.Element(), "idx");
  }
}

// A note's fields read back from the generator's XML (namespaced, with a protocol).
TEST(NfeReader, ANoteReadsWithItsItemsTotalsAndProtocol) {
  livro_test::XmlNote note;
  note.emitCnpj = "12345678000195";
  note.destCnpj = "22222222000191";
  note.destUf = "SC";
  livro_test::XmlItem item;
  item.cfop = "6108";
  // Amounts are in cents and the rate in hundredths of a percent: 1005.00 at 12.00 % gives 120.60,
  // written 12060.
  item.vProd = 100000;
  item.vFrete = 1000;
  item.vDesc = 500;
  item.vBC = 100500;
  item.pICMS = 1200;
  item.vICMS = 12060;
  item.vIPI = 2000;
  item.vICMSUFDest = 5000;
  item.vFCPUFDest = 2000;
  note.items = {item};
  const XmlSource source("n.xml", livro_test::NfeXml(note));
  const ReadOutcome read = ReadDfe(source);
  // The document is looked at only once the outcome says there is one, so a wrong kind stops the
  // test here.
  ASSERT_EQ(read.What, ReadOutcome::Kind::Document);
  const Document& d = read.document;
  EXPECT_EQ(d.Key, livro_test::NoteKey(note));
  EXPECT_EQ(d.Situacao, Authorisation::Authorised);
  EXPECT_EQ(d.Destinatario.Uf, "SC");
  ASSERT_EQ(d.Itens.size(), 1u);
  EXPECT_EQ(d.Itens[0].Contabil, 102500);  // 1000.00 + 10.00 - 5.00 + 20.00 IPI
  // The reader keeps four decimals for the rate, so the generator's 1200 (12.00) comes back as
  // 120000 (12.0000).
  EXPECT_EQ(d.Itens[0].Aliquota, 120000);
  // Only vICMSUFDest counts here; the 2000 of vFCPUFDest is not added, and neither of them enters
  // Contabil.
  EXPECT_EQ(d.Itens[0].Difal, 5000);
  EXPECT_EQ(d.Total, 102500);
  EXPECT_EQ(d.ItensTotal, 102500);
}

// A number too long for its field is an error of the file, not an overflow.
TEST(CteReader, ANumberTooLongIsAnErrorOfTheFile) {
  // The XML is well formed, so building the source stays outside the try: the error must come from
  // reading the fields. Twenty digits of 8 exceed even an unsigned 64-bit integer.
  const XmlSource source("c.xml",
                         "<cteProc><CTe><infCte Id=\"CTe1\"><ide><mod>57</mod><serie>1</serie>"
                         "<nCT>88888888888888888888</nCT></ide></infCte></CTe></cteProc>");
  try {
    ReadDfe(source);
    FAIL() << "no error";
  } catch (const XmlError& e) {
    EXPECT_EQ(e.Element(), "nCT");
    EXPECT_EQ(e.Problem(), "\"88888888888888888888\" não é um número");
  }
}

}  // namespace
