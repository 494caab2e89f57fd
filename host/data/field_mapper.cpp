// The host's field mapper: TField members bound to same-named dataset fields.
#include "host/data/field_mapper.h"

#include "host/base/exception.h"
#include "host/data/data_error.h"

livro::MappedObject::~MappedObject() = default;

void livro::FieldBinder::MapearFields(TkClientDataSet& dataset, livro::MappedObject& object) const {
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

const livro::FieldBinder& FieldMapper() {
  static const livro::FieldBinder mapper;
  return mapper;
}
