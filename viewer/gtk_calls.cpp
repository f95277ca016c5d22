/*
 * Looks up GTK, GDK and GLib functions by name once and wraps them in four calls for styling, file
 * filters, the chosen file name and screen pixels. The first wrapper used fills one shared table,
 * and its three flags say which groups of functions were found completely. Each wrapper tests its
 * flag before calling through the table, and gives up with false or an empty string otherwise. The
 * table never changes afterwards, so the first call must come when wxWidgets has already loaded
 * GTK.
 */
#include "viewer/gtk_calls.h"

#include <dlfcn.h>
#include <fnmatch.h>

#include <wx/filedlg.h>
#include <wx/image.h>

namespace gtk_calls {

namespace {

// GTK's and GLib's types as the calls below use them: opaque pointers, and
// the two plain structures they hand over.
using Pointer = void*;
// Laid out as GLib's singly linked list node, because UseByteFilters walks nodes that GTK
// allocated. The order of the members must not change.
struct SList {
    Pointer data;
    SList* next;
};
// GTK fills this and passes it to MatchesPattern, so the members must keep GTK's order and types
// even though filename alone is read here.
struct FilterInfo {
    int contains;
    const char* filename;
    const char* uri;
    const char* display_name;
    const char* mime_type;
};
constexpr int kFilterFilename = 1;           // GTK_FILE_FILTER_FILENAME
constexpr unsigned kApplicationPriority = 600;  // GTK_STYLE_PROVIDER_PRIORITY_APPLICATION

// Pointers stay null until found. A pointer may be called only under the flag of its group:
// style_ok, chooser_ok or screen_ok, each of which also covers object_set, slist_free and free.
struct Gtk {
    Pointer (*css_provider_new)() = nullptr;
    int (*css_provider_load_from_data)(Pointer, const char*, long, Pointer*) = nullptr;
    void (*add_provider_for_screen)(Pointer, Pointer, unsigned) = nullptr;
    Pointer (*screen_get_default)() = nullptr;
    Pointer (*settings_get_default)() = nullptr;
    void (*object_set)(Pointer, const char*, ...) = nullptr;
    Pointer (*file_filter_new)() = nullptr;
    void (*file_filter_set_name)(Pointer, const char*) = nullptr;
    void (*file_filter_add_pattern)(Pointer, const char*) = nullptr;
    void (*file_filter_add_custom)(Pointer, int, int (*)(const FilterInfo*, Pointer), Pointer, void (*)(Pointer)) =
        nullptr;
    void (*chooser_add_filter)(Pointer, Pointer) = nullptr;
    void (*chooser_remove_filter)(Pointer, Pointer) = nullptr;
    void (*chooser_set_filter)(Pointer, Pointer) = nullptr;
    SList* (*chooser_list_filters)(Pointer) = nullptr;
    char* (*chooser_get_filename)(Pointer) = nullptr;
    void (*slist_free)(SList*) = nullptr;
    void (*free)(Pointer) = nullptr;
    Pointer (*root_window)() = nullptr;
    Pointer (*display_default)() = nullptr;
    void (*display_sync)(Pointer) = nullptr;
    Pointer (*pixbuf_from_window)(Pointer, int, int, int, int) = nullptr;
    unsigned char* (*pixbuf_pixels)(Pointer) = nullptr;
    int (*pixbuf_rowstride)(Pointer) = nullptr;
    int (*pixbuf_channels)(Pointer) = nullptr;
    int (*pixbuf_width)(Pointer) = nullptr;
    int (*pixbuf_height)(Pointer) = nullptr;
    void (*object_unref)(Pointer) = nullptr;
    bool style_ok = false, chooser_ok = false, screen_ok = false;
};

// A library that is loaded already (never loads one).
void* Loaded(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

// Leaves null in out and returns false when the library is not loaded or lacks the name, so
// lookups can be chained with &&. The type F comes from the table's member and is not checked
// against the real function.
template <typename F>
bool Find(void* library, const char* name, F* out) {
    *out = library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    return *out != nullptr;
}

// The static is initialised by running the lambda on the first call. A failed lookup is kept as
// well: a library loaded later is not noticed.
const Gtk& Calls() {
    static const Gtk gtk = [] {
        Gtk g;
        void* gtk3 = Loaded("libgtk-3.so.0");
        void* gdk3 = Loaded("libgdk-3.so.0");
        void* gobject = Loaded("libgobject-2.0.so.0");
        void* glib = Loaded("libglib-2.0.so.0");
        // The chain stops at the first missing name and leaves the pointers after it null, so a
        // false flag says nothing about single members of its group.
        bool common = Find(gobject, "g_object_set", &g.object_set) && Find(glib, "g_slist_free", &g.slist_free) &&
                      Find(glib, "g_free", &g.free);
        g.style_ok = common && Find(gtk3, "gtk_css_provider_new", &g.css_provider_new) &&
                     Find(gtk3, "gtk_css_provider_load_from_data", &g.css_provider_load_from_data) &&
                     Find(gtk3, "gtk_style_context_add_provider_for_screen", &g.add_provider_for_screen) &&
                     Find(gdk3, "gdk_screen_get_default", &g.screen_get_default) &&
                     Find(gtk3, "gtk_settings_get_default", &g.settings_get_default);
        g.chooser_ok = common && Find(gtk3, "gtk_file_filter_new", &g.file_filter_new) &&
                       Find(gtk3, "gtk_file_filter_set_name", &g.file_filter_set_name) &&
                       Find(gtk3, "gtk_file_filter_add_pattern", &g.file_filter_add_pattern) &&
                       Find(gtk3, "gtk_file_filter_add_custom", &g.file_filter_add_custom) &&
                       Find(gtk3, "gtk_file_chooser_add_filter", &g.chooser_add_filter) &&
                       Find(gtk3, "gtk_file_chooser_remove_filter", &g.chooser_remove_filter) &&
                       Find(gtk3, "gtk_file_chooser_set_filter", &g.chooser_set_filter) &&
                       Find(gtk3, "gtk_file_chooser_list_filters", &g.chooser_list_filters) &&
                       Find(gtk3, "gtk_file_chooser_get_filename", &g.chooser_get_filename);
        // The pixel accessors live in a library of their own. If it is not loaded, screen_ok alone
        // turns false, and styling and file filters still work.
        void* pixbuf = Loaded("libgdk_pixbuf-2.0.so.0");
        g.screen_ok = common && Find(gdk3, "gdk_get_default_root_window", &g.root_window) &&
                      Find(gdk3, "gdk_display_get_default", &g.display_default) &&
                      Find(gdk3, "gdk_display_sync", &g.display_sync) &&
                      Find(gdk3, "gdk_pixbuf_get_from_window", &g.pixbuf_from_window) &&
                      Find(pixbuf, "gdk_pixbuf_get_pixels", &g.pixbuf_pixels) &&
                      Find(pixbuf, "gdk_pixbuf_get_rowstride", &g.pixbuf_rowstride) &&
                      Find(pixbuf, "gdk_pixbuf_get_n_channels", &g.pixbuf_channels) &&
                      Find(pixbuf, "gdk_pixbuf_get_width", &g.pixbuf_width) &&
                      Find(pixbuf, "gdk_pixbuf_get_height", &g.pixbuf_height) &&
                      Find(gobject, "g_object_unref", &g.object_unref);
        return g;
    }();
    return gtk;
}

// The file's own name (its bytes) against the pattern, in any letter case.
int MatchesPattern(const FilterInfo* info, Pointer pattern) {
    if (!info || !info->filename) return 0;
    const std::string path = info->filename;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // fnmatch returns 0 for a match. The pattern "*.CAP" accepts "/charts/harbour.cap", since the
    // folder is cut off first and case is folded. It takes one pattern: a semicolon would be
    // matched as an ordinary character.
    return fnmatch(static_cast<const std::string*>(pattern)->c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// GTK calls this when it drops the filter, which balances the new in UseByteFilters.
void DeletePattern(Pointer pattern) { delete static_cast<std::string*>(pattern); }

}  // namespace

bool SetApplicationStyle(const std::string& css, bool prefer_dark) {
    const Gtk& g = Calls();
    if (!g.style_ok) return false;
    // One provider serves the whole run. It is attached to the screen once, and later calls load
    // new CSS into it, which replaces the previous rules instead of stacking another sheet on top.
    static Pointer provider = nullptr;
    Pointer screen = g.screen_get_default();
    if (!screen) return false;
    if (!provider) {
        provider = g.css_provider_new();
        if (!provider) return false;
        g.add_provider_for_screen(screen, provider, kApplicationPriority);
    }
    if (!g.css_provider_load_from_data(provider, css.c_str(), static_cast<long>(css.size()), nullptr)) return false;
    // Missing settings do not count as failure, because the style sheet is already in place. The
    // property list of g_object_set must end with a null pointer.
    if (Pointer settings = g.settings_get_default())
        g.object_set(settings, "gtk-application-prefer-dark-theme", prefer_dark ? 1 : 0, nullptr);
    return true;
}

bool UseByteFilters(wxFileDialog& dialog, const std::string& chart_label, const std::string& pattern,
                    const std::string& all_label) {
    const Gtk& g = Calls();
    Pointer chooser = dialog.GetHandle();
    if (!g.chooser_ok || !chooser) return false;
    // GTK returns a fresh list whose nodes belong to the caller while the filters do not. That is
    // why removing filters during the walk leaves the links intact, and why the list alone is
    // freed.
    if (SList* filters = g.chooser_list_filters(chooser)) {
        for (SList* f = filters; f; f = f->next) g.chooser_remove_filter(chooser, f->data);
        g.slist_free(filters);
    }
    Pointer charts = g.file_filter_new();
    Pointer all = g.file_filter_new();
    if (!charts || !all) return false;
    g.file_filter_set_name(charts, chart_label.c_str());
    // The filter outlives this call, so it gets its own heap copy of the pattern and frees it
    // through DeletePattern. The flag makes GTK supply the filename member that MatchesPattern
    // reads.
    g.file_filter_add_custom(charts, kFilterFilename, MatchesPattern, new std::string(pattern), DeletePattern);
    g.file_filter_set_name(all, all_label.c_str());
    g.file_filter_add_pattern(all, "*");
    g.chooser_add_filter(chooser, charts);
    g.chooser_add_filter(chooser, all);
    // Selected after both filters are added, so that the dialog opens listing charts.
    g.chooser_set_filter(chooser, charts);
    return true;
}

std::string ChosenFile(wxFileDialog& dialog) {
    const Gtk& g = Calls();
    Pointer chooser = dialog.GetHandle();
    if (!g.chooser_ok || !chooser) return std::string();
    char* name = g.chooser_get_filename(chooser);
    if (!name) return std::string();
    // Copied before GLib's buffer is released; the caller of gtk_file_chooser_get_filename owns
    // that buffer.
    const std::string bytes = name;
    g.free(name);
    return bytes;
}

bool ScreenPixels(int x, int y, int width, int height, wxImage* image) {
    const Gtk& g = Calls();
    if (!g.screen_ok || width <= 0 || height <= 0) return false;
    // Drawing requests may still be queued on the client side. The sync waits until the server has
    // handled them, otherwise the picture could lack the latest paint.
    if (Pointer display = g.display_default()) g.display_sync(display);
    Pointer root = g.root_window();
    Pointer pixbuf = root ? g.pixbuf_from_window(root, x, y, width, height) : nullptr;
    if (!pixbuf) return false;
    const int w = g.pixbuf_width(pixbuf), h = g.pixbuf_height(pixbuf);
    const int stride = g.pixbuf_rowstride(pixbuf), channels = g.pixbuf_channels(pixbuf);
    const unsigned char* pixels = g.pixbuf_pixels(pixbuf);
    bool ok = pixels && channels >= 3 && w > 0 && h > 0;
    if (ok) {
        *image = wxImage(w, h, false);
        unsigned char* out = image->GetData();
        // Source rows may be padded, so they advance by stride, while wxImage rows are packed.
        // With w 5, three channels and stride 16, the pixel at row 1, column 2 is read from byte
        // 22 and written to byte 21. A fourth channel is skipped.
        for (int row = 0; row < h; row++)
            for (int col = 0; col < w; col++)
                for (int k = 0; k < 3; k++)
                    out[3 * (static_cast<size_t>(row) * w + col) + k] = pixels[static_cast<size_t>(row) * stride + col * channels + k];
    }
    // The pixbuf was created for this call, so it is released whether or not its format could be
    // copied.
    g.object_unref(pixbuf);
    return ok;
}

}  // namespace gtk_calls
