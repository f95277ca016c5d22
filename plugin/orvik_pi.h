// The plug-in object the host receives from create_pi: it names the chart
// class this library supplies and reports its versions and icon.
#pragma once

#include <memory>

#include <wx/arrstr.h>
#include <wx/bitmap.h>

#include "raster/decode_threads.h"
#include "tolvar_plugin.h"

class orvik_pi : public tolvar_plugin_17 {
public:
    explicit orvik_pi(void* host_context);
    ~orvik_pi() override;

    int Init() override;
    bool DeInit() override;

    int GetAPIVersionMajor() override;
    int GetAPIVersionMinor() override;
    int GetPlugInVersionMajor() override;
    int GetPlugInVersionMinor() override;
    wxBitmap* GetPlugInBitmap() override;

    wxString GetCommonName() override;
    wxString GetShortDescription() override;
    wxString GetLongDescription() override;

    wxArrayString GetDynamicChartClassNameArray() override;

private:
    wxArrayString m_chart_class_names;
    std::unique_ptr<wxBitmap> m_plugin_bitmap;
    // The charts' decoding threads live as long as this object: started
    // on first use, joined when it is destroyed.
    DecodeThreads m_decode_threads;
};

// The library's entry points, exported whatever the visibility it is built
// with (plugin/exports.map names every symbol the plug-in exports).
extern "C" {
__attribute__((visibility("default"))) tolvar_plugin* create_pi(void* host_context);
__attribute__((visibility("default"))) void destroy_pi(tolvar_plugin* p);
}
