// The field mapper: binds the TField members of an object to the same-named fields of a dataset.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/data/client_dataset.h"

namespace livro {

/// An object whose TField members can be bound by name.
class MappedObject : public TObject {
 public:
  ~MappedObject() override;
  /// (member name, member) pairs.
  virtual std::vector<std::pair<std::string, TField**>> FieldMembers() = 0;
};

class FieldBinder {
 public:
  /// Binds each member to the dataset field of the same name, letter case ignored; a member
  /// without a field raises Exception.
  void MapearFields(TkClientDataSet& dataset, MappedObject& object) const;
};

}  // namespace livro

/// The host's field mapper object.
const livro::FieldBinder& FieldMapper();
