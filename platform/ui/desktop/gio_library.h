#pragma once
// GIO and GObject, opened on first use. Only what the user asks for needs
// them (a notification, opening a file or a link, the file chooser); a
// program that never does so keeps about 2 MB of libraries and two GLib
// threads out of its resident memory. GLib itself is linked: HarfBuzz loads
// it anyway.
//
// Callers go through gio_lib() for every function GIO or GObject defines, and
// check loaded() first where no bus connection already proves it.

#include <gio/gio.h>

#include <string>

namespace ui::desktop {

#define NUVO_GIO_FUNCTIONS(X)                 \
    X(g_app_info_get_default_for_type)        \
    X(g_app_info_launch)                      \
    X(g_app_info_launch_default_for_uri)      \
    X(g_content_type_get_description)         \
    X(g_content_type_is_a)                    \
    X(g_dbus_address_get_for_bus_sync)        \
    X(g_dbus_connection_call)                 \
    X(g_dbus_connection_call_finish)          \
    X(g_dbus_connection_get_unique_name)      \
    X(g_dbus_connection_new_for_address_sync) \
    X(g_dbus_connection_set_exit_on_close)    \
    X(g_dbus_connection_signal_subscribe)     \
    X(g_dbus_connection_signal_unsubscribe)   \
    X(g_dbus_error_strip_remote_error)        \
    X(g_file_info_get_attribute_uint32)       \
    X(g_file_info_get_content_type)           \
    X(g_file_info_get_file_type)              \
    X(g_file_new_for_path)                    \
    X(g_file_query_info)                      \
    X(g_input_stream_read_bytes_async)        \
    X(g_input_stream_read_bytes_finish)       \
    X(g_object_unref)                         \
    X(g_subprocess_force_exit)                \
    X(g_subprocess_get_exit_status)           \
    X(g_subprocess_get_if_exited)             \
    X(g_subprocess_get_stdout_pipe)           \
    X(g_subprocess_newv)                      \
    X(g_subprocess_wait_async)                \
    X(g_subprocess_wait_finish)

struct GioLibrary {
    // Why GIO is missing; empty once every function was found.
    std::string error;
#define NUVO_GIO_POINTER(name) decltype(&::name) name = nullptr;
    NUVO_GIO_FUNCTIONS(NUVO_GIO_POINTER)
#undef NUVO_GIO_POINTER

    bool loaded() const { return error.empty(); }
};

// Opens the libraries the first time; never unloads them (GObject's types
// cannot be unregistered). Any thread.
const GioLibrary& gio_lib();

}  // namespace ui::desktop
