// TkDataModule and the registry of module classes that CriarDMNovo creates by name.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/base/object.h"

/// A host module: a named container of components (datasets, parameter lists).
class TkDataModule : public TObject {
 public:
  ~TkDataModule() override;
  /// The component of that name (case ignored), or nullptr.
  virtual TObject* FindComponent(const std::string& name);

 protected:
  /// Adds a component owned by this module and returns it.
  TObject& AddComponent(const std::string& name, std::unique_ptr<TObject> component);

 private:
  std::map<std::string, std::unique_ptr<TObject>> components_;  // key: upper-case name
};

namespace livro {

using DMFactory = std::function<std::unique_ptr<TkDataModule>()>;

}  // namespace livro

/// Registers (or replaces) the factory of a module class name.
void RegisterDMClass(const std::string& className, livro::DMFactory factory);
/// Removes a registration; returns the factory that was registered (empty if none).
livro::DMFactory UnregisterDMClass(const std::string& className);

/// Creates a new module of a registered class; raises Exception for a name that is not registered.
/// `owner` is accepted for the platform's signature and must be nullptr.
std::unique_ptr<TkDataModule> CriarDMNovo(const std::string& className, TObject* owner);

namespace livro {

/// Replaces a class registration for its lifetime (tests register fixture modules with it).
class DMClassOverride {
 public:
  DMClassOverride(std::string className, DMFactory factory);
  ~DMClassOverride();
  DMClassOverride(const DMClassOverride&) = delete;
  DMClassOverride& operator=(const DMClassOverride&) = delete;

 private:
  std::string className_;
  DMFactory previous_;
};

}  // namespace livro
