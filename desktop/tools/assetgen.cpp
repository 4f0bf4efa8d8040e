// Builds the client's asset table: every file of the given directories (a later
// directory adds files and replaces those at the same path), Brotli-compressed,
// with its MIME type and the script hashes the content security policy needs,
// written out as constant data in one C++ source.
//
//   assetgen --symbol larkspin::client_assets [--include client_assets.hpp] OUT.cpp DIR...

#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "inline_scripts.hpp"

namespace fs = std::filesystem;

namespace {

struct MimeType {
  std::string_view extension;
  std::string_view type;
  bool text;
};

constexpr MimeType kMimeTypes[] = {
    {"html", "text/html", true},
    {"htm", "text/html", true},
    {"js", "text/javascript", true},
    {"mjs", "text/javascript", true},
    {"css", "text/css", true},
    {"json", "application/json", true},
    {"map", "application/json", true},
    {"webmanifest", "application/manifest+json", true},
    {"svg", "image/svg+xml", true},
    {"txt", "text/plain", true},
    {"xml", "application/xml", true},
    {"png", "image/png", false},
    {"jpg", "image/jpeg", false},
    {"jpeg", "image/jpeg", false},
    {"gif", "image/gif", false},
    {"webp", "image/webp", false},
    {"avif", "image/avif", false},
    {"ico", "image/x-icon", false},
    {"wasm", "application/wasm", false},
    {"woff2", "font/woff2", false},
    {"woff", "font/woff", false},
    {"ttf", "font/ttf", false},
    {"otf", "font/otf", false},
    {"mp3", "audio/mpeg", false},
    {"wav", "audio/wav", false},
    {"mp4", "video/mp4", false},
    {"webm", "video/webm", false},
    {"pdf", "application/pdf", false},
};

struct Entry {
  std::string path;
  std::string mime_type;
  std::string compressed;
  std::size_t size = 0;
  std::string script_hash;                 // ".js" entries only
  std::vector<std::string> inline_hashes;  // pages only
  bool page = false;
};

struct Fail {
  std::string message;
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const MimeType* mime_for(const std::string& path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
  std::string extension = lower(path.substr(dot + 1));
  for (const auto& mime : kMimeTypes) {
    if (mime.extension == extension) return &mime;
  }
  return nullptr;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw Fail{"cannot read " + file.string()};
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw Fail{"cannot read " + file.string()};
  return std::move(bytes).str();
}

std::string compress(const std::string& bytes, bool text) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW,
                             text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw Fail{"Brotli compression failed"};
  }
  out.resize(size);
  return out;
}

std::string hash_source(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  char encoded[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES,
                                         sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest,
                    sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(encoded) + "'";
}

// Later directories win, so a test variant can swap single files.
std::map<std::string, fs::path> collect(const std::vector<fs::path>& dirs) {
  std::map<std::string, fs::path> files;
  for (const auto& dir : dirs) {
    if (!fs::is_directory(dir)) throw Fail{"not a directory: " + dir.string()};
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
      if (!item.is_regular_file()) continue;
      files["/" + item.path().lexically_relative(dir).generic_string()] = item.path();
    }
  }
  return files;
}

Entry make_entry(const std::string& path, const fs::path& file) {
  Entry entry;
  entry.path = path;
  std::string bytes = read_file(file);
  const MimeType* mime = mime_for(path);
  entry.mime_type = mime ? std::string(mime->type) : "application/octet-stream";
  if (mime && mime->text) entry.mime_type += "; charset=utf-8";
  entry.size = bytes.size();
  entry.compressed = compress(bytes, mime && mime->text);
  if (path.ends_with(".js")) entry.script_hash = hash_source(bytes);
  entry.page = path.ends_with(".html");
  if (entry.page) {
    for (auto script : assetgen::inline_scripts(bytes)) {
      entry.inline_hashes.push_back(hash_source(script));
    }
  }
  return entry;
}

// A C++ string literal of any bytes: printable ASCII as it is, the rest as
// three-digit octal escapes (which never swallow a following digit).
std::string literal(std::string_view bytes, std::string_view indent) {
  std::string out = "\"";
  std::size_t line = 0;
  for (unsigned char c : bytes) {
    if (line >= 96) {
      out += "\"\n";
      out += indent;
      out += '"';
      line = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
      line += 1;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
      line += 4;
    }
  }
  return out + '"';
}

struct Symbol {
  std::string ns;    // "larkspin", empty for the global namespace
  std::string name;  // "client_assets"
};

Symbol parse_symbol(const std::string& qualified) {
  auto split = qualified.rfind("::");
  if (split == std::string::npos) return {"", qualified};
  return {qualified.substr(0, split), qualified.substr(split + 2)};
}

template <class T, class Emit>
void emit_array(std::ostream& out, std::string_view type, std::string_view name,
                const std::vector<T>& items, Emit emit) {
  out << "constexpr " << type << " " << name << "[] = {\n";
  for (const auto& item : items) {
    out << "    ";
    emit(item);
    out << ",\n";
  }
  out << "};\n\n";
}

// A zero-length array is not C++, so an empty list is passed as an empty span.
std::string span_or_empty(bool empty, std::string_view type, std::string_view name) {
  if (empty) return "std::span<const " + std::string(type) + ">{}";
  return std::string(name);
}

std::string generate(const std::vector<Entry>& entries, const Symbol& symbol,
                     const std::string& include) {
  std::vector<std::string> script_hashes;
  std::vector<const Entry*> pages;
  for (const auto& entry : entries) {
    if (!entry.script_hash.empty()) script_hashes.push_back(entry.script_hash);
    if (entry.page) pages.push_back(&entry);
  }
  std::sort(script_hashes.begin(), script_hashes.end());

  std::ostringstream out;
  out << "// Generated by assetgen. Do not edit.\n\n";
  if (!include.empty()) out << "#include \"" << include << "\"\n\n";
  out << "#include <span>\n#include <string_view>\n\n#include \"platform/assets.hpp\"\n\n";
  out << "namespace {\n\n";

  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "constexpr char kData" << i << "[] =\n    " << literal(entries[i].compressed, "    ")
        << ";\n\n";
  }
  std::size_t index = 0;
  if (!entries.empty()) {
    emit_array(out, "platform::Asset", "kEntries", entries, [&](const Entry& e) {
      out << "{" << literal(e.path, "") << ", " << literal(e.mime_type, "") << ", {kData"
          << index << ", sizeof kData" << index << " - 1}, " << e.size << "}";
      ++index;
    });
  }
  if (!script_hashes.empty()) {
    emit_array(out, "std::string_view", "kScriptHashes", script_hashes,
               [&](const std::string& h) { out << literal(h, ""); });
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i]->inline_hashes.empty()) continue;
    emit_array(out, "std::string_view", "kPage" + std::to_string(i), pages[i]->inline_hashes,
               [&](const std::string& h) { out << literal(h, ""); });
  }
  if (!pages.empty()) {
    index = 0;
    emit_array(out, "platform::PageHashes", "kPages", pages, [&](const Entry* page) {
      out << "{" << literal(page->path, "") << ", "
          << span_or_empty(page->inline_hashes.empty(), "std::string_view",
                           "kPage" + std::to_string(index))
          << "}";
      ++index;
    });
  }
  out << "constexpr platform::AssetTable kTable{\n"
      << "    " << span_or_empty(entries.empty(), "platform::Asset", "kEntries") << ",\n"
      << "    " << span_or_empty(script_hashes.empty(), "std::string_view", "kScriptHashes")
      << ",\n"
      << "    " << span_or_empty(pages.empty(), "platform::PageHashes", "kPages") << "};\n\n";
  out << "}  // namespace\n\n";

  if (!symbol.ns.empty()) out << "namespace " << symbol.ns << " {\n\n";
  out << "const platform::AssetTable& " << symbol.name << "() { return kTable; }\n";
  if (!symbol.ns.empty()) out << "\n}  // namespace " << symbol.ns << "\n";
  return out.str();
}

// Written beside the target and renamed over it, so a failed run never leaves a
// half-written source for the next build to compile.
void write_atomically(const fs::path& target, const std::string& text) {
  fs::path temp = target;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw Fail{"cannot write " + temp.string()};
  }
  fs::rename(temp, target);
}

constexpr std::string_view kUsage =
    "usage: assetgen --symbol NAMESPACE::FUNCTION [--include HEADER] OUT.cpp DIR...";

}  // namespace

int main(int argc, char** argv) {
  std::string symbol_text;
  std::string include;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if ((arg == "--symbol" || arg == "--include") && i + 1 < argc) {
      (arg == "--symbol" ? symbol_text : include) = argv[++i];
    } else if (arg.starts_with("--")) {
      std::cerr << kUsage << "\n";
      return 2;
    } else {
      positional.emplace_back(arg);
    }
  }
  if (symbol_text.empty() || positional.size() < 2) {
    std::cerr << kUsage << "\n";
    return 2;
  }

  try {
    if (sodium_init() < 0) throw Fail{"libsodium failed to initialise"};
    std::vector<fs::path> dirs(positional.begin() + 1, positional.end());
    std::vector<Entry> entries;
    for (const auto& [path, file] : collect(dirs)) entries.push_back(make_entry(path, file));
    write_atomically(positional.front(), generate(entries, parse_symbol(symbol_text), include));
  } catch (const Fail& fail) {
    std::cerr << "assetgen: " << fail.message << "\n";
    return 1;
  } catch (const fs::filesystem_error& e) {
    std::cerr << "assetgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
