// Our declarations of the navigation host's plug-in and chart interfaces, as
// this plug-in uses them. The host defines these classes and their default
// bodies; a plug-in builds against the declarations and leaves the symbols
// to the program that loads it. The order of the virtual operations is the
// host's slot order and must not change.
#pragma once

#include <wx/arrstr.h>
#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/object.h>
#include <wx/region.h>
#include <wx/string.h>

class wxDC;
class wxMenu;
class wxWindow;
class wxNotebook;

#include "tolvar_plugin_enums.h"

// The host's view of the canvas it wants drawn.
struct PlugIn_ViewPort {
    double clat = 0;            // centre latitude, degrees
    double clon = 0;            // centre longitude, degrees
    double view_scale_ppm = 0;  // view pixels per projected metre
    double skew = 0;            // degrees
    double rotation = 0;        // radians
    float chart_scale = 0;
    int pix_width = 0;
    int pix_height = 0;
    wxRect rv_rect;
    bool b_quilt = false;
    int m_projection_type = 0;
    double lat_min = 0, lat_max = 0, lon_min = 0, lon_max = 0;
    bool bValid = false;
};

// Geographic bounds of a chart.
struct _ExtentPI {
    double SLAT = 0;
    double WLON = 0;
    double NLAT = 0;
    double ELON = 0;
};

class PlugIn_ViewPortRef;

// The host's classes and functions are the host's, whatever the visibility
// a plug-in is built with: a plug-in refers to them, and the host's
// program provides them.
#define TOLVAR_API __attribute__((visibility("default")))

// Plug-in base classes. The host calls the operations through these tables.
class TOLVAR_API tolvar_plugin {
public:
    explicit tolvar_plugin(void* host_context);
    virtual ~tolvar_plugin();

    virtual int Init();
    virtual bool DeInit();

    virtual int GetAPIVersionMajor();
    virtual int GetAPIVersionMinor();
    virtual int GetPlugInVersionMajor();
    virtual int GetPlugInVersionMinor();
    virtual wxBitmap* GetPlugInBitmap();

    virtual wxString GetCommonName();
    virtual wxString GetShortDescription();
    virtual wxString GetLongDescription();

    // User-interface, overlay and navigation-data operations (17); this
    // plug-in uses none of them.
    virtual void SetDefaults();
    virtual int GetToolbarToolCount();
    virtual int GetToolboxPanelCount();
    virtual void SetupToolboxPanel(int page_sel, wxNotebook* notebook);
    virtual void OnCloseToolboxPanel(int page_sel, int ok_apply_cancel);
    virtual void ShowPreferencesDialog(wxWindow* parent);
    virtual bool RenderOverlay(wxDC* dc, PlugIn_ViewPort* vp);
    virtual void SetCursorLatLon(double lat, double lon);
    virtual void SetCurrentViewPort(PlugIn_ViewPort& vp);
    virtual void SetPositionFix(double lat, double lon, double cog, double sog);
    virtual void SetNMEASentence(wxString& sentence);
    virtual void SetAISSentence(wxString& sentence);
    virtual void ProcessParentResize(int x, int y);
    virtual void SetColorScheme(PI_ColorScheme cs);
    virtual void OnToolbarToolCallback(int id);
    virtual void OnContextMenuItemCallback(int id);
    virtual void UpdateAuiStatus();

    virtual wxArrayString GetDynamicChartClassNameArray();

protected:
    void* m_host_context;
};

class TOLVAR_API tolvar_plugin_16 : public tolvar_plugin {
public:
    explicit tolvar_plugin_16(void* host_context);
    ~tolvar_plugin_16() override;
    virtual bool RenderOverlayMulti(wxDC* dc, PlugIn_ViewPort* vp, int canvas_index);
    virtual void SetPluginMessage(wxString& message_id, wxString& message_body);
};

class TOLVAR_API tolvar_plugin_17 : public tolvar_plugin_16 {
public:
    explicit tolvar_plugin_17(void* host_context);
    ~tolvar_plugin_17() override;
    virtual bool RenderGLOverlay(void* gl_context, PlugIn_ViewPort* vp);
    virtual void OnMessageFromHost(const wxString& message);
};

// The chart base class. The attributes live here; the host reads them through
// the getters, which a chart class normally does not override.
class TOLVAR_API PlugInChartBase : public wxObject {
public:
    PlugInChartBase();
    ~PlugInChartBase() override;

    virtual wxString GetFileSearchMask();
    virtual int Init(const wxString& full_path, int init_flags);
    virtual void SetColorScheme(int cs, bool bApplyImmediate);

    virtual double GetNormalScaleMin(double canvas_scale_factor, bool b_allow_overzoom);
    virtual double GetNormalScaleMax(double canvas_scale_factor, int canvas_width);
    virtual double GetNearestPreferredScalePPM(double target_scale_ppm);

    virtual bool GetChartExtent(_ExtentPI* pext);

    virtual wxBitmap& RenderRegionView(const PlugIn_ViewPort& VPoint, const wxRegion& Region);
    virtual bool AdjustVP(PlugIn_ViewPort& vp_last, PlugIn_ViewPort& vp_proposed);
    virtual void GetValidCanvasRegion(const PlugIn_ViewPort& VPoint, wxRegion* pValidRegion);

    virtual int GetCOVREntries();
    virtual int GetCOVRTablePoints(int iTable);
    virtual int GetCOVRTablenPoints(int iTable);
    virtual float* GetCOVRTableHead(int iTable);

    virtual wxBitmap* GetThumbnail(int tnx, int tny, int cs);

    virtual wxString GetFullPath() const;
    virtual ChartTypeEnumPI GetChartType();
    virtual ChartFamilyEnumPI GetChartFamily();
    virtual TolvarProjTypePI GetChartProjection();
    virtual wxString GetName();
    virtual wxString GetDescription();
    virtual wxString GetID();
    virtual wxString GetSE();
    virtual wxString GetDepthUnits();
    virtual wxString GetSoundingsDatum();
    virtual wxString GetDatumString();
    virtual wxString GetExtraInfo();
    virtual wxString GetPubDate();
    virtual double GetChartErrorFactor();
    virtual ChartDepthUnitTypePI GetDepthUnitId();
    virtual bool IsReadyToRender();
    virtual int GetNativeScale();
    virtual double GetChartSkew();
    virtual wxDateTime GetEditionDate();

    virtual void ComputeSourceRectangle(const PlugIn_ViewPort& vp, wxRect* pSourceRect);
    virtual double GetRasterScaleFactor();
    virtual bool GetChartBits(wxRect& source, unsigned char* pPix, int sub_samp);
    virtual int GetSize_X();
    virtual int GetSize_Y();
    virtual void latlong_to_chartpix(double lat, double lon, double& pixx, double& pixy);

protected:
    ChartTypeEnumPI m_chart_type;
    ChartFamilyEnumPI m_chart_family;
    wxString m_full_path;
    TolvarProjTypePI m_projection;
    int m_native_scale;
    double m_chart_skew;
    wxDateTime m_edition_date;
    bool m_ready_to_render;
    wxString m_name;
    wxString m_description;
    wxString m_id;
    wxString m_se;
    wxString m_soundings_datum;
    wxString m_datum_name;
    wxString m_pub_date;
    wxString m_depth_units;
    wxString m_extra_info;
    ChartDepthUnitTypePI m_depth_unit_id;
    double m_chart_error_factor;
};

// Adds a translation catalogue to the current wxLocale. Provided by the host.
extern "C++" TOLVAR_API bool AddLocaleCatalog(wxString catalog);
