// The host's field mapper: TField members bound to same-named dataset fields.
#include "host/data/field_mapper.h"

#include "host/base/exception.h"
#include "host/data/data_error.h"

TkMappedObject::~TkMappedObject() = default;

void TkFieldMapper::MapearFields(TkClientDataSet& dataset, TkMappedObject& object) const {
  auto members = object.FieldMembers();
  // Resolve every member first so that a missing field leaves the object untouched.
  std::vector<TField*> found;
  found.reserve(members.size());
  for (const auto& [name, member] : members) {
    TField* field = dataset.FindField(name);
    if (field == nullptr) throw EDataError::FieldNotFound(name);
    found.push_back(field);
  }
  for (std::size_t i = 0; i < members.size(); ++i) *members[i].second = found[i];
}

const TkFieldMapper& FieldMapper() {
  static const TkFieldMapper mapper;
  return mapper;
}
