// Recorded query rows: answers in turn, from the start again, none for other keys; values exact.
#include "host/fiscal/recorded_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "host/base/date_time.h"

namespace {

using Rows = livro::RecordedRows::Rows;

// Rows told apart by their key's text.
Rows RowsOf(const std::string& key) {
  // The second value is the key's length, so the key "a" gives the single row "a", 1.
  return {{TVariant(key), TVariant(static_cast<std::int64_t>(key.size()))}};
}

// Asked and Answered run in parallel, one flag for each key asked.
struct Sequence {
  const char* Name;
  std::vector<std::string> Asked;  // keys asked for, after "a", "b", "c" were added
  std::vector<bool> Answered;      // which of them were answered
};

class RecordedRowsSequence : public ::testing::TestWithParam<Sequence> {};

// Each step's outcome depends on the steps before it, since one recorder answers the whole
// sequence. A key is answered when it is that of the next record or of the first one.
TEST_P(RecordedRowsSequence, AnswersTheNextRecordOrTheFirst) {
  livro::RecordedRows recorded;
  for (const char* key : {"a", "b", "c"}) recorded.Add(key, RowsOf(key));
  const Sequence& sequence = GetParam();
  // Answered is indexed by the positions of Asked below, so a case with lists of unequal length
  // must stop here.
  ASSERT_EQ(sequence.Asked.size(), sequence.Answered.size());
  for (std::size_t i = 0; i < sequence.Asked.size(); ++i) {
    SCOPED_TRACE(i);
    const auto rows = recorded.Find(sequence.Asked[i]);
    ASSERT_EQ(rows.has_value(), sequence.Answered[i]);
    if (rows) {
      EXPECT_EQ(*rows, RowsOf(sequence.Asked[i]));
    }
  }
}

// In NoSkippingAhead, "a" leaves "b" as the next record; "c" is neither that nor the first, so it
// gets nothing and the place stays, and "b" is then answered. In NoGoingBack the second "b" fails
// because "c" is next by then.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordedRowsSequence,
    ::testing::Values(
        Sequence{"InTurn", {"a", "b", "c"}, {true, true, true}},
        Sequence{"TwicePassesOver",
                 {"a", "b", "c", "a", "b", "c"},
                 {true, true, true, true, true, true}},
        Sequence{"OnlyFromTheStart", {"b", "c", "a", "b"}, {false, false, true, true}},
        Sequence{"AnUnknownKeyKeepsThePlace", {"a", "x", "b", "c"}, {true, false, true, true}},
        Sequence{"NoSkippingAhead", {"a", "c", "b"}, {true, false, true}},
        Sequence{"NoGoingBack", {"a", "b", "b"}, {true, true, false}},
        Sequence{
            "StartingOverAnywhere", {"a", "b", "a", "b", "c"}, {true, true, true, true, true}}),
    [](const ::testing::TestParamInfo<Sequence>& p) { return std::string(p.param.Name); });

TEST(RecordedRows, NothingRecordedAnswersNothing) {
  livro::RecordedRows recorded;
  EXPECT_FALSE(recorded.Find("a").has_value());
  EXPECT_FALSE(recorded.Find("").has_value());
}

// Reading "a" uses up the only record, so the "b" added afterwards becomes the next one. Asking
// for "a" then starts over from the first record, and "b" follows again.
TEST(RecordedRows, RecordsAddedAfterReadingBackAreAnsweredInTurn) {
  livro::RecordedRows recorded;
  recorded.Add("a", RowsOf("a"));
  ASSERT_TRUE(recorded.Find("a").has_value());
  recorded.Add("b", RowsOf("b"));
  EXPECT_EQ(recorded.Find("b"), RowsOf("b"));
  EXPECT_EQ(recorded.Find("a"), RowsOf("a"));
  EXPECT_EQ(recorded.Find("b"), RowsOf("b"));
}

TEST(RecordedRows, ValuesComeBackExactly) {
  // The explicit length keeps the text going past its embedded NUL, where construction from a
  // plain literal would stop.
  const Rows rows{{TVariant(), TVariant(std::numeric_limits<std::int64_t>::min()),
                   TVariant(std::numeric_limits<std::int64_t>::max()), TVariant(0.1 + 0.2),
                   TVariant(-0.0), TVariant(1e300), TVariant::Date(EncodeDate(2020, 2, 29)),
                   TVariant(std::string()), TVariant(std::string("Operação\0com NUL", 17))},
                  {},
                  {TVariant("ç")}};
  livro::RecordedRows recorded;
  recorded.Add("k", rows);
  // An answer without rows is still an answer, distinct from no answer at all.
  recorded.Add("empty", {});
  const auto back = recorded.Find("k");
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ((*back)[r].size(), rows[r].size());
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      SCOPED_TRACE(testing::Message() << r << "," << c);
      const TVariant& expected = rows[r][c];
      const TVariant& actual = (*back)[r][c];
      // The kind is compared first because values of different kinds can have the same text.
      EXPECT_EQ(actual.GetKind(), expected.GetKind());
      EXPECT_EQ(actual.AsString(), expected.AsString());
      if (expected.GetKind() == TVariant::Kind::Float ||
          expected.GetKind() == TVariant::Kind::Date) {
        // Negative zero equals zero under ==, so only the sign bit tells them apart.
        EXPECT_EQ(std::signbit(actual.AsFloat()), std::signbit(expected.AsFloat()));
        EXPECT_EQ(actual.AsFloat(), expected.AsFloat());
      }
    }
  }
  // This must come after "k" was found, as "empty" is the second record. An unanswered key would
  // give an empty optional, which doesn't equal an empty Rows.
  EXPECT_EQ(recorded.Find("empty"), Rows{});
}

}  // namespace
