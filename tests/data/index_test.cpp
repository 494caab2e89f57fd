// Dataset indexes: field names, named descending indexes, ranges, FindKey and FindNearest.
#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "host/data/client_dataset.h"

namespace {

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ds.AddField("UF", TFieldType::ftString);
    ds.AddField("CODIGO", TFieldType::ftInteger);
    ds.AddField("DATA", TFieldType::ftDate);
    ds.AddField("ID", TFieldType::ftInteger);
    ds.CreateDataSet();
    // id: insertion order
    ds.AppendRecord({"SC", 2, TVariant::Date(EncodeDate(2020, 3, 1)), 1});
    ds.AppendRecord({"RS", 1, TVariant::Date(EncodeDate(2020, 1, 1)), 2});
    ds.AppendRecord({"SC", 1, TVariant::Date(EncodeDate(2020, 2, 1)), 3});
    ds.AppendRecord({"RS", 2, TVariant::Date(EncodeDate(2020, 1, 1)), 4});
    ds.AppendRecord({"PR", 1, TVariant::Date(EncodeDate(2020, 5, 1)), 5});
    ds.AppendRecord({"RS", 1, TVariant::Date(EncodeDate(2020, 4, 1)), 6});
  }
  std::vector<int> Ids() {
    std::vector<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next()) ids.push_back(ds.FieldByName("ID").AsInteger());
    return ids;
  }
  int CurrentId() { return ds.FieldByName("ID").AsInteger(); }
  TkClientDataSet ds;
};

TEST_F(IndexTest, NoIndexKeepsInsertionOrder) {
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(IndexTest, FieldNamesSortStablyOnSeveralFields) {
  ds.SetIndexFieldNames("UF");
  EXPECT_EQ(Ids(), (std::vector<int>{5, 2, 4, 6, 1, 3}));
  ds.SetIndexFieldNames("uf;Codigo");
  EXPECT_EQ(Ids(), (std::vector<int>{5, 2, 6, 4, 3, 1}));
  ds.SetIndexFieldNames("DATA");
  EXPECT_EQ(Ids(), (std::vector<int>{2, 4, 3, 1, 6, 5}));
  EXPECT_EQ(ds.IndexFieldNames(), "DATA");
  ds.SetIndexFieldNames("");
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_THROW(ds.SetIndexFieldNames("UF;NADA"), Exception);
}

TEST_F(IndexTest, RowsLoadedInIndexOrderKeepTheirOrderAmongEqualKeys) {
  // Loaded already sorted on CODIGO, with ties: the index keeps them as stored; one row out of
  // place sorts them all again, ties still as stored.
  struct Case {
    std::vector<std::vector<TVariant>> rows;  // CODIGO, ID
    std::vector<int> ids;
  };
  const Case cases[] = {
      {{{1, 10}, {1, 11}, {2, 12}, {2, 13}, {3, 14}}, {10, 11, 12, 13, 14}},
      {{{2, 12}, {1, 10}, {2, 13}, {1, 11}, {3, 14}}, {10, 11, 12, 13, 14}},
      {{{3, 14}, {2, 13}, {2, 12}, {1, 11}, {1, 10}}, {11, 10, 13, 12, 14}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<TVariant>> rows;
    for (const auto& r : c.rows) rows.push_back({"RS", r[0], TVariant(), r[1]});
    ds.LoadRows(std::move(rows));
    ds.SetIndexFieldNames("CODIGO");
    EXPECT_EQ(Ids(), c.ids);
  }
}

TEST_F(IndexTest, ChangingTheIndexKeepsTheCurrentRow) {
  ds.First();
  ds.Next();  // id 2
  ds.SetIndexFieldNames("DATA");
  EXPECT_EQ(CurrentId(), 2);
}

TEST_F(IndexTest, NamedDescendingIndex) {
  ds.AddIndex("ixIndice", "DATA", ixDescending, "DATA", "", 0);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6}));  // declared, not active
  ds.SetIndexName("ixIndice");
  EXPECT_EQ(ds.IndexName(), "ixIndice");
  EXPECT_EQ(ds.IndexFieldNames(), "");
  EXPECT_EQ(Ids(), (std::vector<int>{5, 6, 1, 3, 2, 4}));  // equal dates keep insertion order
  // Declaring it again (after a refresh) succeeds and keeps it active.
  ds.AddIndex("ixIndice", "DATA", ixDescending, "DATA", "", 0);
  EXPECT_EQ(Ids(), (std::vector<int>{5, 6, 1, 3, 2, 4}));
  ds.SetFilter("DATA <= '2020-03-31'");
  ds.SetFiltered(true);
  ds.First();
  EXPECT_EQ(CurrentId(), 1);  // the newest row on or before the date
  EXPECT_THROW(ds.SetIndexName("ixOutro"), Exception);
}

TEST_F(IndexTest, DescendingFieldsAndCaseInsensitiveFields) {
  ds.AddIndex("ixUfCodigo", "UF;CODIGO", 0, "CODIGO");
  ds.SetIndexName("ixUfCodigo");
  EXPECT_EQ(Ids(), (std::vector<int>{5, 4, 2, 6, 1, 3}));
  TkClientDataSet names;
  names.AddField("N", TFieldType::ftString);
  names.CreateDataSet();
  for (const char* n : {"b", "A", "a", "B"}) names.AppendRecord({n});
  names.AddIndex("ixCI", "N", 0, "", "N");
  names.SetIndexName("ixCI");
  std::string order;
  for (names.First(); !names.Eof(); names.Next()) order += names.Fields(0).AsString();
  EXPECT_EQ(order, "AabB");
  names.SetIndexFieldNames("N");
  order.clear();
  for (names.First(); !names.Eof(); names.Next()) order += names.Fields(0).AsString();
  EXPECT_EQ(order, "ABab");
}

TEST_F(IndexTest, SetRangeOnTheLeadingField) {
  ds.SetIndexFieldNames("UF;CODIGO");
  ds.SetRange({"RS"}, {"RS"});
  EXPECT_EQ(Ids(), (std::vector<int>{2, 6, 4}));
  EXPECT_EQ(ds.RecordCount(), 3);
  ds.SetRange({"SC"}, {"SC"});
  EXPECT_EQ(Ids(), (std::vector<int>{3, 1}));
  ds.SetRange({"MG"}, {"MG"});
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  ds.SetRange({"PR"}, {"RS"});
  EXPECT_EQ(Ids(), (std::vector<int>{5, 2, 6, 4}));
  ds.SetRange({"RS", 2}, {"SC", 1});
  EXPECT_EQ(Ids(), (std::vector<int>{4, 3}));
  ds.CancelRange();
  EXPECT_EQ(ds.RecordCount(), 6);
  EXPECT_THROW(ds.SetRange({"RS", 1, TVariant(), 1, 1}, {"RS"}), Exception);
}

TEST_F(IndexTest, RangeAndFilterCombine) {
  ds.SetIndexFieldNames("UF");
  ds.SetRange({"RS"}, {"RS"});
  ds.SetFilter("CODIGO = 1");
  ds.SetFiltered(true);
  EXPECT_EQ(Ids(), (std::vector<int>{2, 6}));
}

TEST_F(IndexTest, RangeOnADescendingIndexGoesFromTheHigherKey) {
  ds.AddIndex("ixData", "DATA", ixDescending);
  ds.SetIndexName("ixData");
  ds.SetRange({TVariant::Date(EncodeDate(2020, 3, 1))}, {EncodeDate(2020, 1, 1)});
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 2, 4}));
  ds.SetIndexFieldNames("UF");  // a new index cancels the range
  EXPECT_EQ(ds.RecordCount(), 6);
}

TEST_F(IndexTest, KeySearchesSeeOnlyTheFilteredRows) {
  ds.SetIndexFieldNames("UF;CODIGO");
  ds.SetFilter("ID <> 2");
  ds.SetFiltered(true);
  EXPECT_TRUE(ds.FindKey({"RS", 1}));
  EXPECT_EQ(CurrentId(), 6);
  ds.SetRange({"SC"}, {"SC"});
  EXPECT_FALSE(ds.FindKey({"RS"}));
  ds.FindNearest({"A"});
  EXPECT_EQ(CurrentId(), 3);
  ds.Next();
  ds.CancelRange();  // the current row stays
  EXPECT_EQ(CurrentId(), 1);
}

TEST_F(IndexTest, RangeWithoutIndexRaises) {
  EXPECT_THROW(ds.SetRange({"RS"}, {"RS"}), Exception);
  EXPECT_THROW(ds.FindKey({"RS"}), Exception);
  EXPECT_THROW(ds.FindNearest({"RS"}), Exception);
}

TEST_F(IndexTest, FindKeyFindsTheExactKey) {
  ds.SetIndexFieldNames("UF;CODIGO");
  EXPECT_TRUE(ds.FindKey({"SC", 2}));
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_TRUE(ds.FindKey({"RS"}));  // partial key: first row of the group
  EXPECT_EQ(CurrentId(), 2);
  ds.Next();
  EXPECT_EQ(CurrentId(), 6);
  EXPECT_FALSE(ds.FindKey({"SC", 3}));
  EXPECT_EQ(CurrentId(), 6);  // cursor unchanged
  EXPECT_FALSE(ds.FindKey({"AA"}));
  EXPECT_TRUE(ds.FindKey({"SC", "1"}));  // key values take the field type
  EXPECT_EQ(CurrentId(), 3);
}

TEST_F(IndexTest, FindNearestLandsAtOrAfterTheKey) {
  ds.SetIndexFieldNames("UF;CODIGO");
  ds.FindNearest({"RS", 2});
  EXPECT_EQ(CurrentId(), 4);
  ds.FindNearest({"RS", 3});
  EXPECT_EQ(CurrentId(), 3);
  ds.FindNearest({"A"});
  EXPECT_EQ(CurrentId(), 5);
  ds.FindNearest({"ZZ"});  // past the end: the last row
  EXPECT_EQ(CurrentId(), 1);
  EXPECT_FALSE(ds.Eof());
}

TEST(FindNearestTest, FourKeyBookTable) {
  TkClientDataSet cds;
  cds.AddField("CodigoEmpresa", TFieldType::ftInteger);
  cds.AddField("CodigoEstab", TFieldType::ftInteger);
  cds.AddField("DataPeriodo", TFieldType::ftDate);
  cds.AddField("NumLivro", TFieldType::ftInteger);
  cds.AddField("QtdeFolhas", TFieldType::ftInteger);
  cds.CreateDataSet();
  cds.SetLogChanges(false);
  cds.SetIndexFieldNames("CodigoEmpresa;CodigoEstab;DataPeriodo;NumLivro");
  // Empty: nothing happens and the fields read as null.
  cds.FindNearest({1, 1, TVariant::Date(EncodeDate(2020, 1, 31)), 2});
  EXPECT_TRUE(cds.Eof());
  EXPECT_EQ(cds.FieldByName("NumLivro").AsInteger(), 0);
  cds.InsertRecord({1, 1, TVariant::Date(EncodeDate(2020, 6, 30)), 1, 50});
  cds.InsertRecord({1, 1, TVariant::Date(EncodeDate(2020, 3, 31)), 1, 20});
  cds.InsertRecord({1, 1, TVariant::Date(EncodeDate(2020, 12, 31)), 2, 40});
  cds.InsertRecord({1, 2, TVariant::Date(EncodeDate(2020, 2, 29)), 1, 10});
  cds.FindNearest({1, 1, TVariant::Date(EncodeDate(2020, 4, 30)), 1});
  EXPECT_EQ(cds.FieldByName("QtdeFolhas").AsInteger(), 50);
  cds.FindNearest({1, 1, TVariant::Date(EncodeDate(2020, 7, 31)), 2});
  EXPECT_EQ(cds.FieldByName("QtdeFolhas").AsInteger(), 40);
  cds.FindNearest({1, 1, EncodeDate(2020, 3, 31), 1});  // a plain date-time key
  EXPECT_EQ(cds.FieldByName("QtdeFolhas").AsInteger(), 20);
  cds.FindNearest({9, 9, TVariant::Date(EncodeDate(2020, 1, 1)), 1});
  EXPECT_EQ(cds.FieldByName("QtdeFolhas").AsInteger(), 10);  // past the end: the last row
}

TEST(IndexScaleTest, ThousandsOfRowsStayOrdered) {
  TkClientDataSet cds;
  cds.AddField("K", TFieldType::ftInteger);
  cds.AddField("SEQ", TFieldType::ftInteger);
  cds.CreateDataSet();
  cds.SetIndexFieldNames("K");
  const int n = 5000;
  for (int i = 0; i < n; ++i) {
    cds.InsertRecord({(i * 7919) % 101, i});
    if (i % 500 == 0) cds.FindNearest({50});
  }
  int count = 0;
  int lastK = -1;
  int lastSeq = -1;
  for (cds.First(); !cds.Eof(); cds.Next()) {
    const int k = cds.Fields(0).AsInteger();
    const int seq = cds.Fields(1).AsInteger();
    ASSERT_GE(k, lastK);
    if (k == lastK) {
      ASSERT_GT(seq, lastSeq);
    }
    lastK = k;
    lastSeq = seq;
    ++count;
  }
  EXPECT_EQ(count, n);
}

}  // namespace
