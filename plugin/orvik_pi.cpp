/*
 * Gives the host a plug-in object that offers a chart class by name. Init fills the name array
 * that GetDynamicChartClassNameArray returns, so before Init it is empty. The names and
 * descriptions are translated at each call and follow the locale current at that moment.
 */
#include "plugin/orvik_pi.h"

#include <memory>
#include <new>

#include "plugin/orvik_icon.xpm"
#include "messages/translate.h"

namespace {
constexpr const char* kCatalogue = "tolvar-orvik_pi";
constexpr const char* kChartClassName = "ChartOrvik";
}  // namespace

// The host owns the object between the two calls: ownership leaves in
// create_pi and comes back in destroy_pi.
extern "C" tolvar_plugin* create_pi(void* host_context) {
    try {
        return std::make_unique<orvik_pi>(host_context).release();
    } catch (const std::bad_alloc&) {
        // Lack of memory becomes a null result instead of an exception leaving a C entry point.
        return nullptr;
    }
}

extern "C" void destroy_pi(tolvar_plugin* p) { std::unique_ptr<tolvar_plugin> owned(p); }

orvik_pi::orvik_pi(void* host_context) : tolvar_plugin_17(host_context) {
    try {
        // The icon is optional: without memory for it the object is still built and
        // GetPlugInBitmap returns null.
        m_plugin_bitmap = std::make_unique<wxBitmap>(orvik_icon_xpm);
    } catch (const std::bad_alloc&) {
    }
}

orvik_pi::~orvik_pi() = default;

int orvik_pi::Init() {
    AddLocaleCatalog(kCatalogue);
    m_chart_class_names.Add(kChartClassName);
    return INSTALLS_PLUGIN_CHART;
}

bool orvik_pi::DeInit() { return true; }

int orvik_pi::GetAPIVersionMajor() { return 1; }
int orvik_pi::GetAPIVersionMinor() { return 5; }
int orvik_pi::GetPlugInVersionMajor() { return 1; }
int orvik_pi::GetPlugInVersionMinor() { return 2; }

// The object keeps ownership, so the pointer is good only while the plug-in lives.
wxBitmap* orvik_pi::GetPlugInBitmap() { return m_plugin_bitmap.get(); }

wxString orvik_pi::GetCommonName() { return OrvikTranslate(ORVIK_TEXT("ORVIK")); }

wxString orvik_pi::GetShortDescription() { return OrvikTranslate(ORVIK_TEXT("ORVIK PlugIn for Tolvar")); }

wxString orvik_pi::GetLongDescription() {
    return OrvikTranslate(
        ORVIK_TEXT("ORVIK PlugIn for Tolvar\nProvides support of BSB Version 4 Raster charts.\n"));
}

wxArrayString orvik_pi::GetDynamicChartClassNameArray() { return m_chart_class_names; }
