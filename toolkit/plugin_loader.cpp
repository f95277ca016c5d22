#include "toolkit/plugin_loader.h"
#include "toolkit/program_directory.h"

#include <dlfcn.h>
#include <unistd.h>

#include <wx/object.h>

namespace {

bool IsFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

std::string PluginLoader::DefaultLibraryPath() {
    const std::string dir = ProgramDirectory();
    const char* name = "liborvik_pi.so";
    for (const std::string& candidate : {dir + "/" + name, dir + "/../lib/orvik/plugins/" + name}) {
        if (IsFile(candidate)) return candidate;
    }
#ifdef ORVIK_PLUGIN_DIR
    return std::string(ORVIK_PLUGIN_DIR) + "/" + name;
#else
    return dir + "/" + name;
#endif
}

bool PluginLoader::Load(const std::string& library_path) {
    m_path = library_path;
    // The plug-in leaves the host's symbols undefined, as a real plug-in
    // does. The host's bodies came with the command's module, whose
    // libraries are local to it: they are made global here so that the
    // plug-in finds them (a program linked with them has them global
    // already, and this does nothing).
    dlopen("libtolvar_host.so", RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
    m_handle = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* why = dlerror();
        m_error = std::string("cannot load the plug-in: ") + (why ? why : library_path);
        return false;
    }
    using CreateFunction = tolvar_plugin* (*)(void*);
    using DestroyFunction = void (*)(tolvar_plugin*);
    auto create = reinterpret_cast<CreateFunction>(dlsym(m_handle, "create_pi"));
    m_destroy = reinterpret_cast<DestroyFunction>(dlsym(m_handle, "destroy_pi"));
    if (!create || !m_destroy) {
        m_error = "the library has no create_pi or destroy_pi: " + library_path;
        return false;
    }
    m_plugin = create(nullptr);
    if (!m_plugin) {
        m_error = "create_pi returned no plug-in object";
        return false;
    }
    m_query.georeference = reinterpret_cast<OrvikChartGeoreferenceFunction>(dlsym(m_handle, ORVIK_CHART_GEOREFERENCE_SYMBOL));
    m_query.position_to_pixel =
        reinterpret_cast<OrvikChartPositionToPixelFunction>(dlsym(m_handle, ORVIK_CHART_POSITION_TO_PIXEL_SYMBOL));
    m_query.pixel_to_position =
        reinterpret_cast<OrvikChartPixelToPositionFunction>(dlsym(m_handle, ORVIK_CHART_PIXEL_TO_POSITION_SYMBOL));
    m_query.datum_offsets = reinterpret_cast<OrvikChartDatumOffsetsFunction>(dlsym(m_handle, ORVIK_CHART_DATUM_OFFSETS_SYMBOL));
    m_query.view_pixel_to_position = reinterpret_cast<OrvikChartViewPixelToPositionFunction>(
        dlsym(m_handle, ORVIK_CHART_VIEW_PIXEL_TO_POSITION_SYMBOL));
    m_query.position_to_view_pixel = reinterpret_cast<OrvikChartPositionToViewPixelFunction>(
        dlsym(m_handle, ORVIK_CHART_POSITION_TO_VIEW_PIXEL_SYMBOL));
    m_capabilities = m_plugin->Init();
    m_chart_classes = m_plugin->GetDynamicChartClassNameArray();
    if (m_chart_classes.IsEmpty()) {
        m_error = "the plug-in names no chart class";
        return false;
    }
    return true;
}

PlugInChartBase* PluginLoader::CreateChart() const {
    if (m_chart_classes.IsEmpty()) return nullptr;
    wxObject* object = wxCreateDynamicObject(m_chart_classes[0]);
    // The class is registered with wxObject as its base, so wxDynamicCast
    // cannot see PlugInChartBase; the C++ cast can.
    PlugInChartBase* chart = dynamic_cast<PlugInChartBase*>(object);
    if (!chart) delete object;
    return chart;
}

PluginLoader::~PluginLoader() {
    if (m_plugin) {
        m_plugin->DeInit();
        m_destroy(m_plugin);
    }
    if (m_handle) dlclose(m_handle);
}
