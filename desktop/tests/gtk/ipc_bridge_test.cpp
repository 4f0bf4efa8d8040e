// The page's side of calls and events, run in a bare script engine with a
// recording stand-in for the web-process extension's post function.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <optional>
#include <string>
#include <vector>

#include "gtk/ipc.hpp"

namespace platform::gtk {
namespace {

// One call the bridge passed to the post function, as `record` saw it. A string payload lands in
// `json`, a typed array or ArrayBuffer lands in `bytes`, and any other kind sets `json` to
// "<neither>".
struct Post {
  std::string command;
  std::optional<std::string> json;  // none: bytes
  std::vector<std::uint8_t> bytes;
  // Strong references taken in `record`, so `answer` can settle the call after the posting script
  // has returned. TearDown releases them.
  JSCValue* resolve = nullptr;
  JSCValue* reject = nullptr;
};

// Each test runs in its own script context with the bridge script already evaluated. `posts_`
// collects every call the bridge posts, in order, so tests address calls by index.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override { load("main"); }

  // Also called at the start of `load`. g_clear_object leaves nulls behind, so running it twice is
  // harmless. The recorded functions are released before the context that owns them.
  void TearDown() override {
    for (auto& p : posts_) {
      g_clear_object(&p.resolve);
      g_clear_object(&p.reject);
    }
    g_clear_object(&context_);
  }

  // With `with_post` false, the bridge script runs with no post function defined.
  void load(std::string_view label, bool with_post = true) {
    // Discards the context from SetUp, or from an earlier `load`, together with its posts, so one
    // test can reload under several labels.
    TearDown();
    posts_.clear();
    context_ = jsc_context_new();
    // A bare engine has no `window`, so it is made an alias of the global object for the bridge
    // script to use.
    run("var window = globalThis;");
    if (with_post) {
      // Four arguments of any type and no return value. `&posts_` reaches `record` as its user
      // data. There is no destroy notify, because the vector outlives the context.
      JSCValue* fn = jsc_value_new_function(
          context_, "__platform_ipc_post", G_CALLBACK(record), &posts_, nullptr, G_TYPE_NONE, 4,
          JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
      jsc_context_set_value(context_, "__platform_ipc_post", fn);
      // The context now holds its own reference, so the local one is dropped.
      g_object_unref(fn);
    }
    // Runs after the post function is installed; the first test checks that the script has taken
    // it off the global object.
    run(ipc_bridge_script(label));
  }

  // The command is written out as JSON and read back with parse_exact_string, so a name holding
  // NUL or a lone surrogate comes through as bytes instead of being cut or replaced.
  static void record(JSCValue* command, JSCValue* payload, JSCValue* resolve, JSCValue* reject,
                     gpointer data) {
    Post p;
    // As the extension sends it and the application reads it.
    g_autofree char* name = jsc_value_to_json(command, 0);
    auto exact = json::parse_exact_string(name ? name : "");
    p.command = exact ? *exact : "<not a string>";
    if (jsc_value_is_string(payload)) {
      g_autofree char* text = jsc_value_to_string(payload);
      p.json = text;
    } else if (jsc_value_is_typed_array(payload)) {
      gsize n = 0;
      auto* bytes = static_cast<const std::uint8_t*>(jsc_value_typed_array_get_data(payload, &n));
      // The length comes from the array's byte size, so a view records only its own bytes:
      // subarray(1, 4) of [9,1,2,3,9] records {1,2,3}.
      p.bytes.assign(bytes, bytes + jsc_value_typed_array_get_size(payload));
    } else if (jsc_value_is_array_buffer(payload)) {
      gsize n = 0;
      auto* bytes = static_cast<const std::uint8_t*>(jsc_value_array_buffer_get_data(payload, &n));
      p.bytes.assign(bytes, bytes + n);
    } else {
      p.json = "<neither>";
    }
    // The callback only borrows its arguments, so it takes references to keep the settle functions
    // past this call.
    p.resolve = JSC_VALUE(g_object_ref(resolve));
    p.reject = JSC_VALUE(g_object_ref(reject));
    static_cast<std::vector<Post>*>(data)->push_back(std::move(p));
  }

  // Runs script and returns its value as text; a thrown exception fails the test.
  std::string run(const std::string& code) {
    g_autoptr(JSCValue) v = jsc_context_evaluate(context_, code.c_str(), -1);
    if (JSCException* e = jsc_context_get_exception(context_)) {
      ADD_FAILURE() << "script threw: " << jsc_exception_get_message(e) << "\nin: " << code;
      // Cleared so that later `run` calls do not report the same exception again.
      jsc_context_clear_exception(context_);
      return "";
    }
    g_autofree char* text = jsc_value_to_string(v);
    return text ? text : "";
  }
  // Lets tests compare structured results as exact JSON text, including key order.
  std::string json(const std::string& expr) { return run("JSON.stringify(" + expr + ")"); }

  // Settles post number `i` as the extension does: with the answer's JSON
  // text read into a value.
  void answer(std::size_t i, bool ok, const char* json_text) {
    // An ASSERT in a void helper returns only from the helper, and the test goes on.
    ASSERT_LT(i, posts_.size());
    g_autoptr(JSCValue) value = jsc_value_new_from_json(context_, json_text);
    ASSERT_NE(value, nullptr) << json_text;
    // Passes the parsed value as the only argument. The returned value is unused and released by
    // g_autoptr.
    g_autoptr(JSCValue) r = jsc_value_function_call(ok ? posts_[i].resolve : posts_[i].reject,
                                                    JSC_TYPE_VALUE, value, G_TYPE_NONE);
  }

  // Hands an event to the bridge as the extension does.
  void deliver(std::uint32_t handler, std::uint32_t listener, const char* event,
               const char* payload) {
    // The message is built by the same `ipc_event_message` the shell uses, with document 0.
    // `handler` selects the registration, and the listener id goes inside the event.
    run("window.__PLATFORM_IPC__.__deliver(" + std::to_string(handler) + ", " +
        ipc_event_message({event, listener, handler, payload, 0}) + ")");
  }

  // Settles `promise` into window.out as ["ok", value] or ["err", reason].
  void capture(const std::string& promise) {
    // `window.out` is reset first, so a result left over from an earlier capture is never read as
    // this one.
    run("window.out = null; (" + promise +
        ").then(v => { window.out = ['ok', v]; }, e => { window.out = ['err', e]; });");
  }

  JSCContext* context_ = nullptr;
  std::vector<Post> posts_;
};

// The post function is removed from the page. Exactly these five keys appear, in this order. The
// object can be neither replaced nor deleted, and neither can its members.
TEST_F(Bridge, TakesThePostFunctionAndDefinesOneFrozenObject) {
  EXPECT_EQ(run("typeof window.__platform_ipc_post"), "undefined");
  EXPECT_EQ(run("'__platform_ipc_post' in window"), "false");
  EXPECT_EQ(json("Object.keys(window.__PLATFORM_IPC__)"),
            R"(["invoke","listen","emit","emitTo","windowLabel"])");
  EXPECT_EQ(run("Object.isFrozen(window.__PLATFORM_IPC__)"), "true");
  // In a non-strict script, a failed write is silently ignored instead of throwing, so `run`
  // reports no exception.
  EXPECT_EQ(run("window.__PLATFORM_IPC__ = 1; typeof window.__PLATFORM_IPC__"), "object");
  EXPECT_EQ(run("delete window.__PLATFORM_IPC__"), "false");
  EXPECT_EQ(run("window.__PLATFORM_IPC__.invoke = null; typeof window.__PLATFORM_IPC__.invoke"),
            "function");
}

TEST_F(Bridge, WithoutTheExtensionNothingIsDefined) {
  load("main", /*with_post=*/false);
  EXPECT_EQ(run("typeof window.__PLATFORM_IPC__"), "undefined");
}

// Quotes, backslashes, line breaks, U+2028 and a closing script tag must all be embedded into the
// script without changing the label.
TEST_F(Bridge, WindowLabelSurvivesAnyText) {
  for (std::string label : {"main", "quick", "a\"b", "back\\slash", "line\nbreak",
                            "sep\u2028x", "</script>", "é漢字"}) {
    SCOPED_TRACE(label);
    load(label);
    g_autoptr(JSCValue) v = jsc_context_evaluate(context_, "window.__PLATFORM_IPC__.windowLabel", -1);
    g_autofree char* text = jsc_value_to_string(v);
    EXPECT_EQ(std::string(text), label);
  }
}

// An invoke without arguments sends "{}". Each byte view sends only its own window of bytes: the
// DataView at offset 1, length 1 over [7,8,9] sends {8}.
TEST_F(Bridge, InvokeSendsJsonOrBytes) {
  run("const ipc = window.__PLATFORM_IPC__;"
      "ipc.invoke('secure_get', {key: 'k', n: [1, null]});"
      "ipc.invoke('updater_enabled');"
      "ipc.invoke('up', new Uint8Array([9, 1, 2, 3, 9]).subarray(1, 4));"
      "ipc.invoke('up', new Uint8Array([4, 5]).buffer);"
      "ipc.invoke('up', new DataView(new Uint8Array([7, 8, 9]).buffer, 1, 1));");
  ASSERT_EQ(posts_.size(), 5u);
  EXPECT_EQ(posts_[0].command, "secure_get");
  EXPECT_EQ(posts_[0].json, R"({"key":"k","n":[1,null]})");
  EXPECT_EQ(posts_[1].json, "{}");
  EXPECT_EQ(posts_[2].json, std::nullopt);
  EXPECT_EQ(posts_[2].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(posts_[3].bytes, (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(posts_[4].bytes, (std::vector<std::uint8_t>{8}));
}

TEST_F(Bridge, InvokeSettlesWithTheAnswerOrTheErrorText) {
  capture("window.__PLATFORM_IPC__.invoke('server_config')");
  answer(0, true, R"({"url":"https://x","switchable":false})");
  EXPECT_EQ(json("window.out"), R"(["ok",{"url":"https://x","switchable":false}])");

  capture("window.__PLATFORM_IPC__.invoke('secure_get', {key: 1})");
  answer(1, false, R"("invalid args `key` for command `secure_get`: expected a string")");
  EXPECT_EQ(json("window.out"),
            R"(["err","invalid args `key` for command `secure_get`: expected a string"])");

  // A name the page sent comes back in the error exactly as it was.
  capture("window.__PLATFORM_IPC__.invoke('a\\u0000b\\ud800')");
  // Six bytes: 'a', NUL, 'b', then ED A0 80, the three-byte form of the lone surrogate D800.
  EXPECT_EQ(posts_[2].command, std::string("a\0b\xED\xA0\x80", 6));
  answer(2, false, R"("Command a\u0000b\ud800 not found")");
  // The check runs in script, so the lone surrogate is compared as a JS string and not through
  // text conversion.
  EXPECT_EQ(run("window.out[0] === 'err' && window.out[1] === 'Command a\\u0000b\\ud800 not found'"),
            "true");
}

// JSON.stringify throws on a BigInt or a cycle and gives undefined for a function. Each of these
// cases rejects with a string, and no call is posted.
TEST_F(Bridge, ArgumentsThatCannotBeSentRejectWithoutPosting) {
  for (const char* args : {"{n: 1n}", "() => 1", "(() => { const o = {}; o.o = o; return o; })()"}) {
    SCOPED_TRACE(args);
    capture(std::string("window.__PLATFORM_IPC__.invoke('x', ") + args + ")");
    EXPECT_EQ(run("window.out[0] + ':' + typeof window.out[1]"), "err:string");
  }
  EXPECT_TRUE(posts_.empty());
}

// `listen` posts handler 1. The shell's answer, 7, becomes the event id that unlisten sends and
// that delivered events carry. Handler 2 was never registered, so the second event is dropped.
TEST_F(Bridge, ListenDeliverAndUnlisten) {
  run("window.got = [];"
      "window.__PLATFORM_IPC__.listen('menu-command', m => window.got.push(m))"
      "  .then(un => { window.unlisten = un; });");
  ASSERT_EQ(posts_.size(), 1u);
  EXPECT_EQ(posts_[0].command, "plugin:event|listen");
  EXPECT_EQ(posts_[0].json, R"({"event":"menu-command","handler":1})");
  answer(0, true, "7");
  ASSERT_EQ(run("typeof window.unlisten"), "function");

  deliver(1, 7, "menu-command", R"("nav.today")");
  deliver(2, 8, "menu-command", R"("not ours")");
  EXPECT_EQ(json("window.got"), R"([{"event":"menu-command","id":7,"payload":"nav.today"}])");

  // Posts the unlisten with the event id from the answer and removes the handler locally at once.
  run("window.unlisten();");
  ASSERT_EQ(posts_.size(), 2u);
  EXPECT_EQ(posts_[1].command, "plugin:event|unlisten");
  EXPECT_EQ(posts_[1].json, R"({"event":"menu-command","eventId":7})");
  // Gone from the page at once, before the shell has answered.
  deliver(1, 7, "menu-command", R"("late")");
  EXPECT_EQ(run("window.got.length"), "1");
}

// A target is added to the listen arguments only when one is given. A refused listen still uses up
// its handler number (2), and events sent to it are not delivered. A handler that is not a
// function rejects without posting.
TEST_F(Bridge, ListenWithATargetAndARefusedListen) {
  run("window.got = 0;"
      "window.__PLATFORM_IPC__.listen('open-path', () => { window.got++; }, {target: 'main'});");
  EXPECT_EQ(posts_[0].json, R"({"event":"open-path","handler":1,"target":"main"})");

  capture("window.__PLATFORM_IPC__.listen('bad name', () => { window.got++; })");
  EXPECT_EQ(posts_[1].json, R"({"event":"bad name","handler":2})");
  answer(1, false, R"("Event name must include only alphanumeric characters")");
  EXPECT_EQ(json("window.out"), R"(["err","Event name must include only alphanumeric characters"])");
  deliver(2, 1, "bad name", "null");
  EXPECT_EQ(run("window.got"), "0");

  capture("window.__PLATFORM_IPC__.listen('x', 'not a function')");
  EXPECT_EQ(run("window.out[0]"), "err");
  EXPECT_EQ(posts_.size(), 2u);
}

// The argument keys are sent in the order shown, with the payload passed through as JSON.
TEST_F(Bridge, EmitAndEmitTo) {
  run("window.__PLATFORM_IPC__.emit('change', {a: 1});"
      "window.__PLATFORM_IPC__.emitTo('main', 'open-path', '/w/1/p/2');");
  ASSERT_EQ(posts_.size(), 2u);
  EXPECT_EQ(posts_[0].command, "plugin:event|emit");
  EXPECT_EQ(posts_[0].json, R"({"event":"change","payload":{"a":1}})");
  EXPECT_EQ(posts_[1].command, "plugin:event|emit_to");
  EXPECT_EQ(posts_[1].json, R"({"target":"main","event":"open-path","payload":"/w/1/p/2"})");
}

}  // namespace
}  // namespace platform::gtk
