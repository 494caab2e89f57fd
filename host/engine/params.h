// The parameter set (TkpqPowerParam) of a report or provider, with the editors of the parameter
// form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/base/object.h"

/// The editor control of one parameter in the parameter form.
class TkFraControle : public TObject {
 public:
  ~TkFraControle() override;
  std::string GetAsString() const { return text_; }
  void SetAsString(std::string text) { text_ = std::move(text); }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }

 private:
  std::string text_;
  bool enabled_ = true;
};

/// One named parameter; its value is text, passed already formatted.
class TkpqParamItem : public TObject {
 public:
  explicit TkpqParamItem(std::string name) : name_(std::move(name)) {}
  ~TkpqParamItem() override;
  const std::string& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  /// Sets the value and the text of the editor.
  void SetValue(const std::string& text);
  TkFraControle& Editor() { return editor_; }
  const TkFraControle& Editor() const { return editor_; }

 private:
  std::string name_;
  std::string value_;
  TkFraControle editor_;
};

/// Names of a set are unique without regard to case; parameters are never removed, so the
/// position of a name (IndexOf) stays valid while the set lives.
class TkpqPowerParam : public TObject {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  TkpqPowerParam();
  ~TkpqPowerParam() override;
  /// Adds a parameter (or returns the existing one of that name, case ignored).
  TkpqParamItem& Add(const std::string& name, const std::string& value = {});
  /// The parameter of that name (case ignored); raises Exception when absent.
  TkpqParamItem& Param(const std::string& name);
  TkpqParamItem* FindParam(const std::string& name);
  /// Text of a parameter; empty when absent.
  std::string GetValues(const std::string& name) const;
  /// Sets a parameter's text, adding it when absent.
  void SetValues(const std::string& name, const std::string& text);
  /// The editor of a parameter (raises Exception when absent).
  TkFraControle& EdFindFieldControl(const std::string& name);
  void EdEnabledField(const std::string& name, bool enabled);
  std::vector<std::string> Names() const;

  /// Position of the parameter of that name (case ignored); npos when absent.
  std::size_t IndexOf(std::string_view name) const;
  std::size_t Count() const { return items_.size(); }
  const TkpqParamItem& At(std::size_t index) const { return *items_[index]; }
  /// Tells this set from every other one of the process, also from a later one at its address.
  std::uint64_t Serial() const { return serial_; }

 private:
  /// Hash and equality of names without regard to ASCII case.
  struct NameHash {
    std::size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  std::vector<std::unique_ptr<TkpqParamItem>> items_;
  /// Names (views of the items' own names) to positions in items_.
  std::unordered_map<std::string_view, std::size_t, NameHash, NameEqual> index_;
  std::uint64_t serial_;
};
