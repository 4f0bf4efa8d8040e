// Which frame a page call came from, and what a call message may hold.
#include <gtest/gtest.h>

#include "gtk/ipc.hpp"

namespace platform::gtk {
namespace {

TEST(ClassifyFrame, OnlyTheMainFrameOfTheApplicationOriginIsLocal) {
  struct Case {
    bool main_frame;
    const char* uri;
    bool local;
  };
  const Case cases[] = {
      {true, "app://localhost/index.html", true},
      {true, "app://localhost/", true},
      {true, "app://localhost", true},
      {true, "app://localhost?x=1", true},
      {true, "app://localhost#top", true},
      {true, "app://localhost/w/1/p/2?q=a#b", true},
      {true, "APP://localhost/index.html", true},
      // Sub-frames are never the application, whatever they load.
      {false, "app://localhost/index.html", false},
      {false, "app://localhost/", false},
      // Other hosts, ports, user parts and look-alikes.
      {true, "app://LOCALHOST/index.html", false},
      {true, "app://localhost:8080/index.html", false},
      {true, "app://localhost.evil.example/", false},
      {true, "app://localhostx/", false},
      {true, "app://user@localhost/", false},
      {true, "app://evil/localhost/", false},
      {true, "app:/localhost/index.html", false},
      {true, "app:localhost", false},
      {true, "app://", false},
      {true, "app", false},
      {true, "apps://localhost/", false},
      // Other schemes.
      {true, "http://localhost/index.html", false},
      {true, "https://example.com/app://localhost/", false},
      {true, "http://127.0.0.1:8765/remote.html", false},
      {true, "about:blank", false},
      {true, "about:srcdoc", false},
      {true, "data:text/html,<p>app://localhost/</p>", false},
      {true, "file:///usr/share/index.html", false},
      {true, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.main_frame ? "main " : "sub ") + c.uri);
    PageOrigin origin = classify_frame(c.main_frame, c.uri);
    if (c.local) {
      EXPECT_EQ(origin.kind, OriginKind::Local);
      EXPECT_EQ(origin.url, "");
    } else {
      EXPECT_EQ(origin.kind, OriginKind::Remote);
      EXPECT_EQ(origin.url, c.uri);
    }
  }
}

GVariant* call_message(const char* command, GVariant* args, bool main_frame, const char* uri) {
  return g_variant_ref_sink(
      g_variant_new("(svbs)", command, args, static_cast<gboolean>(main_frame), uri));
}

TEST(DecodePageCall, JsonArgumentsAndTheFrameOrigin) {
  g_autoptr(GVariant) msg = call_message("secure_get", g_variant_new_string(R"({"key":"k","n":[1,-2]})"),
                                         true, "app://localhost/index.html");
  auto call = decode_page_call(msg);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "secure_get");
  ASSERT_EQ(call->args.index(), 0u);
  const json::Value& args = std::get<json::Value>(call->args);
  ASSERT_NE(args.find("key"), nullptr);
  EXPECT_EQ(args.find("key")->as_string(), "k");
  EXPECT_EQ(call->origin.kind, OriginKind::Local);

  g_autoptr(GVariant) framed = call_message("secure_get", g_variant_new_string("{}"), false,
                                            "app://localhost/index.html");
  auto sub = decode_page_call(framed);
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->origin.kind, OriginKind::Remote);
  EXPECT_EQ(sub->origin.url, "app://localhost/index.html");
}

TEST(DecodePageCall, BytesArrivePlain) {
  const std::uint8_t raw[] = {0, 1, 255, 0, 7};
  g_autoptr(GVariant) msg = call_message(
      "upload", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, raw, sizeof raw, 1), true,
      "app://localhost/");
  auto call = decode_page_call(msg);
  ASSERT_TRUE(call) << call.error();
  ASSERT_EQ(call->args.index(), 1u);
  EXPECT_EQ(std::get<Invoke::Bytes>(call->args), Invoke::Bytes(std::begin(raw), std::end(raw)));

  g_autoptr(GVariant) empty = call_message(
      "upload", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1), true,
      "app://localhost/");
  auto none = decode_page_call(empty);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(std::get<Invoke::Bytes>(none->args).empty());
}

TEST(DecodePageCall, ArgumentsThatAreNotJsonAreRefusedOnOneLine) {
  for (const char* text : {"{not json", "", "{} {}", "[1,", "\"\\ud800\""}) {
    SCOPED_TRACE(text);
    g_autoptr(GVariant) msg =
        call_message("secure_set", g_variant_new_string(text), true, "app://localhost/");
    auto call = decode_page_call(msg);
    ASSERT_FALSE(call);
    EXPECT_TRUE(call.error().starts_with("invalid arguments for command secure_set: "))
        << call.error();
    EXPECT_EQ(call.error().find('\n'), std::string::npos);
  }
}

TEST(DecodePageCall, MalformedMessagesAreRefused) {
  g_autoptr(GVariant) wrong_args =
      call_message("x", g_variant_new_int32(5), true, "app://localhost/");
  g_autoptr(GVariant) wrong_tuple = g_variant_ref_sink(g_variant_new("(ss)", "x", "{}"));
  g_autoptr(GVariant) not_tuple = g_variant_ref_sink(g_variant_new_string("x"));
  g_autoptr(GVariant) no_variant =
      g_variant_ref_sink(g_variant_new("(ssbs)", "x", "{}", TRUE, "app://localhost/"));
  for (GVariant* msg : {wrong_args, wrong_tuple, not_tuple, no_variant, static_cast<GVariant*>(nullptr)}) {
    auto call = decode_page_call(msg);
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), "malformed page call");
  }
}

}  // namespace
}  // namespace platform::gtk
