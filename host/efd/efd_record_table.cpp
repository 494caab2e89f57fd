// The table of EFD records: fields as the practical guide of the EFD ICMS/IPI lays them out
// (position = index after splitting the line on "|", REG at 1).
#include <array>
#include <unordered_map>

#include "host/efd/efd_file_import.h"

using livro::EfdAnalyticLayout;
using livro::EfdDocumentLayout;
using livro::EfdRecordSpec;

namespace {

using F = livro::EfdFileImport;

// The analytic records: every record of the layout that carries a CST, a CFOP and amounts and
// feeds the total debits or credits of E110.
constexpr EfdAnalyticLayout kC190{
    .BaseSt = 8, .IcmsSt = 9, .ReducaoBase = 10, .Ipi = 11, .Obs = 12};
// Positions left unnamed keep the defaults of EfdAnalyticLayout: CST 2, CFOP 3, Operacao 5, base 6
// and tax 7. The constants here name only what differs, so changing a default in the header moves
// that field in many records at once.
constexpr EfdAnalyticLayout kReducaoObs8{.ReducaoBase = 8, .Obs = 9};  // C320, C390, D730, D760
constexpr EfdAnalyticLayout kObs8{.Obs = 8};                           // C490, C850, C890
// Serves both C590 and C790. Unlike kC190 it has no IPI position, so the observation sits at 11
// rather than 12.
constexpr EfdAnalyticLayout kC590{.BaseSt = 8, .IcmsSt = 9, .ReducaoBase = 10, .Obs = 11};
// The base reduction comes before the ST pair here (8, then 9 and 10), while kC590 has it after
// them. Both kinds of record ask for 11 fields, so the wrong layout would pass the field count and
// mix up the amounts.
constexpr EfdAnalyticLayout kC690{.BaseSt = 9, .IcmsSt = 10, .ReducaoBase = 8, .Obs = 11};
constexpr EfdAnalyticLayout kD190{.ReducaoBase = 8, .Obs = 9};
// D590, D690, D696: fields 8 and 9 are the base and tax due to other states, not ST.
constexpr EfdAnalyticLayout kUfOutras{.ReducaoBase = 10, .Obs = 11};
// Data and the DatedBy(10) in the D300 entry below name the same field, because the record is also
// its own document. Both have to move together.
constexpr EfdAnalyticLayout kD300{.Cst = 7,
                                  .Cfop = 8,
                                  .Operacao = 11,
                                  .Base = 16,
                                  .Icms = 17,
                                  .ReducaoBase = 18,
                                  .Obs = 19,
                                  .Data = 10,
                                  .ProprioDocumento = true};
// D390: 6 to 8 are ISS; the ICMS base and tax are 9 and 10.
constexpr EfdAnalyticLayout kD390{.Base = 9, .Icms = 10, .Obs = 11};
constexpr EfdAnalyticLayout kD410{
    .Cst = 8, .Cfop = 9, .Operacao = 11, .Base = 14, .Icms = 15, .Data = 7, .BaseOpcional = true};
// Same positions as kReducaoObs8, kept apart because of BaseOpcional.
constexpr EfdAnalyticLayout kC390{.ReducaoBase = 8, .Obs = 9, .BaseOpcional = true};

// The documents the analytic records belong to.
constexpr EfdDocumentLayout kC100{.CodSit = 6,
                                  .CodPart = 4,
                                  .DtDoc = 10,
                                  .DtEntrada = 11,
                                  .DtEntradaName = "DT_E_S",
                                  .ComPartilha = true};
constexpr EfdDocumentLayout kC500{
    .CodSit = 6, .CodPart = 4, .DtDoc = 11, .DtEntrada = 12, .DtEntradaName = "DT_E_S"};
// Same positions as kC500; only the name of the second date differs.
constexpr EfdDocumentLayout kD100{
    .CodSit = 6, .CodPart = 4, .DtDoc = 11, .DtEntrada = 12, .DtEntradaName = "DT_A_P"};
constexpr EfdDocumentLayout kD500{
    .CodSit = 6, .CodPart = 4, .DtDoc = 10, .DtEntrada = 11, .DtEntradaName = "DT_A_P"};
constexpr EfdDocumentLayout kD700{
    .CodSit = 6, .CodPart = 4, .DtDoc = 9, .DtEntrada = 10, .DtEntradaName = "DT_E_S"};
constexpr EfdDocumentLayout kC700{
    .DtDoc = 7, .DtDocName = "DT_DOC_FIN", .DtDocIni = 6, .DtDocIniNoPeriodo = true};
// Same positions as kC700, but the first day is not required to fall inside the file's period.
constexpr EfdDocumentLayout kD695{.DtDoc = 7, .DtDocName = "DT_DOC_FIN", .DtDocIni = 6};
constexpr EfdDocumentLayout kC600{.CodMun = 3, .DtDoc = 9};
constexpr EfdDocumentLayout kD600{.CodMun = 3, .DtDoc = 8};
constexpr EfdDocumentLayout kC800{.CodSit = 3, .DtDoc = 5};
constexpr EfdDocumentLayout kC860{.DtDoc = 4, .AnteriorEhExtemporaneo = true};
constexpr EfdDocumentLayout kD400{.CodSit = 4, .CodPart = 2, .DtDoc = 8};

// For documents of which only the date is read: situation, participant, municipality and entry
// date stay at 0. DatedBy(7) for C300 gives DtDoc 7 under the default name DT_DOC.
constexpr EfdDocumentLayout DatedBy(std::size_t dtDoc) {
  return EfdDocumentLayout{.DtDoc = dtDoc};
}

constexpr EfdRecordSpec Analytic(std::string_view reg, std::size_t minFields,
                                 EfdAnalyticLayout layout) {
  // The values are positional, so their order has to follow the members of EfdRecordSpec.
  return {reg, minFields, &F::OnAnalytic, layout, {}};
}
constexpr EfdRecordSpec Document(std::string_view reg, std::size_t minFields,
                                 EfdDocumentLayout layout) {
  // The empty braces do not zero the analytic layout: it takes the header's defaults (Cst 2, Cfop
  // 3 and so on). What tells a document from an analytic record is therefore the handler, not the
  // contents of the layouts.
  return {reg, minFields, &F::OnDocument, {}, layout};
}
// For records that need no positions from the table: both layouts stay at their defaults. A
// minimum of 0 asks nothing of the line's length.
constexpr EfdRecordSpec Do(std::string_view reg, std::size_t minFields,
                           livro::EfdRecordHandler handler) {
  return {reg, minFields, handler, {}, {}};
}

// The array's size is deduced from the entries, and their order has no effect on the lookup in
// FindRecord. A record name should appear once, since a second entry with the same name would be
// dropped without an error. OnClose serves not only the first and last records of blocks but also
// C400 and D350, where the documents are opened by C405 and D355.
constexpr std::array kRecords = {
    // Block 0: the establishment, its accountant, participants and observations.
    Do("0000", 15, &F::On0000),
    Do("0001", 0, &F::OnNothing),
    Do("0005", 10, &F::On0005),
    Do("0100", 14, &F::On0100),
    Do("0150", 13, &F::On0150),
    Do("0460", 3, &F::On0460),
    Do("0990", 0, &F::On0990),
    // Block C: goods (ICMS/IPI).
    Do("C001", 0, &F::OnClose),
    Document("C100", 29, kC100),
    Do("C101", 4, &F::OnC101),
    Analytic("C190", 11, kC190),
    Document("C300", 10, DatedBy(7)),
    Analytic("C320", 9, kReducaoObs8),
    Document("C350", 11, DatedBy(5)),
    Analytic("C390", 9, kC390),
    Do("C400", 0, &F::OnClose),
    Document("C405", 7, DatedBy(2)),
    Analytic("C490", 8, kObs8),
    Document("C500", 27, kC500),
    Analytic("C590", 11, kC590),
    Document("C600", 22, kC600),
    Analytic("C690", 11, kC690),
    Document("C700", 8, kC700),
    Analytic("C790", 11, kC590),
    Document("C800", 17, kC800),
    Analytic("C850", 8, kObs8),
    Document("C860", 6, kC860),
    Analytic("C890", 8, kObs8),
    Do("C990", 0, &F::OnClose),
    // Block D: services (ICMS).
    Do("D001", 0, &F::OnClose),
    Document("D100", 23, kD100),
    Analytic("D190", 9, kD190),
    EfdRecordSpec{"D300", 19, &F::OnAnalytic, kD300, DatedBy(10)},
    Do("D350", 0, &F::OnClose),
    Document("D355", 7, DatedBy(2)),
    Analytic("D390", 11, kD390),
    Document("D400", 16, kD400),
    Analytic("D410", 15, kD410),
    Document("D500", 24, kD500),
    Analytic("D590", 11, kUfOutras),
    Document("D600", 18, kD600),
    Analytic("D690", 11, kUfOutras),
    Document("D695", 8, kD695),
    Analytic("D696", 11, kUfOutras),
    Document("D700", 31, kD700),
    Analytic("D730", 9, kReducaoObs8),
    Document("D750", 16, DatedBy(4)),
    Analytic("D760", 9, kReducaoObs8),
    Do("D990", 0, &F::OnClose),
    // Items and details of the analytic records above: their figures are already in them.
    Do("C170", 0, &F::OnDetail),
    Do("C180", 0, &F::OnDetail),
    Do("C181", 0, &F::OnDetail),
    Do("C185", 0, &F::OnDetail),
    Do("C186", 0, &F::OnDetail),
    Do("C321", 0, &F::OnDetail),
    Do("C330", 0, &F::OnDetail),
    Do("C370", 0, &F::OnDetail),
    Do("C380", 0, &F::OnDetail),
    Do("C430", 0, &F::OnDetail),
    Do("C470", 0, &F::OnDetail),
    Do("C480", 0, &F::OnDetail),
    Do("C610", 0, &F::OnDetail),
    Do("C810", 0, &F::OnDetail),
    Do("C815", 0, &F::OnDetail),
    Do("C870", 0, &F::OnDetail),
    Do("C880", 0, &F::OnDetail),
    Do("D610", 0, &F::OnDetail),
    // Block E: the assessment.
    Do("E001", 0, &F::OnClose),
    Do("E100", 3, &F::OnE100),
    Do("E110", 15, &F::OnE110),
    Do("E111", 4, &F::OnE111),
    Do("E116", 9, &F::OnE116),
    Do("E200", 4, &F::OnE200),
    Do("E210", 15, &F::OnE210),
    Do("E250", 9, &F::OnE250),
    Do("E300", 4, &F::OnE300),
    Do("E310", 14, &F::OnE310),
    Do("E316", 9, &F::OnE316),
    Do("E990", 0, &F::OnClose),
    // Block 9: the counts (checked by EfdCounts).
    Do("9001", 0, &F::OnNothing),
    Do("9900", 0, &F::OnNothing),
    Do("9990", 0, &F::OnNothing),
    Do("9999", 0, &F::OnNothing),
};

}  // namespace

// Matches the exact record name: "C190" gives the entry with 11 fields and OnAnalytic, while a
// name that is not in kRecords gives null, which the caller has to test for. The pointer stays
// valid for the whole run because kRecords has static storage.
const EfdRecordSpec* livro::EfdFileImport::FindRecord(std::string_view reg) {
  // Built on the first call and reused by later ones; the language runs this initialisation once
  // even with several threads. The keys are views of the string literals in kRecords, so they do
  // not dangle.
  static const std::unordered_map<std::string_view, const EfdRecordSpec*> byName = [] {
    std::unordered_map<std::string_view, const EfdRecordSpec*> map;
    // The loop variable has to be a reference: with a copy, the map would hold pointers to a local
    // that is gone after each turn.
    for (const EfdRecordSpec& spec : kRecords) map.emplace(spec.Reg, &spec);
    return map;
  }();
  const auto it = byName.find(reg);
  return it == byName.end() ? nullptr : it->second;
}
