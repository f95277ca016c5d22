#include "plugin/orvik_pi.h"

#include <new>

#include "plugin/orvik_icon.xpm"
#include "plugin/translate.h"

namespace {
constexpr const char* kCatalogue = "tolvar-orvik_pi";
constexpr const char* kChartClassName = "ChartOrvik";
}  // namespace

extern "C" tolvar_plugin* create_pi(void* host_context) {
    return new (std::nothrow) orvik_pi(host_context);
}

extern "C" void destroy_pi(tolvar_plugin* p) {
    delete p;
}

orvik_pi::orvik_pi(void* host_context) : tolvar_plugin_17(host_context), m_plugin_bitmap(nullptr) {
    m_plugin_bitmap = new (std::nothrow) wxBitmap(orvik_icon_xpm);
}

orvik_pi::~orvik_pi() {
    delete m_plugin_bitmap;
}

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

wxBitmap* orvik_pi::GetPlugInBitmap() { return m_plugin_bitmap; }

wxString orvik_pi::GetCommonName() { return OrvikTranslate(ORVIK_TEXT("ORVIK")); }

wxString orvik_pi::GetShortDescription() { return OrvikTranslate(ORVIK_TEXT("ORVIK PlugIn for Tolvar")); }

wxString orvik_pi::GetLongDescription() {
    return OrvikTranslate(
        ORVIK_TEXT("ORVIK PlugIn for Tolvar\nProvides support of BSB Version 4 Raster charts.\n"));
}

wxArrayString orvik_pi::GetDynamicChartClassNameArray() { return m_chart_class_names; }
