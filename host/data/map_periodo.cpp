// TMapPeriodo and its place in the dataset's map cache.
#include "host/data/map_periodo.h"

#include <typeindex>

// Gives a dataset one TMapPeriodo: the first GetMapPeriodo call binds the members listed by
// FieldMembers and caches the object under its type, where later calls find it.
TMapPeriodo::~TMapPeriodo() = default;

std::vector<std::pair<std::string, TField**>> TMapPeriodo::FieldMembers() {
  return {{"DataInicial", &DataInicial}, {"DataFinal", &DataFinal}};
}

TMapPeriodo& GetMapPeriodo(TkClientDataSet& dataset) {
  const std::type_index key(typeid(TMapPeriodo));
  if (TObject* existing = dataset.FindMap(key)) return static_cast<TMapPeriodo&>(*existing);
  auto map = std::make_unique<TMapPeriodo>();
  // Mapped before it is cached, so a missing field raises without leaving a half-bound map behind.
  FieldMapper().MapearFields(dataset, *map);
  return static_cast<TMapPeriodo&>(dataset.AddMap(key, std::move(map)));
}
