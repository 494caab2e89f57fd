// The parameter set: named texts with their editors, looked up without regard to case.
#include "host/engine/params.h"

#include <fmt/format.h>

#include "host/base/exception.h"
#include "host/base/strings.h"

namespace {

/// Names of the parameter set are short strings.
constexpr std::size_t kMaxParamName = 128;

}  // namespace

TkFraControle::~TkFraControle() = default;
TkpqParamItem::~TkpqParamItem() = default;
TkpqPowerParam::~TkpqPowerParam() = default;

void TkpqParamItem::SetValue(const std::string& text) {
  value_ = text;
  editor_.SetAsString(text);
}

TkpqParamItem& TkpqPowerParam::Add(const std::string& name, const std::string& value) {
  if (TkpqParamItem* found = FindParam(name)) return *found;
  if (name.empty()) throw Exception("Nome de parâmetro vazio.");
  if (name.size() > kMaxParamName) {
    throw Exception(
        fmt::format("Nome de parâmetro com mais de {} caracteres: {}", kMaxParamName, name));
  }
  items_.push_back(std::make_unique<TkpqParamItem>(name));
  items_.back()->SetValue(value);
  return *items_.back();
}

TkpqParamItem* TkpqPowerParam::FindParam(const std::string& name) {
  for (auto& item : items_) {
    if (SameText(item->Name(), name)) return item.get();
  }
  return nullptr;
}

TkpqParamItem& TkpqPowerParam::Param(const std::string& name) {
  TkpqParamItem* item = FindParam(name);
  if (item == nullptr) throw Exception(fmt::format("Parâmetro \"{}\" não encontrado.", name));
  return *item;
}

std::string TkpqPowerParam::GetValues(const std::string& name) const {
  for (const auto& item : items_) {
    if (SameText(item->Name(), name)) return item->Value();
  }
  return {};
}

void TkpqPowerParam::SetValues(const std::string& name, const std::string& text) {
  Add(name).SetValue(text);
}

TkFraControle& TkpqPowerParam::EdFindFieldControl(const std::string& name) {
  return Param(name).Editor();
}

void TkpqPowerParam::EdEnabledField(const std::string& name, bool enabled) {
  Param(name).Editor().SetEnabled(enabled);
}

std::vector<std::string> TkpqPowerParam::Names() const {
  std::vector<std::string> names;
  names.reserve(items_.size());
  for (const auto& item : items_) names.push_back(item->Name());
  return names;
}
