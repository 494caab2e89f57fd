// The field mapper: binds the TField members of an object to the same-named fields of a dataset.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/data/client_dataset.h"

/// An object whose TField members can be bound by name.
class TkMappedObject : public TObject {
 public:
  ~TkMappedObject() override;
  /// (member name, member) pairs.
  virtual std::vector<std::pair<std::string, TField**>> FieldMembers() = 0;
};

class TkFieldMapper {
 public:
  /// Binds each member to the dataset field of the same name, letter case ignored; a member
  /// without a field raises Exception.
  void MapearFields(TkClientDataSet& dataset, TkMappedObject& object) const;
};

/// The host's field mapper object.
const TkFieldMapper& FieldMapper();
