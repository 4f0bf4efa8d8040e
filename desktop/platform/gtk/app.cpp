// The application object and its loop: single instance, start-up, exit and
// restart, and the queue that carries calls from other threads to the main one.

#include <glib-unix.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

#include "gtk/gtk_backend.hpp"
#include "gtk/web_extension.hpp"
#include "platform/defaults.hpp"

namespace platform::gtk {

namespace {

// The main entry point takes no arguments, so the command line comes from the kernel.
std::vector<std::string> process_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> argv;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    argv.push_back(raw.substr(start, end - start));
    start = end + 1;
  }
  return argv;
}

GdkPixbuf* pixbuf_from(const Image& image) {
  if (image.width == 0 || image.height == 0 ||
      image.rgba.size() != std::size_t{image.width} * image.height * 4)
    return nullptr;
  GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(image.width),
                                                static_cast<int>(image.height),
                                                static_cast<int>(image.width * 4));
  g_bytes_unref(bytes);
  return pixbuf;
}

struct MainCall {
  const std::function<void()>* fn = nullptr;
  GtkBackend* backend = nullptr;
  bool done = false;
  bool abandoned = false;
};

}  // namespace

GtkBackend::GtkBackend()
    : main_thread_(std::this_thread::get_id()),
      argv_(process_command_line()),
      services_(std::make_unique<GtkDesktopServices>(
          [this] { return session_bus(); },
          [this] {
            return GtkDesktopServices::Identity{core_->config().product_name,
                                                core_->config().identifier};
          })),
      menus_(std::make_unique<GtkMenus>(*this)) {}

GtkBackend::~GtkBackend() {
  if (bus_) g_object_unref(bus_);
  if (context_) g_object_unref(context_);
  if (app_) g_object_unref(app_);
}

Status GtkBackend::attach(Core& core) {
  if (!g_application_id_is_valid(core.config().identifier.c_str()))
    return error("`" + core.config().identifier + "` is not a valid application identifier");
  auto exe = services_->executable();
  if (!exe) return error(exe.error());
  auto extension = find_web_extension_dir(*exe);
  if (!extension) return error(extension.error());
  web_extension_dir_ = *extension;
  core_ = &core;
  return {};
}

void GtkBackend::enable_single_instance(SecondInstanceHandler handler) {
  second_instance_ = std::move(handler);
}

bool GtkBackend::run_on_main(const std::function<void()>& fn) {
  if (std::this_thread::get_id() == main_thread_) {
    fn();
    return true;
  }
  auto call = std::make_shared<MainCall>();
  call->fn = &fn;
  call->backend = this;
  {
    std::lock_guard lock(main_calls_mutex_);
    if (loop_ended_) return false;
  }
  // An idle source rather than g_main_context_invoke: that one runs the call
  // right here, on this thread, whenever the loop is not holding the context.
  g_idle_add_full(G_PRIORITY_DEFAULT, dispatch_main_call, new std::shared_ptr<MainCall>(call),
                  [](gpointer data) { delete static_cast<std::shared_ptr<MainCall>*>(data); });
  std::unique_lock lock(main_calls_mutex_);
  main_calls_done_.wait(lock, [&] { return call->done || loop_ended_; });
  if (!call->done) call->abandoned = true;
  return call->done;
}

gboolean GtkBackend::dispatch_main_call(gpointer data) {
  MainCall& call = **static_cast<std::shared_ptr<MainCall>*>(data);
  GtkBackend& self = *call.backend;
  {
    std::lock_guard lock(self.main_calls_mutex_);
    if (call.abandoned) return G_SOURCE_REMOVE;
  }
  (*call.fn)();
  {
    std::lock_guard lock(self.main_calls_mutex_);
    call.done = true;
  }
  self.main_calls_done_.notify_all();
  return G_SOURCE_REMOVE;
}

int GtkBackend::run() {
  auto flags = static_cast<GApplicationFlags>(
      G_APPLICATION_HANDLES_COMMAND_LINE | (second_instance_ ? 0 : G_APPLICATION_NON_UNIQUE));
  app_ = gtk_application_new(core_->config().identifier.c_str(), flags);
  g_signal_connect_swapped(app_, "startup", G_CALLBACK(+[](GtkBackend* self) {
    self->on_startup();
  }), this);
  g_signal_connect_swapped(app_, "activate", G_CALLBACK(+[](GtkBackend* self) {
    self->on_activate();
  }), this);
  g_signal_connect(app_, "command-line",
                   G_CALLBACK(+[](GApplication*, GApplicationCommandLine* line, gpointer self) {
                     return static_cast<GtkBackend*>(self)->on_command_line(line);
                   }),
                   this);

  auto on_signal = +[](gpointer self) -> gboolean {
    static_cast<GtkBackend*>(self)->on_terminate_signal();
    return G_SOURCE_CONTINUE;
  };
  guint term = g_unix_signal_add(SIGTERM, on_signal, this);
  guint interrupt = g_unix_signal_add(SIGINT, on_signal, this);

  std::vector<char*> argv;
  for (auto& a : argv_) argv.push_back(a.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(app_), static_cast<int>(argv_.size()),
                                 argv_.empty() ? nullptr : argv.data());

  g_source_remove(term);
  g_source_remove(interrupt);
  menus_->shutdown();
  {
    std::lock_guard lock(main_calls_mutex_);
    loop_ended_ = true;
  }
  main_calls_done_.notify_all();
  return exit_code_.value_or(status);
}

void GtkBackend::on_startup() {
  // The application outlives its windows: it keeps running in the tray.
  g_application_hold(G_APPLICATION(app_));
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_)))
    bus_ = G_DBUS_CONNECTION(g_object_ref(bus));
  // The class the desktop entry's StartupWMClass names, whatever the program file is called.
  gdk_set_program_class(core_->config().product_name.c_str());
  if (GdkPixbuf* icon = pixbuf_from(core_->config().default_window_icon)) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }
  context_ = make_web_context(*core_, web_extension_dir_);
  if (!core_->ready()) quit(1);
}

void GtkBackend::on_activate() {
  bool visible = false;
  for (const auto& [label, w] : windows_)
    visible = visible || gtk_widget_get_visible(GTK_WIDGET(w->window));
  core_->reopen(visible);
}

int GtkBackend::on_command_line(GApplicationCommandLine* command_line) {
  // The primary's own command line is already known (launch_args).
  if (!g_application_command_line_get_is_remote(command_line)) return 0;
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(command_line);
  if (second_instance_) second_instance_(std::move(args), cwd ? cwd : "");
  return 0;
}

void GtkBackend::on_terminate_signal() {
  core_->before_exit();
  quit(0);
}

void GtkBackend::quit(int code) {
  run_on_main([&] {
    if (exit_code_) return;
    exit_code_ = code;
    if (app_) g_application_quit(G_APPLICATION(app_));
  });
}

void GtkBackend::request_exit(int code) {
  run_on_main([&] { raise_exit_request(code); });
}

void GtkBackend::raise_exit_request(std::optional<int> code) {
  if (exit_code_) return;  // already on the way out
  if (core_->exit_requested(code)) quit(code.value_or(0));
}

void GtkBackend::restart_process() {
  // The program file by its name, not /proc/self/exe: after an update that
  // link leads to the replaced file, and the restart is to run the new one.
  auto exe = services_->executable();
  if (!exe) {
    std::cerr << "restart failed: " << exe.error() << std::endl;
    return;
  }
  // Let go of the bus name first, so the new process becomes the primary instance.
  if (GDBusConnection* bus = session_bus()) g_dbus_connection_close_sync(bus, nullptr, nullptr);
  std::vector<char*> argv;
  for (auto& a : argv_) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(exe->c_str(), argv.data());
  std::cerr << "restart failed: " << exe->string() << ": " << std::strerror(errno) << std::endl;
}

}  // namespace platform::gtk

namespace platform {

std::unique_ptr<Backend> make_default_backend() { return std::make_unique<gtk::GtkBackend>(); }

// WebKitGTK offers neither automatic correction nor text replacement.
SpellCheckerSettings system_spell_checker() { return {false, false}; }

}  // namespace platform
