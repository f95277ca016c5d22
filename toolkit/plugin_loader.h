// Loads the plug-in library the way the navigation host does: dlopen with
// immediate binding, create_pi, Init, then charts created by class name
// through wxWidgets' class information.
#pragma once

#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "chart/chart_query.h"
#include "tolvar_plugin.h"

// What the programs may ask of a fully opened chart of the plug-in
// (chart/chart_query.h), found in the loaded library by name: its
// georeference as a plain struct, conversions between positions and
// fractional chart pixels, and between positions and the pixels of a given
// view, none depending on a view set up before.
struct ChartQuery {
    OrvikChartGeoreferenceFunction georeference = nullptr;
    OrvikChartPositionToPixelFunction position_to_pixel = nullptr;
    OrvikChartPixelToPositionFunction pixel_to_position = nullptr;
    OrvikChartDatumOffsetsFunction datum_offsets = nullptr;
    OrvikChartViewPixelToPositionFunction view_pixel_to_position = nullptr;
    OrvikChartPositionToViewPixelFunction position_to_view_pixel = nullptr;

    // What the georeference of the export commands needs (the view
    // conversions are the viewer's).
    bool complete() const { return georeference && position_to_pixel && pixel_to_position && datum_offsets; }
};

class PluginLoader {
public:
    PluginLoader() = default;
    ~PluginLoader();
    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads the library and initialises the plug-in object. On failure,
    // error() says why.
    bool Load(const std::string& library_path);

    tolvar_plugin* plugin() const { return m_plugin; }
    int capabilities() const { return m_capabilities; }
    const wxArrayString& chart_classes() const { return m_chart_classes; }
    const std::string& error() const { return m_error; }
    const std::string& path() const { return m_path; }

    // A new chart of the plug-in's first chart class, or null.
    PlugInChartBase* CreateChart() const;

    // The library's chart query; complete() is false for a library that
    // has none.
    const ChartQuery& query() const { return m_query; }

    // Where the plug-in library is looked for when none is named: beside
    // the program, in ../lib/orvik beside it, then in the build folder.
    static std::string DefaultLibraryPath();

private:
    void* m_handle = nullptr;
    tolvar_plugin* m_plugin = nullptr;
    void (*m_destroy)(tolvar_plugin*) = nullptr;
    int m_capabilities = 0;
    wxArrayString m_chart_classes;
    ChartQuery m_query;
    std::string m_error;
    std::string m_path;
};
