#include <gtest/gtest.h>

#include "platform/json.hpp"

TEST(Skeleton, JsonValueKinds) {
  EXPECT_EQ(platform::json::Value(-1).kind(), platform::json::Value::Kind::Int);
  EXPECT_EQ(platform::json::Value(1).kind(), platform::json::Value::Kind::Uint);
}
