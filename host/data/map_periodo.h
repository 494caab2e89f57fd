// TMapPeriodo: typed access to the two date fields of an assessment-period dataset.
#pragma once

#include "host/data/field_mapper.h"

class TMapPeriodo : public livro::MappedObject {
 public:
  ~TMapPeriodo() override;
  TField* DataInicial = nullptr;
  TField* DataFinal = nullptr;
  std::vector<std::pair<std::string, TField**>> FieldMembers() override;
};

/// The dataset's TMapPeriodo from its map cache, created (and mapped) on first request.
TMapPeriodo& GetMapPeriodo(TkClientDataSet& dataset);
