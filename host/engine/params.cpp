// The parameter set: named texts with their editors, looked up without regard to case.
#include "host/engine/params.h"

#include <fmt/format.h>

#include <atomic>

#include "host/base/exception.h"
#include "host/engine/engine_error.h"

namespace {

/// Names of the parameter set are short strings.
constexpr std::size_t kMaxParamName = 128;

// Changes ASCII letters only, whatever the locale; the bytes of a UTF-8 "ã" pass unchanged, so it
// stays different from "Ã".
char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::uint64_t NextSerial() {
  // Atomic, so sets created on several threads get different numbers; the first is 1.
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

}  // namespace

TkFraControle::~TkFraControle() = default;
TkpqParamItem::~TkpqParamItem() = default;
TkpqPowerParam::TkpqPowerParam() : serial_(NextSerial()) {}
TkpqPowerParam::~TkpqPowerParam() = default;

// Names that NameEqual holds equal must hash alike, or a lookup would miss them: 'a' (0x61) and
// 'A' (0x41) both enter as 0x41.
std::size_t TkpqPowerParam::NameHash::operator()(std::string_view name) const {
  std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
  for (char c : name) {
    // Bit 5 dropped: a letter hashes as its capital (a few other pairs meet too; equality decides).
    hash ^= static_cast<unsigned char>(c) & 0xDFU;
    hash *= 1099511628211ULL;
  }
  return static_cast<std::size_t>(hash);
}

bool TkpqPowerParam::NameEqual::operator()(std::string_view a, std::string_view b) const {
  // Changing ASCII case keeps the length, so different sizes settle it; the loop below also relies
  // on equal sizes to index `b`.
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the name as it was added, most of the time
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::size_t TkpqPowerParam::IndexOf(std::string_view name) const {
  const auto found = index_.find(name);
  return found == index_.end() ? npos : found->second;
}

void TkpqParamItem::SetValue(const std::string& text) {
  value_ = text;
  // The editor holds its own copy: text set directly on the editor does not come back into the
  // value that GetValues reads.
  editor_.SetAsString(text);
}

TkpqParamItem& TkpqPowerParam::Add(const std::string& name, const std::string& value) {
  // An existing parameter keeps its value and its first spelling; the `value` passed is ignored.
  if (TkpqParamItem* found = FindParam(name)) return *found;
  if (name.empty()) throw EEngineError("Nome de parâmetro vazio.");
  if (name.size() > kMaxParamName) {
    throw EEngineError(
        fmt::format("Nome de parâmetro com mais de {} caracteres: {}", kMaxParamName, name));
  }
  items_.push_back(std::make_unique<TkpqParamItem>(name));
  // The key views the item's own name, not the argument, which may end after the call. Items are
  // held by pointer, so the name stays in place when the vector grows.
  index_.emplace(items_.back()->Name(), items_.size() - 1);
  items_.back()->SetValue(value);
  return *items_.back();
}

TkpqParamItem* TkpqPowerParam::FindParam(const std::string& name) {
  const std::size_t at = IndexOf(name);
  // The pointer outlives later additions, since growth moves only the owning pointers.
  return at == npos ? nullptr : items_[at].get();
}

TkpqParamItem& TkpqPowerParam::Param(const std::string& name) {
  TkpqParamItem* item = FindParam(name);
  if (item == nullptr) throw EEngineError(fmt::format("Parâmetro \"{}\" não encontrado.", name));
  return *item;
}

std::string TkpqPowerParam::GetValues(const std::string& name) const {
  const std::size_t at = IndexOf(name);
  // An absent name and an empty value look the same here; Param is the lookup that raises.
  return at == npos ? std::string() : items_[at]->Value();
}

void TkpqPowerParam::SetValues(const std::string& name, const std::string& text) {
  // Add leaves an existing value alone, so the text is set separately in both cases.
  Add(name).SetValue(text);
}

TkFraControle& TkpqPowerParam::EdFindFieldControl(const std::string& name) {
  return Param(name).Editor();
}

void TkpqPowerParam::EdEnabledField(const std::string& name, bool enabled) {
  // Affects the editor's flag only; SetValue still changes a disabled parameter.
  Param(name).Editor().SetEnabled(enabled);
}

std::vector<std::string> TkpqPowerParam::Names() const {
  std::vector<std::string> names;
  names.reserve(items_.size());
  // In order of addition, so a name's place here is the position IndexOf gives.
  for (const auto& item : items_) names.push_back(item->Name());
  return names;
}
