/*
 * Both entry points wrap the function in a heap-held task and attach it as a one-shot GLib source
 * on the default context. The source owns the task and deletes it when the source is removed.
 */
#include "gtk/timers.hpp"

#include <glib.h>

namespace platform::gtk {

namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  // Removing the source after its first run makes each task fire exactly once, and that removal
  // frees the task through delete_task.
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

// Attached to the default context from any thread; its loop is the main thread's.
void attach(GSource* source, Task fn) {
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new Task(std::move(fn)), delete_task);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace

void GtkTimers::run_later(std::chrono::milliseconds delay, std::function<void()> fn) {
  attach(g_timeout_source_new(static_cast<guint>(delay.count())), std::move(fn));
}

void post_to_main(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) {
    fn();
    return;
  }
  attach(g_idle_source_new(), std::move(fn));
}

}  // namespace platform::gtk
