// TkClientDataSet: structure, cursor semantics, fields and display labels.
#include "host/data/client_dataset.h"

#include <gtest/gtest.h>

#include "host/base/exception.h"
#include "support/expect_throw.h"

namespace {

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The third argument is the display label. A field added without one shows its name, which
    // FieldsAndLabels checks with Nome.
    ds.AddField("Codigo", TFieldType::ftInteger, "Código");
    ds.AddField("Nome", TFieldType::ftString);
    ds.AddField("Valor", TFieldType::ftFloat);
    ds.AddField("Data", TFieldType::ftDate);
    // The fields have to be declared before this call: it raises when there are none, and AddField
    // is refused afterwards.
    ds.CreateDataSet();
  }
  std::vector<int> Codes() {
    std::vector<int> codes;
    for (ds.First(); !ds.Eof(); ds.Next()) codes.push_back(ds.FieldByName("Codigo").AsInteger());
    return codes;
  }
  TkClientDataSet ds;
};

// First and Next do not raise without rows and leave the dataset at its end, so the usual loop
// from First to Eof runs zero times.
TEST_F(DataSetTest, EmptyDatasetIsAtEof) {
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 0);
  ds.First();
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  // Fields of an empty dataset read as null.
  EXPECT_TRUE(ds.FieldByName("Codigo").IsNull());
  EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 0);
  EXPECT_EQ(ds.FieldByName("Nome").AsString(), "");
}

// Eof is set by the attempt to move past the last row, not by arriving on it. The cursor stays on
// row 2, whose fields can still be read, and First clears the flag. The three spellings of Codigo
// show that field names ignore case.
TEST_F(DataSetTest, NextOnTheLastRowSetsEofAndStays) {
  ds.AppendRecord({1, "A"});
  ds.AppendRecord({2, "B"});
  ds.First();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("codigo").AsInteger(), 1);
  ds.Next();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("CODIGO").AsInteger(), 2);
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 2);
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("Nome").AsString(), "B");
  ds.First();
  EXPECT_FALSE(ds.Eof());
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_FALSE(ds.IsEmpty());
}

// Appending moves the cursor to the new row. A record may have fewer values than there are fields;
// the remaining fields are null.
TEST_F(DataSetTest, AppendedRowBecomesCurrent) {
  ds.AppendRecord({1});
  ds.AppendRecord({2});
  EXPECT_EQ(ds.FieldByName("Codigo").AsInteger(), 2);
  EXPECT_FALSE(ds.Eof());
  EXPECT_TRUE(ds.FieldByName("Nome").IsNull());
}

TEST_F(DataSetTest, FieldsAndLabels) {
  EXPECT_EQ(ds.FieldCount(), 4);
  EXPECT_EQ(ds.Fields(0).DisplayLabel(), "Código");
  EXPECT_EQ(ds.Fields(1).DisplayLabel(), "Nome");
  EXPECT_EQ(ds.Fields(3).Index(), 3);
  // FindField answers an unknown name with a null pointer, while FieldByName raises and names the
  // field.
  EXPECT_EQ(ds.FindField("nada"), nullptr);
  EXPECT_THROW_MSG(ds.FieldByName("Descr"), Exception, "Field 'Descr' not found");
  // Indexes start at 0, so with four fields 3 is the last valid one.
  EXPECT_THROW(ds.Fields(4), Exception);
  EXPECT_THROW(ds.AddField("Outro", TFieldType::ftString), Exception);
}

// Values are converted when the row is stored, not when it is read: "12" becomes an integer, 34
// becomes text, and "1,5" is read with a decimal comma. A date is accepted as year-month-day but
// is written back as day/month/year.
TEST_F(DataSetTest, ValuesTakeTheFieldType) {
  ds.AppendRecord({"12", 34, "1,5", "2020-02-20"});
  EXPECT_EQ(ds.Fields(0).Value().GetKind(), TVariant::Kind::Integer);
  EXPECT_EQ(ds.Fields(1).AsString(), "34");
  EXPECT_EQ(ds.Fields(2).AsFloat(), 1.5);
  EXPECT_EQ(ds.Fields(3).AsDateTime(), EncodeDate(2020, 2, 20));
  EXPECT_EQ(ds.Fields(3).AsString(), "20/02/2020");
  ds.AppendRecord({" ", "", "", ""});  // blanks in number and date fields read as null
  EXPECT_TRUE(ds.Fields(0).IsNull());
  // An empty text is a value in a string field, so it stays distinct from null.
  EXPECT_FALSE(ds.Fields(1).IsNull());
  EXPECT_TRUE(ds.Fields(2).IsNull());
  EXPECT_TRUE(ds.Fields(3).IsNull());
  // Text that is not a number, a day that does not exist and a fifth value for four fields are
  // refused with an exception.
  EXPECT_THROW(ds.AppendRecord({"x"}), Exception);
  EXPECT_THROW(ds.AppendRecord({1, "", "", "2020-02-30"}), Exception);
  EXPECT_THROW(ds.AppendRecord({1, "a", 1.0, TVariant::Date(1), 5}), Exception);
}

struct AsIntegerCase {
  TFieldType type;
  TVariant value;
  int expected;
};

class FieldAsIntegerTest : public ::testing::TestWithParam<AsIntegerCase> {};

TEST_P(FieldAsIntegerTest, ReadsAsInteger) {
  TkClientDataSet ds;
  ds.AddField("F", GetParam().type);
  ds.CreateDataSet();
  ds.AppendRecord({GetParam().value});
  EXPECT_EQ(ds.Fields(0).AsInteger(), GetParam().expected);
}

// A float is rounded, and halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where cutting
// off the fraction would give 2 and -2. Text is parsed, null reads as 0, and a date gives its day
// number.
INSTANTIATE_TEST_SUITE_P(Types, FieldAsIntegerTest,
                         ::testing::Values(AsIntegerCase{TFieldType::ftInteger, 7, 7},
                                           AsIntegerCase{TFieldType::ftFloat, 2.5, 3},
                                           AsIntegerCase{TFieldType::ftFloat, -2.5, -3},
                                           AsIntegerCase{TFieldType::ftFloat, 2.4, 2},
                                           AsIntegerCase{TFieldType::ftString, "42", 42},
                                           AsIntegerCase{TFieldType::ftString, TVariant(), 0},
                                           AsIntegerCase{TFieldType::ftDate, TVariant::Date(43831),
                                                         43831}));

// Text is not rounded the way a float is, and the point is not skipped as a thousands separator,
// so "1.102" gives neither 1 nor 1102.
TEST(FieldTest, TextThatIsNoIntegerRaises) {
  TkClientDataSet ds;
  ds.AddField("F", TFieldType::ftString);
  ds.CreateDataSet();
  ds.AppendRecord({"1.102"});
  EXPECT_THROW_MSG(ds.Fields(0).AsInteger(), Exception, "'1.102' is not a valid integer value");
}

// Rows are refused until CreateDataSet has run, and that call needs at least one field.
TEST(DataSetLifecycleTest, ClosedDatasetRefusesRows) {
  TkClientDataSet ds;
  EXPECT_THROW(ds.CreateDataSet(), Exception);
  ds.AddField("F", TFieldType::ftInteger);
  EXPECT_THROW(ds.AppendRecord({1}), Exception);
  ds.CreateDataSet();
  ds.AppendRecord({1});
  // Emptying removes the rows but keeps the dataset open, so LoadRows works without another
  // CreateDataSet.
  ds.EmptyDataSet();
  EXPECT_TRUE(ds.IsEmpty());
  ds.LoadRows({{3}, {4}});
  EXPECT_EQ(ds.RecordCount(), 2);
  // LoadRows leaves the cursor on the first row, unlike AppendRecord, which leaves it on the row
  // just added.
  EXPECT_EQ(ds.Fields(0).AsInteger(), 3);
}

// The cast hands back the same object and makes no copy. A plain dataset and a null pointer both
// raise EInvalidCast, so the reference it returns is valid.
TEST(DataSetMemTest, CdsmCastsOnlyMemDatasets) {
  TkClientDataSetMem mem;
  TkClientDataSet plain;
  EXPECT_EQ(&CDSM(&mem), &mem);
  EXPECT_THROW(CDSM(&plain), EInvalidCast);
  EXPECT_THROW(CDSM(nullptr), EInvalidCast);
}

}  // namespace
