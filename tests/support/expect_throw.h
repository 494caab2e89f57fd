// EXPECT_THROW_MSG: a statement raises an exception of a given type with exactly a given message.
#pragma once

#include <gtest/gtest.h>

#include <string>

/// Expects `statement` to raise `type` (or a type derived from it) whose what() is `message`;
/// a statement that raises nothing fails, one that raises another type fails as uncaught.
#define EXPECT_THROW_MSG(statement, type, message)                               \
  do {                                                                           \
    try {                                                                        \
      statement;                                                                 \
      ADD_FAILURE() << #statement " raised nothing";                             \
    } catch (const type& raised) {                                               \
      EXPECT_EQ(std::string(raised.what()), std::string(message)) << #statement; \
    }                                                                            \
  } while (false)
