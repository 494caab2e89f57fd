// Fixture data providers and terms sub-report, registered under the host's class names for a test.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/base/data_module.h"
#include "host/base/string_list.h"
#include "host/engine/sub_report.h"
#include "host/fiscal/provider.h"

namespace livro_test {

inline constexpr const char* kProvFisco = "TkFisDPListarLctoFisFisco";
inline constexpr const char* kProvObs = "TkGemDPListarControleLivroObs";
inline constexpr const char* kProvSubstTrib = "TkFisDPGerarSubTribut";
inline constexpr const char* kProvDifalFCP = "TkFisDPGerarDIFALFCP";
inline constexpr const char* kProvICMSRSSimples = "TkFisDPGerarICMSRSSimples";
inline constexpr const char* kTermsGraphic = "kFisRRTermoAbertEncerGrafico";
inline constexpr const char* kTermsText = "kFisRRTermoAbertEncer";

/// One run of a provider (or one print of the terms sub-report) with its parameter texts.
struct ProviderRun {
  std::string ClassName;
  std::map<std::string, std::string> Params;
  std::string Param(const std::string& name) const;
};

struct FixtureState;

/// A provider of one of the five classes. It declares exactly the parameters the real provider
/// has (setting any other raises, as the host's does) and the datasets the module reads, with
/// their fields; every run empties them and then calls the test's filler.
class FixtureProvider : public TkDMPowerParam {
 public:
  FixtureProvider(std::string className, std::shared_ptr<FixtureState> state);
  ~FixtureProvider() override;

  const std::string& ClassName() const { return className_; }
  void Executar() override;
  /// "ListaUF" gives the state list (substitution and DIFAL/FCP providers).
  TObject* GetPropertyValue(const std::string& name) override;

  /// The dataset component of that name (raises when the provider has none).
  TkClientDataSetMem& DataSet(const std::string& name);
  TStringList& ListaUF() { return listaUF_; }

 private:
  std::string className_;
  std::shared_ptr<FixtureState> state_;
  TStringList listaUF_;
};

using ProviderFiller = std::function<void(FixtureProvider&)>;

/// Registers fixture providers under the five class names for its lifetime and records what
/// the run did with them.
class FixtureProviders {
 public:
  FixtureProviders();
  ~FixtureProviders();
  FixtureProviders(const FixtureProviders&) = delete;
  FixtureProviders& operator=(const FixtureProviders&) = delete;

  /// Fills the datasets of a class's provider on each run (after they were emptied).
  void OnRun(const std::string& className, ProviderFiller filler);
  /// Makes the `runNumber`-th run (1-based, counted per class) raise Exception(message).
  void FailOnRun(const std::string& className, int runNumber, const std::string& message);

  /// Puts the host's own providers back (for runs through the real providers).
  void Uninstall() { overrides_.clear(); }
  /// Makes creating a provider of that class raise Exception(message).
  void FailOnCreate(const std::string& className, const std::string& message);

  /// Every run of every provider, in order.
  const std::vector<ProviderRun>& Runs() const;
  std::vector<ProviderRun> RunsOf(const std::string& className) const;
  /// Providers of that class created so far.
  int Created(const std::string& className) const;
  /// Providers alive now (all classes).
  int Alive() const;

 private:
  std::shared_ptr<FixtureState> state_;
  std::vector<std::unique_ptr<livro::DMClassOverride>> overrides_;
};

/// A terms sub-report that prints section 1 of a small layout showing its twelve parameters, or
/// whose creation fails; registered under both terms class names for its lifetime.
class FixtureTermsReport {
 public:
  /// `failMessage` not empty: creating the sub-report raises Exception(failMessage).
  explicit FixtureTermsReport(std::string failMessage = {});
  ~FixtureTermsReport();
  FixtureTermsReport(const FixtureTermsReport&) = delete;
  FixtureTermsReport& operator=(const FixtureTermsReport&) = delete;

  /// Every print of a term with the sub-report's parameters.
  const std::vector<ProviderRun>& Prints() const;
  /// Sub-reports alive now.
  int Alive() const;
  /// Class names requested, in order.
  const std::vector<std::string>& Requested() const;

 private:
  std::shared_ptr<FixtureState> state_;
  std::vector<std::unique_ptr<livro::DMClassOverride>> overrides_;
};

/// The twelve parameters of the terms sub-report, in the order the module sets them.
const std::vector<std::string>& TermsParamNames();

}  // namespace livro_test
