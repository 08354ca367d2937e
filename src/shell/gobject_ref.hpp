#pragma once
// Owning handles for the GLib, GTK and WebKit references the shell keeps:
// each lets its reference go when it goes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace norvik::shell {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct BytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
struct UserScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
};
struct ApplicationInfoUnref {
    void operator()(WebKitApplicationInfo* info) const { webkit_application_info_unref(info); }
};

// A GObject reference: one the handle was given (adopted), or one it takes.
template <typename T>
using ObjectRef = std::unique_ptr<T, ObjectUnref>;
using BytesRef = std::unique_ptr<GBytes, BytesUnref>;
using ErrorRef = std::unique_ptr<GError, ErrorFree>;
using UserScriptRef = std::unique_ptr<WebKitUserScript, UserScriptUnref>;
using ApplicationInfoRef = std::unique_ptr<WebKitApplicationInfo, ApplicationInfoUnref>;

// Takes a new reference to an object the caller does not own.
template <typename T>
ObjectRef<T> take_ref(T* object) {
    return ObjectRef<T>(static_cast<T*>(g_object_ref(object)));
}

}  // namespace norvik::shell
