// Fixture providers and terms sub-report of module tests.
#include "fixture_providers.h"

#include <fmt/format.h>

#include <utility>

#include "host/base/exception.h"
#include "host/base/strings.h"
#include "host/engine/layout.h"

namespace livro_test {

namespace {

using FieldList = std::vector<std::pair<std::string, TFieldType>>;

// Field order here is the order in which the columns are created. An empty IndexFields means that
// no index is set and the rows keep the dataset's own order.
struct DataSetShape {
  std::string Name;
  FieldList Fields;
  std::string IndexFields;
};

// What a fixture must offer to pass for the real class: the parameters the report sets, the
// datasets it looks up by name, and whether it answers to "ListaUF".
struct ClassShape {
  std::vector<std::string> Params;
  std::vector<DataSetShape> DataSets;
  bool HasListaUF = false;
};

constexpr TFieldType kStr = TFieldType::ftString;
constexpr TFieldType kInt = TFieldType::ftInteger;
constexpr TFieldType kFlt = TFieldType::ftFloat;
constexpr TFieldType kDat = TFieldType::ftDate;

// The table is built on the first call and lives until the program ends, so the returned reference
// can be kept. Constructor, run and property lookup all read it, so a new dataset or parameter is
// added here alone.
const ClassShape& ShapeOf(const std::string& className) {
  static const std::map<std::string, ClassShape> shapes = {
      {kProvFisco,
       {{"pListarICMS", "pListarIPI", "pListarSubTribut", "pListarPISCOFINS", "pListarCompl",
         "pTotalEstado", "pTotalCFOP", "pListarDadosPessoa", "pEntrada", "pSaida", "pEntradaRet",
         "pSaidaRet", "pListarISS", "pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"},
        {{"cdsTotalCFOP",
          {{"ORIGEM", kStr},
           {"CodigoCFOP", kStr},
           {"ValorContabil", kFlt},
           {"BaseImposto", kFlt},
           {"ValorImposto", kFlt},
           {"IsentasImposto", kFlt},
           {"OutrasImposto", kFlt},
           {"ContaCtbLivro", kStr}},
          {}},
         {"cdsCFOP", {{"CODIGOCFOP", kStr}, {"DESCRCFOP", kStr}}, {}}},
        false}},
      {kProvObs,
       {{"pTipoLivro", "pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"},
        {{"kClientDataSet", {{"Texto", kStr}}, {}}},
        false}},
      {kProvSubstTrib,
       {{"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"},
        {{"cdsDados", {{"UF", kStr}, {"Descr", kStr}, {"Valor", kFlt}}, "UF"}},
        true}},
      {kProvDifalFCP,
       {{"pCodigoEmpresa", "pCodigoEstab", "pDataInicial", "pDataFinal"},
        {{"cdsDados",
          {{"UF", kStr}, {"TIPOREGISTRO", kInt}, {"DESCR", kStr}, {"Valor", kFlt}},
          "UF"}},
        true}},
      {kProvICMSRSSimples,
       {{"pDetalhar", "pCodigoEmpresa", "pCodigoEstab", "pCompetenciaIni", "pCompetenciaFim"},
        {{"cdsDados",
          {{"CLASSIF", kInt},
           {"Codigo", kInt},
           {"Seq", kStr},
           {"Descricao", kStr},
           {"Valor", kFlt}},
          {}},
         {"cdsICMS",
          {{"Ordem", kInt}, {"DataVencimento", kDat}, {"ValorProprio", kFlt}, {"ValorST", kFlt}},
          {}},
         {"cdsFator", {{"DiaVencimento", kFlt}, {"ValorProprio", kFlt}}, {}}},
        false}},
  };
  auto it = shapes.find(className);
  // Raising here stops a misspelt or unsupported class at creation, instead of giving a provider
  // without datasets.
  if (it == shapes.end()) throw Exception("no fixture provider for " + className);
  return it->second;
}

// Each label is bound to a parameter by name, and these names must match TermsParamNames, which
// the constructor of FixtureTerms registers. The section number must remain the one that Print
// asks for. Labels are 10 high and 12 apart, so none overlap; the last ends at 142 of 200.
const char* kTermsLayout = R"({
  "mode": "graphic",
  "sections": [
    {"number": 1, "height": 200, "labels": [
      {"name": "etiTermo", "param": "pTermo", "left": 0, "top": 0, "width": 200, "height": 10},
      {"name": "etiTipoLivro", "param": "pTipoLivro", "left": 0, "top": 12, "width": 200, "height": 10},
      {"name": "etiNumeroLivro", "param": "pNumeroLivro", "left": 0, "top": 24, "width": 200, "height": 10},
      {"name": "etiNumeroFolha", "param": "pNumeroFolha", "left": 0, "top": 36, "width": 200, "height": 10},
      {"name": "etiDataInicial", "param": "pDataInicial", "left": 0, "top": 48, "width": 200, "height": 10},
      {"name": "etiDataFinal", "param": "pDataFinal", "left": 0, "top": 60, "width": 200, "height": 10},
      {"name": "etiAssinCont", "param": "pAssinCont", "left": 0, "top": 72, "width": 200, "height": 10},
      {"name": "etiCodigoCont", "param": "pCodigoCont", "left": 0, "top": 84, "width": 200, "height": 10},
      {"name": "etiAssinSocio", "param": "pAssinSocio", "left": 0, "top": 96, "width": 200, "height": 10},
      {"name": "etiCodigoEmpresa", "param": "pCodigoEmpresa", "left": 0, "top": 108, "width": 200, "height": 10},
      {"name": "etiCodigoEstab", "param": "pCodigoEstab", "left": 0, "top": 120, "width": 200, "height": 10},
      {"name": "etiDataEncExercSocial", "param": "pDataEncExercSocial", "left": 0, "top": 132, "width": 200, "height": 10}
    ]}
  ]
})";

}  // namespace

const std::vector<std::string>& TermsParamNames() {
  static const std::vector<std::string> names = {
      "pTermo",       "pTipoLivro",     "pNumeroLivro", "pNumeroFolha",
      "pDataInicial", "pDataFinal",     "pAssinCont",   "pCodigoCont",
      "pAssinSocio",  "pCodigoEmpresa", "pCodigoEstab", "pDataEncExercSocial"};
  return names;
}

// A parameter that was not recorded and one recorded as empty both give an empty string.
std::string ProviderRun::Param(const std::string& name) const {
  auto it = Params.find(name);
  return it == Params.end() ? std::string() : it->second;
}

// Shared through shared_ptr by the test's handle, the creation callbacks and the live fixtures, so
// counters and records stay valid whichever of them is destroyed first.
struct FixtureState {
  std::vector<ProviderRun> runs;
  std::map<std::string, ProviderFiller> fillers;
  std::map<std::string, std::pair<int, std::string>> failures;  // class -> (run number, message)
  std::map<std::string, int> runCount;
  std::map<std::string, std::string> createFailures;  // class -> message
  std::map<std::string, int> created;
  int alive = 0;
  std::vector<std::string> requested;
};

namespace {

// Copies the values at the moment of the run, so that later changes to the parameters do not alter
// what was recorded.
std::map<std::string, std::string> Snapshot(const TkpqPowerParam& params) {
  std::map<std::string, std::string> out;
  for (const std::string& name : params.Names()) out[name] = params.GetValues(name);
  return out;
}

}  // namespace

// The fields must be declared before CreateDataSet, and the index comes after it because it refers
// to existing columns.
FixtureProvider::FixtureProvider(std::string className, std::shared_ptr<FixtureState> state)
    : className_(std::move(className)), state_(std::move(state)) {
  const ClassShape& shape = ShapeOf(className_);
  for (const std::string& p : shape.Params) Params().Add(p);
  for (const DataSetShape& ds : shape.DataSets) {
    TkClientDataSetMem& set = AddDataSet(ds.Name);
    for (const auto& [name, type] : ds.Fields) set.AddField(name, type);
    set.CreateDataSet();
    if (!ds.IndexFields.empty()) set.SetIndexFieldNames(ds.IndexFields);
  }
  // Counted last on purpose: if a step above throws, the destructor does not run, and Alive()
  // would otherwise stay one too high. The created count only grows.
  ++state_->created[className_];
  ++state_->alive;
}

FixtureProvider::~FixtureProvider() {
  --state_->alive;
}

// Order matters: count, record, fail if asked, empty, fill, rewind.
void FixtureProvider::Executar() {
  // Runs are numbered from 1 per class, across all its instances sharing this state, not per
  // object.
  const int number = ++state_->runCount[className_];
  // Recorded before the failure check, so a run that raises still shows up in Runs() with its
  // parameters.
  state_->runs.push_back({className_, Snapshot(Params())});
  auto failure = state_->failures.find(className_);
  // Fires on the one matching run: with run number 2, the first and third pass. The datasets still
  // hold the rows of the run before, as they are emptied later.
  if (failure != state_->failures.end() && failure->second.first == number) {
    throw Exception(failure->second.second);
  }
  // Without this, rows of the previous run would mix with the new ones, since a provider may be
  // run more than once.
  for (const DataSetShape& ds : ShapeOf(className_).DataSets) DataSet(ds.Name).EmptyDataSet();
  listaUF_.Clear();
  auto filler = state_->fillers.find(className_);
  // With no filler the datasets stay empty. The second test guards against an empty function,
  // whose call would throw std::bad_function_call.
  if (filler != state_->fillers.end() && filler->second) filler->second(*this);
  // A filler leaves the cursor at the row it touched last; the reader has to start at the first.
  for (const DataSetShape& ds : ShapeOf(className_).DataSets) DataSet(ds.Name).First();
}

// The list is a member, so the pointer is valid as long as the provider and must not be deleted by
// the caller. Classes without the list fall through to the base lookup.
TObject* FixtureProvider::GetPropertyValue(const std::string& name) {
  if (ShapeOf(className_).HasListaUF && SameText(name, "ListaUF")) return &listaUF_;
  return TkDMPowerParam::GetPropertyValue(name);
}

// Raises with class and dataset name instead of passing on a null pointer, so a typing error in a
// filler is easy to find.
TkClientDataSetMem& FixtureProvider::DataSet(const std::string& name) {
  TObject* component = FindComponent(name);
  if (component == nullptr) throw Exception(className_ + " has no dataset " + name);
  return CDSM(component);
}

FixtureProviders::FixtureProviders() : state_(std::make_shared<FixtureState>()) {
  for (const char* name :
       {kProvFisco, kProvObs, kProvSubstTrib, kProvDifalFCP, kProvICMSRSSimples}) {
    // Local copies for the callback: capturing the member directly would capture `this`, while a
    // copied pointer keeps the state alive by itself.
    std::shared_ptr<FixtureState> state = state_;
    std::string className = name;
    overrides_.push_back(std::make_unique<livro::DMClassOverride>(
        className, [state, className]() -> std::unique_ptr<TkDataModule> {
          // Looked up at each creation, so FailOnCreate works even though it is called after this
          // registration. It throws before the fixture exists, leaving Created() and Alive()
          // unchanged.
          auto failure = state->createFailures.find(className);
          if (failure != state->createFailures.end()) throw Exception(failure->second);
          return std::make_unique<FixtureProvider>(className, state);
        }));
  }
}

FixtureProviders::~FixtureProviders() = default;

// Replaces an earlier filler for the class. It is looked up at each run, so a test can change the
// data between two runs. The name is not checked; an unknown one is simply not used.
void FixtureProviders::OnRun(const std::string& className, ProviderFiller filler) {
  state_->fillers[className] = std::move(filler);
}

// One failure is kept per class, the latest. The number includes runs already made, so after two
// runs a value of 2 no longer fires and 3 hits the next.
void FixtureProviders::FailOnRun(const std::string& className, int runNumber,
                                 const std::string& message) {
  state_->failures[className] = {runNumber, message};
}

// Stays in force for each later creation of the class, unlike FailOnRun, which hits a single run.
void FixtureProviders::FailOnCreate(const std::string& className, const std::string& message) {
  state_->createFailures[className] = message;
}

// Refers to the live list: it grows with later runs, and references to its elements may then
// become invalid.
const std::vector<ProviderRun>& FixtureProviders::Runs() const {
  return state_->runs;
}

// Returns copies in run order, which later runs do not affect.
std::vector<ProviderRun> FixtureProviders::RunsOf(const std::string& className) const {
  std::vector<ProviderRun> out;
  for (const ProviderRun& r : state_->runs) {
    if (r.ClassName == className) out.push_back(r);
  }
  return out;
}

int FixtureProviders::Created(const std::string& className) const {
  auto it = state_->created.find(className);
  return it == state_->created.end() ? 0 : it->second;
}

// Counts fixtures not yet destroyed; zero after a print run shows that the report released them
// all.
int FixtureProviders::Alive() const {
  return state_->alive;
}

namespace {

class FixtureTerms : public TkDMReport {
 public:
  // Parses the layout anew for each instance, then registers the parameters so that they exist
  // before the report sets them.
  FixtureTerms(std::string className, std::shared_ptr<FixtureState> state)
      : TkDMReport(livro::pqLayout::LoadJson(kTermsLayout)),
        className_(std::move(className)),
        state_(std::move(state)) {
    for (const std::string& p : TermsParamNames()) GetParams().Add(p);
    ++state_->alive;
  }
  ~FixtureTerms() override { --state_->alive; }

  // The parameters are recorded before printing, so a print that raises is still listed.
  void Print(livro::SubReportPrinter& printer) override {
    state_->runs.push_back({className_, Snapshot(GetParams())});
    printer.PrintSection(1);
  }

 private:
  std::string className_;
  std::shared_ptr<FixtureState> state_;
};

}  // namespace

// Serves the graphic and the text class with the same fixture and one state; an empty failMessage
// means creation succeeds.
FixtureTermsReport::FixtureTermsReport(std::string failMessage)
    : state_(std::make_shared<FixtureState>()) {
  for (const char* name : {kTermsGraphic, kTermsText}) {
    std::shared_ptr<FixtureState> state = state_;
    std::string className = name;
    overrides_.push_back(std::make_unique<livro::DMClassOverride>(
        className, [state, className, failMessage]() -> std::unique_ptr<TkDataModule> {
          // Noted before the possible failure, so a test can see which class was asked for even
          // when its creation raises.
          state->requested.push_back(className);
          if (!failMessage.empty()) throw Exception(failMessage);
          return std::make_unique<FixtureTerms>(className, state);
        }));
  }
}

FixtureTermsReport::~FixtureTermsReport() = default;

// Holds the prints of both classes in order; ClassName tells them apart.
const std::vector<ProviderRun>& FixtureTermsReport::Prints() const {
  return state_->runs;
}

int FixtureTermsReport::Alive() const {
  return state_->alive;
}

const std::vector<std::string>& FixtureTermsReport::Requested() const {
  return state_->requested;
}

}  // namespace livro_test
