// The updater's checks, each on its own: the minisign signature, the release
// manifest, the addresses it may fetch from, and the replacement of a file.

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/shell_config.hpp"
#include "client_assets.hpp"
#include "plugins/atomic_file.hpp"
#include "plugins/minisign.hpp"
#include "plugins/release_manifest.hpp"
#include "plugins/update_address.hpp"

namespace {

namespace fs = std::filesystem;
using namespace platform::plugins;

std::string base64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.pop_back();  // the terminating zero
  return out;
}

std::string raw(const unsigned char* p, std::size_t n) { return {reinterpret_cast<const char*>(p), n}; }

// What a signature is made of; each can be spoiled on purpose.
struct Parts {
  std::string algorithm = "ED";
  std::string signed_comment;  // what the global signature covers; empty: the comment
};

constexpr const char* kComment = "timestamp:1700000000\tfile:larkspin";

// A key pair and signatures in minisign's own file formats, made here with
// libsodium so that every field can be spoiled on purpose.
struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  std::string id;

  explicit Signer(std::string key_id = "\x01\x02\x03\x04\x05\x06\x07\x08") : id(std::move(key_id)) {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }

  // The setting's form: base64 of the public-key file.
  std::string public_key() const {
    return base64("untrusted comment: minisign public key\n" + base64("Ed" + id + raw(pk, sizeof pk)) + "\n");
  }

  std::string signature_file(std::string_view data, Parts parts) const {
    std::string message(data);
    if (parts.algorithm == "ED") {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      message = raw(hash, sizeof hash);
    }
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), sk);
    const std::string covered = raw(sig, sizeof sig) +
                                (parts.signed_comment.empty() ? std::string(kComment) : parts.signed_comment);
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(covered.data()),
                         covered.size(), sk);
    return "untrusted comment: signature from minisign secret key\n" +
           base64(parts.algorithm + id + raw(sig, sizeof sig)) + "\ntrusted comment: " +
           kComment + "\n" + base64(raw(global, sizeof global)) + "\n";
  }

  std::string signature(std::string_view data, Parts parts = Parts()) const {
    return base64(signature_file(data, std::move(parts)));
  }
};

TEST(Minisign, SignaturesOfBothFormsHoldAndEverySpoiledOneFails) {
  const Signer signer;
  const Signer stranger("\x11\x12\x13\x14\x15\x16\x17\x18");
  const Signer same_id_other_key;  // a forged key id does not make a signature hold
  const std::string data = "the new program\n";
  auto key = parse_minisign_key(signer.public_key());
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key_id_text(key->id), "0807060504030201");

  std::string flipped = data;
  flipped[3] ^= 0x01;
  std::string bad_line = signer.signature_file(data, Parts());
  bad_line.replace(bad_line.find('\n') + 1, 4, "!!!!");

  struct Case {
    const char* name;
    std::string signature;
    std::string data;
    const char* error;  // empty: holds
  };
  const Case cases[] = {
      {"prehashed", signer.signature(data), data, ""},
      {"legacy", signer.signature(data, Parts{"Ed", ""}), data, ""},
      {"one flipped byte", signer.signature(data), flipped, "does not match the file"},
      {"legacy, one flipped byte", signer.signature(data, Parts{"Ed", ""}), flipped,
       "does not match the file"},
      {"another key", stranger.signature(data), data, "made with key 1817161514131211"},
      {"another key under the same id", same_id_other_key.signature(data), data,
       "does not match the file"},
      {"altered trusted comment", signer.signature(data, Parts{"ED", "file:other"}), data,
       "trusted comment has been altered"},
      {"unknown algorithm", signer.signature(data, Parts{"Xx", ""}), data, "not Ed25519"},
      {"not base64", "this is not base64!", data, "not valid base64"},
      {"signature line not base64", base64(bad_line), data, "not valid base64"},
      {"too few lines", base64("untrusted comment: x\nabc\n"), data, "does not have 4 lines"},
      {"empty", "", data, "does not have 4 lines"},
  };
  for (const Case& c : cases) {
    platform::Status status = verify_minisign(*key, c.signature, c.data);
    if (!*c.error) {
      EXPECT_TRUE(status.ok()) << c.name << ": " << status.error();
    } else {
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_NE(status.error().find(c.error), std::string::npos) << c.name << ": " << status.error();
    }
  }
}

TEST(Minisign, KeysThatAreNotMinisignKeysAreRefused) {
  for (const char* bad : {"", "!!!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgK" /* one line */}) {
    EXPECT_FALSE(parse_minisign_key(bad).ok()) << bad;
  }
  const std::string not_ed = base64("untrusted comment: x\n" + base64("Xx" + std::string(40, 'k')) + "\n");
  EXPECT_FALSE(parse_minisign_key(not_ed).ok());
}

TEST(Minisign, TheBuildsConfiguredKeyIsAKey) {
  const auto config = larkspin::config::generated_context(larkspin::client_assets());
  const auto& pubkey = config.plugin_settings.at("updater").find("pubkey")->as_string();
  EXPECT_EQ(pubkey.size(), 152u);
  EXPECT_TRUE(parse_minisign_key(pubkey).ok());
}

TEST(ReleaseManifest, FieldsAndTheTargetsEntry) {
  const std::string target(update_target());
  auto entry = [&](const std::string& members) {
    return "\"platforms\":{\"windows-x86_64\":{\"url\":\"x\"},\"" + target + "\":{" + members + "}}";
  };
  const std::string good = entry("\"url\":\"https://h/l\",\"signature\":\"c2ln\"");
  struct Case {
    std::string text;
    const char* error;  // empty: parses
  };
  const Case cases[] = {
      {"{\"version\":\"1.6.0\",\"notes\":\"n\",\"pub_date\":\"2025-01-31T12:00:00Z\"," + good + "}", ""},
      {"{\"version\":\"2.0.0-rc.1\",\"extra\":[1]," + good + "}", ""},
      {"{" + good + "}", "missing field `version`"},
      {"{\"version\":\"1.6\"," + good + "}", "not a semantic version"},
      {"{\"version\":\"1.6.0\"}", "missing field `platforms`"},
      {"{\"version\":\"1.6.0\",\"platforms\":{}}", "no entry for"},
      {"{\"version\":\"1.6.0\"," + entry("\"signature\":\"c2ln\"") + "}", "missing field `url`"},
      {"{\"version\":\"1.6.0\"," + entry("\"url\":\"https://h/l\"") + "}", "missing field `signature`"},
      {"{\"version\":\"1.6.0\"," + entry("\"url\":\"\",\"signature\":\"c2ln\"") + "}", "empty url"},
      {"[\"1.6.0\",null,null,{}]", "not a JSON object"},
      {"{\"version\":\"1.6.0\"," + good, "not JSON"},
  };
  for (const Case& c : cases) {
    auto release = parse_release_manifest(c.text, target);
    if (!*c.error) {
      ASSERT_TRUE(release.ok()) << c.text << ": " << release.error();
      EXPECT_EQ(release->url, "https://h/l");
      EXPECT_EQ(release->signature, "c2ln");
    } else {
      ASSERT_FALSE(release.ok()) << c.text;
      EXPECT_NE(release.error().find(c.error), std::string::npos) << release.error();
    }
  }
  auto full = parse_release_manifest(cases[0].text, target);
  EXPECT_EQ(full->version_text, "1.6.0");
  EXPECT_EQ(full->notes, "n");
  EXPECT_EQ(full->pub_date, "2025-01-31T12:00:00Z");
  EXPECT_TRUE(full->raw.find("platforms"));
}

TEST(UpdateAddresses, HttpsOrTheLoopbackHost) {
  struct Case {
    const char* url;
    bool allowed;
  };
  for (const Case& c : {Case{"https://downloads.example.com/latest.json", true},
                        Case{"http://localhost:8080/latest.json", true},
                        Case{"http://127.0.0.1/latest.json", true},
                        Case{"http://127.24.0.225:22268/x", true},
                        Case{"http://[::1]:9/x", true},
                        Case{"http://example.com/latest.json", false},
                        Case{"http://127.0.0.1.example.com/x", false},
                        Case{"http://localhost.example.com/x", false},
                        Case{"ftp://localhost/x", false},
                        Case{"file:///etc/passwd", false},
                        Case{"not an address", false}}) {
    EXPECT_EQ(check_update_address(c.url).ok(), c.allowed) << c.url;
  }
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ReplaceFile, TakesTheModeGivenAndLeavesOpenReadersTheOldFile) {
  char pattern[] = "/tmp/replace-file-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path program = dir / "program";
  ASSERT_TRUE(replace_file(program, "old", 0755).ok());
  std::ifstream running(program, std::ios::binary);  // as the kernel holds a running program

  const mode_t mask = ::umask(077);
  ASSERT_TRUE(replace_file(program, "new", 0755).ok());
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(read_file(program), "new");
  std::string old;
  running >> old;
  EXPECT_EQ(old, "old");
  EXPECT_FALSE(fs::exists(dir / "program.tmp"));

  // A folder that cannot be made: nothing is written, the old file stays.
  EXPECT_FALSE(replace_file(program / "below", "x", 0755).ok());
  EXPECT_EQ(read_file(program), "new");
  fs::remove_all(dir);
}

}  // namespace
