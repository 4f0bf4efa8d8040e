// Which document a page call came from, and what a call message may hold.
#include <gtest/gtest.h>

#include "gtk/ipc.hpp"

namespace platform::gtk {
namespace {

// The document id that both `kAppPage` and the default call carry, so that they agree unless a
// case changes one of them.
constexpr std::uint64_t kDocument = 0x1234'00000007;
// An application page is committed, and `kDocument` has been announced for it.
const CommittedPage kAppPage{true, kDocument};

// A call with empty-object arguments; only the frame flag, URI and document vary between cases.
PageCall frame_call(bool main_frame, std::string uri, std::uint64_t document = kDocument) {
  return PageCall{"hide_quick_capture", json::Value(json::Object{}), main_frame, std::move(uri),
                  document};
}

// The scheme matches without regard to case (APP), but the host must be exactly "localhost", with
// no port or user part. Path, query and fragment are ignored. A local result drops the URL but
// keeps the document; a remote one keeps the URI as given.
TEST(ClassifyCall, OnlyTheMainFrameOfTheApplicationOriginIsLocal) {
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
    PageOrigin origin = classify_call(frame_call(c.main_frame, c.uri), kAppPage);
    if (c.local) {
      EXPECT_EQ(origin.kind, OriginKind::Local);
      EXPECT_EQ(origin.url, "");
      EXPECT_EQ(origin.document, kDocument);
    } else {
      EXPECT_EQ(origin.kind, OriginKind::Remote);
      EXPECT_EQ(origin.url, c.uri);
    }
  }
}

// What the web process says of a call counts only as far as the UI process's
// own view of the page agrees: a remote page committed, no document announced
// since the commit, or another document than the one announced, is remote.
TEST(ClassifyCall, TheViewsCommittedPageMustAgree) {
  struct Case {
    const char* what;
    CommittedPage page;
    std::uint64_t document;
    bool local;
  };
  const Case cases[] = {
      {"the announced document of an app page", kAppPage, kDocument, true},
      {"a remote page committed", {false, kDocument}, kDocument, false},
      {"no document announced since the commit", {true, std::nullopt}, kDocument, false},
      {"an earlier document", kAppPage, kDocument - 1, false},
      {"another process's document", kAppPage, kDocument ^ (std::uint64_t{1} << 40), false},
      {"no document at all", kAppPage, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageOrigin origin =
        classify_call(frame_call(true, "app://localhost/index.html", c.document), c.page);
    EXPECT_EQ(origin.kind, c.local ? OriginKind::Local : OriginKind::Remote);
  }
}

// Builds the (command JSON, arguments, main-frame flag, frame URI, document) tuple the web process
// sends. ref_sink turns the floating variant into an owned one that g_autoptr can release.
GVariant* call_message(const char* command_json, GVariant* args, bool main_frame, const char* uri,
                       std::uint64_t document = kDocument) {
  return g_variant_ref_sink(g_variant_new("(svbst)", command_json, args,
                                          static_cast<gboolean>(main_frame), uri, document));
}

TEST(DecodePageCall, JsonArgumentsAndWhoCalled) {
  g_autoptr(GVariant) msg = call_message(R"("secure_get")",
                                         g_variant_new_string(R"({"key":"k","n":[1,-2]})"), true,
                                         "app://localhost/index.html");
  auto call = decode_page_call(msg);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(call->command, "secure_get");
  // Index 0 of `args` is a json::Value; index 1 is the bytes form.
  ASSERT_EQ(call->args.index(), 0u);
  const json::Value& args = std::get<json::Value>(call->args);
  ASSERT_NE(args.find("key"), nullptr);
  EXPECT_EQ(args.find("key")->as_string(), "k");
  EXPECT_TRUE(call->main_frame);
  EXPECT_EQ(call->frame_uri, "app://localhost/index.html");
  EXPECT_EQ(call->document, kDocument);
}

// The name arrives as the page's JSON.stringify wrote it and is kept exactly,
// so that it matches a command whole or not at all.
TEST(DecodePageCall, CommandNamesAreKeptExactly) {
  const std::pair<const char*, std::string> cases[] = {
      {R"("hide_quick_capture")", "hide_quick_capture"},
      {R"("hide_quick_capture\u0000x")", std::string("hide_quick_capture\0x", 20)},
      {R"("hide_quick_capture\ud800")", "hide_quick_capture\xED\xA0\x80"},
      {R"("\udc00hide_quick_capture")", "\xED\xB0\x80hide_quick_capture"},
      {R"("plugin:window|show\u0000")", std::string("plugin:window|show\0", 19)},
  };
  for (const auto& [sent, name] : cases) {
    SCOPED_TRACE(sent);
    g_autoptr(GVariant) msg =
        call_message(sent, g_variant_new_string("{}"), true, "app://localhost/");
    auto call = decode_page_call(msg);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(call->command, name);
  }
}

// Unlike command names, argument text turns a lone surrogate into U+FFFD (EF BF BD).
TEST(DecodePageCall, LoneSurrogatesInArgumentsReadAsReplacementCharacters) {
  g_autoptr(GVariant) msg = call_message(
      R"("plugin:event|emit")", g_variant_new_string(R"({"event":"e","payload":"a\ud800b"})"),
      true, "app://localhost/");
  auto call = decode_page_call(msg);
  ASSERT_TRUE(call) << call.error();
  EXPECT_EQ(std::get<json::Value>(call->args).find("payload")->as_string(), "a\xEF\xBF\xBD" "b");
}

// A byte array, zeros and 255 included, arrives unchanged. An empty array decodes to empty bytes,
// not to an error.
TEST(DecodePageCall, BytesArrivePlain) {
  const std::uint8_t raw[] = {0, 1, 255, 0, 7};
  g_autoptr(GVariant) msg = call_message(
      R"("upload")", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, raw, sizeof raw, 1), true,
      "app://localhost/");
  auto call = decode_page_call(msg);
  ASSERT_TRUE(call) << call.error();
  ASSERT_EQ(call->args.index(), 1u);
  EXPECT_EQ(std::get<Invoke::Bytes>(call->args), Invoke::Bytes(std::begin(raw), std::end(raw)));

  g_autoptr(GVariant) empty = call_message(
      R"("upload")", g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1), true,
      "app://localhost/");
  auto none = decode_page_call(empty);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(std::get<Invoke::Bytes>(none->args).empty());
}

// Empty text, trailing data after a value, truncated text and a bad escape are all refused. The
// message carries the command name and stays on one line.
TEST(DecodePageCall, ArgumentsThatAreNotJsonAreRefusedOnOneLine) {
  for (const char* text : {"{not json", "", "{} {}", "[1,", "\"\\ud80\""}) {
    SCOPED_TRACE(text);
    g_autoptr(GVariant) msg =
        call_message(R"("secure_set")", g_variant_new_string(text), true, "app://localhost/");
    auto call = decode_page_call(msg);
    ASSERT_FALSE(call);
    EXPECT_TRUE(call.error().starts_with("invalid arguments for command secure_set: "))
        << call.error();
    EXPECT_EQ(call.error().find('\n'), std::string::npos);
  }
}

// Arguments of a wrong type, a name that is not JSON or is a JSON non-string, a missing document,
// a wrong tuple, a non-tuple and null all give the same fixed text.
TEST(DecodePageCall, MalformedMessagesAreRefused) {
  g_autoptr(GVariant) wrong_args =
      call_message(R"("x")", g_variant_new_int32(5), true, "app://localhost/");
  g_autoptr(GVariant) raw_name =
      call_message("x", g_variant_new_string("{}"), true, "app://localhost/");
  g_autoptr(GVariant) name_not_string =
      call_message("[\"x\"]", g_variant_new_string("{}"), true, "app://localhost/");
  g_autoptr(GVariant) no_document = g_variant_ref_sink(g_variant_new(
      "(svbs)", R"("x")", g_variant_new_string("{}"), TRUE, "app://localhost/"));
  g_autoptr(GVariant) wrong_tuple = g_variant_ref_sink(g_variant_new("(ss)", "x", "{}"));
  g_autoptr(GVariant) not_tuple = g_variant_ref_sink(g_variant_new_string("x"));
  for (GVariant* msg : {wrong_args, raw_name, name_not_string, no_document, wrong_tuple, not_tuple,
                        static_cast<GVariant*>(nullptr)}) {
    auto call = decode_page_call(msg);
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), "malformed page call");
  }
}

// The payload text is embedded as a JSON value, and an empty payload becomes null. Handler and
// document stay out of the object. A payload holding U+2028 and "</script>" must still give
// parseable JSON.
TEST(EventMessage, IsTheObjectTheHandlerReceives) {
  EXPECT_EQ(ipc_event_message({"menu-command", 7, 1, R"("nav.today")", kDocument}),
            R"({"event":"menu-command","id":7,"payload":"nav.today"})");
  EXPECT_EQ(ipc_event_message({"check-updates", 8, 2, "", kDocument}),
            R"({"event":"check-updates","id":8,"payload":null})");
  auto parsed = json::parse(ipc_event_message({"x", 1, 1, R"({"s":"\u2028</script>"})", 1}));
  ASSERT_TRUE(parsed) << parsed.error();
}

}  // namespace
}  // namespace platform::gtk
