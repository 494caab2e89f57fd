// TStringList: an ordered list of strings with the platform's Text semantics.
#pragma once

#include <string>
#include <vector>

#include "host/base/object.h"

class TStringList : public TObject {
 public:
  TStringList() = default;
  ~TStringList() override;

  void Clear() { items_.clear(); }
  int Add(const std::string& s);
  void Insert(int index, const std::string& s);
  void Delete(int index);
  int Count() const { return static_cast<int>(items_.size()); }
  /// Index of the first string equal to `s`, or -1.
  int IndexOf(const std::string& s) const;
  const std::string& operator[](int index) const;
  std::string& operator[](int index);

  /// Every line followed by CR LF.
  std::string Text() const;
  /// Replaces the contents with the lines of `text`, split at CR LF, LF or CR.
  void SetText(const std::string& text);

  const std::vector<std::string>& Strings() const { return items_; }
  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<std::string> items_;
};
