// TkDataModule components and the registry of module classes behind CriarDMNovo.
#include "host/base/data_module.h"

#include "host/base/exception.h"
#include "host/base/strings.h"

namespace {

// Function-local so that registrations made by static initialisers of other files are safe.
std::map<std::string, livro::DMFactory>& Registry() {
  // Built on the first call, so a registration that runs before main, in whatever order the files
  // are initialised, finds a live map.
  static std::map<std::string, livro::DMFactory> registry;
  return registry;
}

}  // namespace

TkDataModule::~TkDataModule() = default;

TObject* TkDataModule::FindComponent(const std::string& name) {
  auto it = components_.find(UpperCase(name));
  return it == components_.end() ? nullptr : it->second.get();
}

TObject& TkDataModule::AddComponent(const std::string& name, std::unique_ptr<TObject> component) {
  if (!component) throw Exception("Component '" + name + "' is null");
  // Names that differ only in case share a key: after "Itens", adding "ITENS" throws, the first
  // component stays and the new one is destroyed.
  auto [it, inserted] = components_.emplace(UpperCase(name), std::move(component));
  if (!inserted) throw Exception("A component named " + name + " already exists");
  return *it->second;
}

void RegisterDMClass(const std::string& className, livro::DMFactory factory) {
  if (!factory) throw Exception("Class " + className + " registered without a factory");
  // Assignment, not emplace: registering a name again replaces its factory, where AddComponent
  // refuses a duplicate.
  Registry()[UpperCase(className)] = std::move(factory);
}

livro::DMFactory UnregisterDMClass(const std::string& className) {
  auto& registry = Registry();
  auto it = registry.find(UpperCase(className));
  if (it == registry.end()) return {};
  // Moved out before the erase, which destroys the map's entry and the function in it.
  livro::DMFactory factory = std::move(it->second);
  registry.erase(it);
  return factory;
}

std::unique_ptr<TkDataModule> CriarDMNovo(const std::string& className, TObject* owner) {
  if (owner != nullptr) throw Exception("CriarDMNovo: modules are created without an owner");
  auto& registry = Registry();
  auto it = registry.find(UpperCase(className));
  if (it == registry.end()) throw Exception("Class " + className + " not found");
  std::unique_ptr<TkDataModule> module = it->second();
  if (!module) throw Exception("Class " + className + " created no module");
  return module;
}

livro::DMClassOverride::DMClassOverride(std::string className, livro::DMFactory factory)
    : className_(std::move(className)) {
  // Checked before the registry is touched: a constructor that throws gets no destructor call to
  // put the old factory back.
  if (!factory) throw Exception("Class " + className_ + " registered without a factory");
  previous_ = UnregisterDMClass(className_);
  Registry()[UpperCase(className_)] = std::move(factory);
}

livro::DMClassOverride::~DMClassOverride() {
  // Overrides of one class must end in reverse order. With F0 registered, A installs F1 and B
  // installs F2; B's end restores F1, then A's restores F0. An empty previous_ means the name was
  // unregistered before, so it is removed again.
  if (previous_) {
    Registry()[UpperCase(className_)] = std::move(previous_);
  } else {
    UnregisterDMClass(className_);
  }
}
