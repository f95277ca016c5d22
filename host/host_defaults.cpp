// Default bodies of the host's plug-in and chart interfaces. A program that
// loads the plug-in provides these, as the navigation host does; the plug-in
// library itself leaves them undefined.
#include "tolvar_plugin.h"

#include <wx/intl.h>

// Stores the pointer unchecked, and the destructor does not free it, so ownership stays outside
// this class.
tolvar_plugin::tolvar_plugin(void* host_context) : m_host_context(host_context) {}
// The destructor is the first virtual function defined outside the class, so under the Itanium C++
// ABI the vtable and type information are emitted here. The same holds for the other classes
// below.
tolvar_plugin::~tolvar_plugin() = default;
int tolvar_plugin::Init() { return 0; }
bool tolvar_plugin::DeInit() { return true; }
// The _16 and _17 classes inherit this 1.0 unchanged; a plug-in reports another version only by
// overriding these two itself.
int tolvar_plugin::GetAPIVersionMajor() { return 1; }
int tolvar_plugin::GetAPIVersionMinor() { return 0; }
int tolvar_plugin::GetPlugInVersionMajor() { return 1; }
int tolvar_plugin::GetPlugInVersionMinor() { return 0; }
// Null stands for no icon, so a caller has to test the result before using it.
wxBitmap* tolvar_plugin::GetPlugInBitmap() { return nullptr; }
wxString tolvar_plugin::GetCommonName() { return wxString("BaseClassCommonName"); }
wxString tolvar_plugin::GetShortDescription() { return wxString("Plug-in base class"); }
wxString tolvar_plugin::GetLongDescription() { return wxString("Plug-in base class"); }
// The operations down to UpdateAuiStatus do nothing or report zero or false, so a plug-in
// overrides only those it handles.
void tolvar_plugin::SetDefaults() {}
int tolvar_plugin::GetToolbarToolCount() { return 0; }
int tolvar_plugin::GetToolboxPanelCount() { return 0; }
void tolvar_plugin::SetupToolboxPanel(int, wxNotebook*) {}
void tolvar_plugin::OnCloseToolboxPanel(int, int) {}
void tolvar_plugin::ShowPreferencesDialog(wxWindow*) {}
bool tolvar_plugin::RenderOverlay(wxDC*, PlugIn_ViewPort*) { return false; }
void tolvar_plugin::SetCursorLatLon(double, double) {}
void tolvar_plugin::SetCurrentViewPort(PlugIn_ViewPort&) {}
void tolvar_plugin::SetPositionFix(double, double, double, double) {}
void tolvar_plugin::SetNMEASentence(wxString&) {}
void tolvar_plugin::SetAISSentence(wxString&) {}
void tolvar_plugin::ProcessParentResize(int, int) {}
void tolvar_plugin::SetColorScheme(PI_ColorScheme) {}
void tolvar_plugin::OnToolbarToolCallback(int) {}
void tolvar_plugin::OnContextMenuItemCallback(int) {}
void tolvar_plugin::UpdateAuiStatus() {}
wxArrayString tolvar_plugin::GetDynamicChartClassNameArray() { return wxArrayString(); }

// The context is passed down to tolvar_plugin, which holds the single copy. Each derived class
// adds its virtuals after the inherited ones, so the earlier slots keep their places.
tolvar_plugin_16::tolvar_plugin_16(void* host_context) : tolvar_plugin(host_context) {}
tolvar_plugin_16::~tolvar_plugin_16() = default;
bool tolvar_plugin_16::RenderOverlayMulti(wxDC*, PlugIn_ViewPort*, int) { return false; }
void tolvar_plugin_16::SetPluginMessage(wxString&, wxString&) {}

tolvar_plugin_17::tolvar_plugin_17(void* host_context) : tolvar_plugin_16(host_context) {}
tolvar_plugin_17::~tolvar_plugin_17() = default;
bool tolvar_plugin_17::RenderGLOverlay(void*, PlugIn_ViewPort*) { return false; }
void tolvar_plugin_17::OnMessageFromHost(const wxString&) {}

// The initialisers follow the declaration order, which is the order members are built in. The
// strings start empty and the edition date starts invalid through their own constructors.
PlugInChartBase::PlugInChartBase()
    : m_chart_type(PI_CHART_TYPE_UNKNOWN),
      m_chart_family(PI_CHART_FAMILY_UNKNOWN),
      m_projection(PI_PROJECTION_UNKNOWN),
      m_native_scale(0),
      m_chart_skew(0),
      m_ready_to_render(false),
      m_depth_unit_id(PI_DEPTH_UNIT_UNKNOWN),
      m_chart_error_factor(0) {}
PlugInChartBase::~PlugInChartBase() = default;

wxString PlugInChartBase::GetFileSearchMask() { return wxEmptyString; }
// Touches no member, so IsReadyToRender stays false until a chart class sets the flag.
int PlugInChartBase::Init(const wxString&, int) { return 0; }
void PlugInChartBase::SetColorScheme(int, bool) {}
// Both limits ignore their arguments: the defaults span 1 to 20,000,000 for any canvas.
double PlugInChartBase::GetNormalScaleMin(double, bool) { return 1.0; }
double PlugInChartBase::GetNormalScaleMax(double, int) { return 2.0e7; }
double PlugInChartBase::GetNearestPreferredScalePPM(double target_scale_ppm) { return target_scale_ppm; }
// The extent is not written, so on false the caller's bounds hold whatever they held before.
bool PlugInChartBase::GetChartExtent(_ExtentPI*) { return false; }

// A reference result needs an object that outlives the call, hence one static bitmap, built on
// first use and shared by every chart that keeps this default. Changing it through the reference
// changes it for all of them.
wxBitmap& PlugInChartBase::RenderRegionView(const PlugIn_ViewPort&, const wxRegion&) {
    static wxBitmap empty;
    return empty;
}
bool PlugInChartBase::AdjustVP(PlugIn_ViewPort&, PlugIn_ViewPort&) { return false; }
// The region is neither cleared nor filled; it stays as the caller passed it.
void PlugInChartBase::GetValidCanvasRegion(const PlugIn_ViewPort&, wxRegion*) {}

// Zero entries match the null table head below: a loop over the entries never reaches it.
int PlugInChartBase::GetCOVREntries() { return 0; }
int PlugInChartBase::GetCOVRTablePoints(int) { return 0; }
int PlugInChartBase::GetCOVRTablenPoints(int) { return 0; }
float* PlugInChartBase::GetCOVRTableHead(int) { return nullptr; }
wxBitmap* PlugInChartBase::GetThumbnail(int, int, int) { return nullptr; }

// The getters down to GetEditionDate return by value, so a caller cannot alter the chart through
// them. This one alone is const, and an override must be const too.
wxString PlugInChartBase::GetFullPath() const { return m_full_path; }
ChartTypeEnumPI PlugInChartBase::GetChartType() { return m_chart_type; }
ChartFamilyEnumPI PlugInChartBase::GetChartFamily() { return m_chart_family; }
TolvarProjTypePI PlugInChartBase::GetChartProjection() { return m_projection; }
wxString PlugInChartBase::GetName() { return m_name; }
wxString PlugInChartBase::GetDescription() { return m_description; }
wxString PlugInChartBase::GetID() { return m_id; }
wxString PlugInChartBase::GetSE() { return m_se; }
wxString PlugInChartBase::GetDepthUnits() { return m_depth_units; }
wxString PlugInChartBase::GetSoundingsDatum() { return m_soundings_datum; }
wxString PlugInChartBase::GetDatumString() { return m_datum_name; }
wxString PlugInChartBase::GetExtraInfo() { return m_extra_info; }
wxString PlugInChartBase::GetPubDate() { return m_pub_date; }
double PlugInChartBase::GetChartErrorFactor() { return m_chart_error_factor; }
ChartDepthUnitTypePI PlugInChartBase::GetDepthUnitId() { return m_depth_unit_id; }
bool PlugInChartBase::IsReadyToRender() { return m_ready_to_render; }
int PlugInChartBase::GetNativeScale() { return m_native_scale; }
double PlugInChartBase::GetChartSkew() { return m_chart_skew; }
wxDateTime PlugInChartBase::GetEditionDate() { return m_edition_date; }

void PlugInChartBase::ComputeSourceRectangle(const PlugIn_ViewPort&, wxRect*) {}
double PlugInChartBase::GetRasterScaleFactor() { return 1.0; }
bool PlugInChartBase::GetChartBits(wxRect&, unsigned char*, int) { return false; }
int PlugInChartBase::GetSize_X() { return 0; }
int PlugInChartBase::GetSize_Y() { return 0; }
// The outputs are set even without a georeference, so a caller never reads uninitialised values;
// every position gives pixel (0, 0).
void PlugInChartBase::latlong_to_chartpix(double, double, double& pixx, double& pixy) {
    pixx = 0;
    pixy = 0;
}

bool AddLocaleCatalog(wxString catalog) {
    // wxGetLocale returns null while no wxLocale is set. The test comes first so that this case
    // yields false, as a failed load does.
    wxLocale* locale = wxGetLocale();
    return locale != nullptr && locale->AddCatalog(catalog);
}
