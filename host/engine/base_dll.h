// TkrwBaseDll: the base class of report modules, and the class reference a module registers.
#pragma once

#include <memory>
#include <string>

#include "host/engine/report.h"
#include "host/engine/sub_report.h"

class TkrwBaseDll : public TObject {
 public:
  explicit TkrwBaseDll(TkrwReport& report);
  ~TkrwBaseDll() override;

  TkrwReport& Relatorio() const { return report_; }
  bool IsDrawNormal() const { return report_.IsDrawNormal(); }
  std::string RepParam(const std::string& name) const;
  void RepParam(const std::string& name, const std::string& value);
  void RepEndOfPage(bool value) { report_.RepEndOfPage(value); }
  /// The establishment list of the run; raises Exception when the host set none.
  TkClientDataSet& EstablishmentList() const;

  // Virtual operations, in the platform's order.
  virtual void CriarListaSectionsParaZebrar() {}
  virtual void CriarListaSectionsTrocaCor() {}
  virtual void RepInterno(TkDMReport& sub) { report_.RepInterno(sub); }
  virtual void ImprimirInterno() = 0;
  virtual void DoParamChange(TObject* sender, TkpqParamItem& param);
  virtual void DoParamEnter(TObject* sender, TkpqParamItem& param);
  virtual void DoParamExit(TObject* sender, TkpqParamItem& param);
  virtual void DoZebradoBeforeSection(TObject* sender, int section);

 private:
  TkrwReport& report_;
};

/// A class reference to a report class: its class-level operations and virtual constructor.
class TkrwBaseDllClass {
 public:
  virtual ~TkrwBaseDllClass();
  virtual std::string ClassName() const = 0;
  virtual std::string Versao() const = 0;
  virtual std::unique_ptr<TkrwBaseDll> Create(TkrwReport& report) const = 0;
};

/// The class reference of report class T (T provides static Versao() and a constructor from
/// TkrwReport&).
template <class T>
class TkrwBaseDllClassOf final : public TkrwBaseDllClass {
 public:
  explicit TkrwBaseDllClassOf(std::string name) : name_(std::move(name)) {}
  std::string ClassName() const override { return name_; }
  std::string Versao() const override { return T::Versao(); }
  std::unique_ptr<TkrwBaseDll> Create(TkrwReport& report) const override {
    return std::make_unique<T>(report);
  }

 private:
  std::string name_;
};

/// The exported entry points of a report module, as the application resolves them with dlsym.
extern "C" {
using TImprimirProc = void (*)(std::int32_t report);
using TClassDllFunc = const TkrwBaseDllClass* (*)();
/// The module's "confirm and lock the books": 1 confirmed, 0 cancelled.
using TConfirmarLivrosFunc = int (*)(std::int32_t report);
}
