// Updates of the program: the release manifest from the configured addresses,
// the update file checked against the configured minisign key before anything
// is written, and the program file replaced whole, so that a failed or cut
// install leaves the old program as it was. The network and the disk are
// worked on threads of the plug-in's own, never on the main thread; the
// application waits for them (cancelling transfers) as it ends.

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "atomic_file.hpp"
#include "minisign.hpp"
#include "platform/backend.hpp"
#include "platform/core.hpp"
#include "platform/desktop_services.hpp"
#include "platform/plugins.hpp"
#include "release_manifest.hpp"
#include "update_address.hpp"

namespace platform::plugins {

namespace {

// Largest body accepted from a fetch: 1 MiB (1 << 20 bytes) for a manifest and 1 GiB (1 << 30
// bytes) for the update file.
constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;
constexpr std::size_t kMaxUpdateBytes = std::size_t{1} << 30;
// Progress messages per quarter mebibyte: enough to move a bar smoothly.
constexpr std::size_t kProgressStep = 256 * 1024;
// Checks the page never installs keep their manifests; the oldest go first.
constexpr std::size_t kKeptUpdates = 4;

struct Settings {
  std::vector<std::string> endpoints;
  MinisignKey key;
};

// Reads plugin_settings["updater"]. endpoints must be a non-empty list of strings, and pubkey must
// be a string that parse_minisign_key accepts. The first check that fails ends the read with its
// error.
Result<Settings> read_settings(const ShellConfig& config) {
  auto entry = config.plugin_settings.find("updater");
  if (entry == config.plugin_settings.end()) return error("the configuration has no updater settings");
  const json::Value* endpoints = entry->second.find("endpoints");
  const json::Value* pubkey = entry->second.find("pubkey");
  if (!endpoints || !pubkey) return error("the updater settings need endpoints and a pubkey");
  auto list = json::decode<std::vector<std::string>>(*endpoints);
  if (!list) return error("the updater's endpoints: " + list.error());
  if (list->empty()) return error("the updater has no endpoints");
  // Each endpoint is checked once here, so every manifest address is https or loopback http before
  // any fetch.
  for (const auto& url : *list)
    if (Status s = check_update_address(url); !s) return error("the updater's endpoint " + s.error());
  auto text = json::decode<std::string>(*pubkey);
  if (!text) return error("the updater's pubkey: " + text.error());
  auto key = parse_minisign_key(*text);
  if (!key) return error("the updater's pubkey: " + key.error());
  return Settings{std::move(*list), *key};
}

// Threads that the application waits for as it ends.
class Workers {
 public:
  using Job = std::function<void(const std::atomic<bool>& cancelled)>;

  // Destruction stops the workers and joins them, so no thread outlives the cancelled_ flag and
  // the list it refers to.
  ~Workers() { stop(); }

  // A job that comes after stop() never runs; its calls are rejected as it goes.
  void run(Job job) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Finished threads are joined and dropped on each run so the list does not grow with every
    // call. A thread is joined only after it has set done, so the join waits only for the thread
    // to return.
    std::erase_if(threads_, [](Thread& t) {
      if (!t.done->load()) return false;
      t.thread.join();
      return true;
    });
    // done is shared between the thread and its list entry. The thread captures this, which stays
    // valid because stop() joins every thread before the Workers goes away.
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([this, job = std::move(job), done] {
                          job(cancelled_);
                          done->store(true);
                        }),
                        done});
  }

  // stopped_ and cancelled_ are set under the lock and the threads are joined outside it. A run()
  // that races with stop() either adds its thread before the swap, so the thread is joined, or
  // sees stopped_ and returns. A second call finds an empty list.
  void stop() {
    std::vector<Thread> running;
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      cancelled_ = true;
      running.swap(threads_);
    }
    for (auto& t : running) t.thread.join();
  }

 private:
  struct Thread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::vector<Thread> threads_;
  // Every job reads this by reference. Once stop() sets it, it stays true.
  std::atomic<bool> cancelled_{false};
  bool stopped_ = false;
};

// Builds {"event": name, "data": data}. data is left out when it is null, as it is for Finished.
json::Value event(const char* name, json::Value data = nullptr) {
  json::Object message{{"event", name}};
  if (!data.is_null()) message.emplace_back("data", std::move(data));
  return message;
}

// The page's progress: Started {contentLength}, Progress {chunkLength} as the
// bytes come, Finished once the file is whole.
class Progress {
 public:
  explicit Progress(Channel channel) : channel_(std::move(channel)) {}
  void started(std::optional<std::uint64_t> length) {
    channel_.send(event("Started", json::Object{{"contentLength", length ? json::Value(*length)
                                                                          : json::Value()}}));
  }
  // Sizes are summed, and one Progress message is sent once the sum reaches kProgressStep. For
  // example, chunks of 64 KiB send one message of 262144 bytes with every fourth chunk.
  void chunk(std::size_t bytes) {
    pending_ += bytes;
    if (pending_ >= kProgressStep) flush();
  }
  // The remainder is flushed before Finished, so the chunkLength values add up to the bytes
  // received.
  void finished() {
    flush();
    channel_.send(event("Finished"));
  }

 private:
  void flush() {
    if (!pending_) return;
    channel_.send(event("Progress", json::Object{{"chunkLength", std::uint64_t{pending_}}}));
    pending_ = 0;
  }
  Channel channel_;
  std::size_t pending_ = 0;
};

// The running program's file, replaced whole by the verified update with
// the mode the old one had.
Status replace_program(const std::filesystem::path& program, std::string_view bytes) {
  // Only the permission bits of the old file (07777: setuid, setgid, sticky and rwx) are kept for
  // the new one. For example, a mode of 0100755 gives 0755.
  struct stat st {};
  if (::stat(program.c_str(), &st) != 0)
    return error("cannot read " + program.string() + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return error(program.string() + " is not a regular file");
  return replace_file(program, bytes, st.st_mode & 07777);
}

// Shared ownership lets each job capture shared_from_this(), which keeps the Updater alive while
// the job runs. updates_ maps a rid handed to the page to the release found by check() and, after
// a download, to its verified bytes.
class Updater : public std::enable_shared_from_this<Updater> {
 public:
  // The desktop services outlive the plug-in, whose workers end with the
  // application; the workers fetch through them.
  Updater(Settings settings, DesktopServices& services)
      : settings_(std::move(settings)), services_(services) {}

  // Arguments and app info are read on the calling thread, and the Invoke is moved into a
  // shared_ptr so the job can answer later. The page gets null when the manifest's version is not
  // newer than the running one; otherwise it gets an object whose rid names the kept release.
  void check(Invoke& call) {
    auto timeout = call.arg_as<std::optional<std::uint64_t>>("timeout");
    if (!timeout) return call.reject(timeout.error());
    std::optional<std::chrono::milliseconds> limit;
    // A missing or null timeout leaves the manifest fetch with no limit. A given 0 is passed on as
    // 0 ms.
    if (*timeout) limit = std::chrono::milliseconds(**timeout);
    const SemVer current = call.app().package_info().version;
    const std::string agent = user_agent(call.app());
    auto kept = std::make_shared<Invoke>(std::move(call));
    workers_.run([self = shared_from_this(), kept, current, agent, limit](const auto& cancelled) {
      auto release = self->fetch_release(agent, limit, cancelled);
      if (!release) return kept->reject(release.error());
      // An equal or older version answers null. For example, a manifest at 1.6.0 against a running
      // 1.6.0 answers null.
      if (SemVer::compare(release->version, current) <= 0) return kept->resolve(nullptr);
      // rid goes first with a placeholder, because the real rid is known only after keep() takes
      // the release. The fields read from release here are copied before that move.
      json::Object answer{{"rid", std::uint64_t{0}},
                          {"currentVersion", current.to_string()},
                          {"version", release->version_text},
                          {"date", release->pub_date ? json::Value(*release->pub_date) : json::Value()},
                          {"body", release->notes},
                          {"rawJson", release->raw}};
      answer[0].second = std::uint64_t{self->keep(std::move(*release))};
      kept->resolve(std::move(answer));
    });
  }

  // download: fetch and verify, keep the file for install. download_and_install: both.
  void download(Invoke& call, bool then_install) {
    auto rid = call.arg_as<std::uint32_t>("rid");
    if (!rid) return call.reject(rid.error());
    auto channel_id = call.arg_as<std::optional<std::uint32_t>>("onEvent");
    if (!channel_id) return call.reject(channel_id.error());
    // find returns a copy of the Release taken under the lock. The job therefore keeps its copy
    // even if later checks drop this rid.
    auto release = find(*rid);
    if (!release) return call.reject(release.error());
    std::filesystem::path program;
    // The program path is looked up before anything is fetched, so a failure here costs no
    // download.
    if (then_install) {
      auto file = services_.executable();
      if (!file) return call.reject(file.error());
      program = *file;
    }
    Channel channel;
    if (*channel_id) channel = call.app().core().channels().open(call.webview_label(), **channel_id);
    const std::string agent = user_agent(call.app());
    auto kept = std::make_shared<Invoke>(std::move(call));
    workers_.run([self = shared_from_this(), kept, rid = *rid, release = *release, program,
                  channel, agent, then_install](const auto& cancelled) {
      auto file = self->fetch_verified(release, agent, Progress(channel), cancelled);
      // The channel is closed whether or not the fetch succeeded; if it succeeded, Finished has
      // already been sent.
      channel.close();
      if (!file) return kept->reject(file.error());
      if (then_install) {
        Status installed = self->install_file(program, *file);
        if (!installed) return kept->reject(installed.error());
      } else {
        // If later checks have dropped the rid, keep_file stores nothing but the call still
        // resolves. A later install for that rid then fails with "no update".
        self->keep_file(rid, std::move(*file));
      }
      kept->resolve(nullptr);
    });
  }

  // Installs the bytes kept by an earlier download. The install runs on a worker because it writes
  // the whole file to disk, and this job does not look at the cancel flag.
  void install(Invoke& call) {
    auto rid = call.arg_as<std::uint32_t>("rid");
    if (!rid) return call.reject(rid.error());
    auto program = services_.executable();
    if (!program) return call.reject(program.error());
    auto kept = std::make_shared<Invoke>(std::move(call));
    workers_.run([self = shared_from_this(), kept, rid = *rid, program = *program](const auto&) {
      auto file = self->downloaded_file(rid);
      if (!file) return kept->reject(file.error());
      Status installed = self->install_file(program, *file);
      if (!installed) return kept->reject(installed.error());
      kept->resolve(nullptr);
    });
  }

  void stop() { workers_.stop(); }

 private:
  struct Update {
    Release release;
    std::optional<std::string> file;  // downloaded and verified
  };

  // For example, "name/1.5.0", from the package name and version.
  static std::string user_agent(const App& app) {
    return app.package_info().name + "/" + app.package_info().version.to_string();
  }

  // The first address that answers with a valid manifest wins.
  Result<Release> fetch_release(const std::string& agent,
                                std::optional<std::chrono::milliseconds> timeout,
                                const std::atomic<bool>& cancelled) const {
    // Endpoints are tried in order. When every endpoint fails, the error returned is the last
    // one's.
    std::string failure;
    for (const auto& endpoint : settings_.endpoints) {
      auto text = services_.http_get({endpoint, agent, kMaxManifestBytes, timeout, &cancelled, {}, {}});
      if (!text) {
        failure = text.error();
        continue;
      }
      auto release = parse_release_manifest(*text, update_target());
      if (release) return release;
      failure = release.error();
    }
    return error(failure);
  }

  Result<std::string> fetch_verified(const Release& release, const std::string& agent,
                                     Progress progress, const std::atomic<bool>& cancelled) const {
    // This url comes from the manifest, not from the settings, so it gets the same check as the
    // endpoints.
    if (Status s = check_update_address(release.url); !s)
      return error("the update's address " + s.error());
    // The update file has no timeout. The callbacks capture progress by reference, which lives
    // until this call returns.
    HttpGet get{release.url, agent, kMaxUpdateBytes, std::nullopt, &cancelled,
                [&](std::optional<std::uint64_t> length) { progress.started(length); },
                [&](std::size_t bytes) { progress.chunk(bytes); }};
    auto file = services_.http_get(get);
    // A failed transfer returns before finished(), so the page sees Started and perhaps some
    // Progress messages, but no Finished.
    if (!file) return file;
    progress.finished();
    // The signature is checked over the whole file in memory before the bytes are returned.
    // keep_file and install_file therefore only receive bytes that passed the check.
    if (Status verified = verify_minisign(settings_.key, release.signature, *file); !verified)
      return error("the update was refused: " + verified.error());
    return file;
  }

  Status install_file(const std::filesystem::path& program, const std::string& file) {
    // install_mutex_ lets only one replace run at a time, so two install jobs never write the
    // program file together.
    std::lock_guard lock(install_mutex_);
    Status replaced = replace_program(program, file);
    if (!replaced) return error("the update could not be installed: " + replaced.error());
    return {};
  }

  // rids rise from 1, and the map is ordered by rid, so begin() is the oldest entry. With
  // kKeptUpdates at 4, the fifth check drops rid 1 along with any file downloaded for it.
  std::uint32_t keep(Release release) {
    std::lock_guard lock(mutex_);
    const std::uint32_t rid = next_rid_++;
    updates_.emplace(rid, Update{std::move(release), std::nullopt});
    while (updates_.size() > kKeptUpdates) updates_.erase(updates_.begin());
    return rid;
  }

  Result<Release> find(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto it = updates_.find(rid);
    if (it == updates_.end()) return error("no update with rid " + std::to_string(rid));
    return it->second.release;
  }

  void keep_file(std::uint32_t rid, std::string file) {
    std::lock_guard lock(mutex_);
    if (auto it = updates_.find(rid); it != updates_.end()) it->second.file = std::move(file);
  }

  Result<std::string> downloaded_file(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    auto it = updates_.find(rid);
    if (it == updates_.end()) return error("no update with rid " + std::to_string(rid));
    if (!it->second.file) return error("update " + std::to_string(rid) + " has not been downloaded");
    // Returns a copy of the bytes, so the entry stays usable for another install.
    return *it->second.file;
  }

  const Settings settings_;
  DesktopServices& services_;
  Workers workers_;
  // mutex_ guards updates_ and next_rid_. install_mutex_ is separate, so a long replace does not
  // hold up check() or find().
  std::mutex mutex_;
  std::map<std::uint32_t, Update> updates_;
  std::uint32_t next_rid_ = 1;
  std::mutex install_mutex_;
};

}  // namespace

Plugin updater() {
  // setup creates the Updater only after the settings have been read, so holder stays empty until
  // then. on_exit checks for an empty holder, which is left behind when setup fails.
  auto holder = std::make_shared<std::shared_ptr<Updater>>();
  Plugin p;
  p.name = "updater";
  p.setup = [holder](const App& app) -> Status {
    auto settings = read_settings(app.config());
    if (!settings) return error(settings.error());
    *holder = std::make_shared<Updater>(std::move(*settings), app.core().backend().desktop_services());
    return {};
  };
  p.commands["check"] = [holder](Invoke& call) { (*holder)->check(call); };
  p.commands["download"] = [holder](Invoke& call) { (*holder)->download(call, false); };
  p.commands["install"] = [holder](Invoke& call) { (*holder)->install(call); };
  p.commands["download_and_install"] = [holder](Invoke& call) { (*holder)->download(call, true); };
  // Cancels running transfers and waits for every job to end before the application exits.
  p.on_exit = [holder](const App&) {
    if (*holder) (*holder)->stop();
  };
  return p;
}

}  // namespace platform::plugins
