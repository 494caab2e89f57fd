// The dataset's map cache, the field mapper and TMapPeriodo.
#include "host/data/map_periodo.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"

namespace {

std::unique_ptr<TkClientDataSet> PeriodDataSet() {
  auto ds = std::make_unique<TkClientDataSet>();
  ds->AddField("DATAINICIAL", TFieldType::ftDate);
  ds->AddField("DATAFINAL", TFieldType::ftDate);
  ds->CreateDataSet();
  ds->AppendRecord(
      {TVariant::Date(EncodeDate(2020, 1, 1)), TVariant::Date(EncodeDate(2020, 1, 31))});
  return ds;
}

TEST(MapPeriodoTest, OneMapPerDatasetBoundCaseIgnored) {
  auto a = PeriodDataSet();
  auto b = PeriodDataSet();
  EXPECT_FALSE(a->HasMapCache());
  TMapPeriodo& map = GetMapPeriodo(*a);
  EXPECT_TRUE(a->HasMapCache());
  EXPECT_EQ(&GetMapPeriodo(*a), &map);
  EXPECT_NE(&GetMapPeriodo(*b), &map);
  EXPECT_EQ(map.DataInicial, &a->FieldByName("DATAINICIAL"));
  EXPECT_EQ(map.DataFinal->AsString(), "31/01/2020");
  EXPECT_EQ(map.DataInicial->AsDateTime(), EncodeDate(2020, 1, 1));
}

TEST(MapPeriodoTest, MissingFieldRaises) {
  TkClientDataSet ds;
  ds.AddField("DATAINICIAL", TFieldType::ftDate);
  ds.CreateDataSet();
  EXPECT_THROW(GetMapPeriodo(ds), Exception);
}

TEST(MapCacheTest, MapsAreOwnedOncePerClass) {
  TkClientDataSet ds;
  EXPECT_EQ(ds.FindMap(typeid(TMapPeriodo)), nullptr);
  TObject& added = ds.AddMap(typeid(TMapPeriodo), std::make_unique<TMapPeriodo>());
  EXPECT_EQ(ds.FindMap(typeid(TMapPeriodo)), &added);
  EXPECT_THROW(ds.AddMap(typeid(TMapPeriodo), std::make_unique<TMapPeriodo>()), Exception);
  EXPECT_THROW(ds.AddMap(typeid(int), nullptr), Exception);
}

}  // namespace
