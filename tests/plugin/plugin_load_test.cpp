// The plug-in loaded through dlopen, exactly as the navigation host loads it.
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/object.h>

#include "plugin/orvik_icon.xpm"
#include "support/loaded_plugin.h"
#include "tolvar_plugin.h"

namespace {

// Checks the plug-in from the host's side of the boundary: its identity, the chart class it
// offers, its icon, and what loading and unloading do to the wxWidgets class table. Most tests
// take a plug-in object from the fixture's create and hand it back through destroy. Charts are
// made another way, by class name through wxWidgets, without any plug-in object. The icon is
// checked twice, as the bitmap the plug-in returns and as the XPM text it is compiled from.
TEST_F(LoadedPlugin, ReportsItsIdentityAndVersions) {
    tolvar_plugin* p = create(nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAPIVersionMajor(), 1);
    EXPECT_EQ(p->GetAPIVersionMinor(), 5);
    EXPECT_EQ(p->GetPlugInVersionMajor(), 1);
    EXPECT_EQ(p->GetPlugInVersionMinor(), 2);
    // No wxLocale exists here: the texts come back as written.
    EXPECT_EQ(p->GetCommonName(), "ORVIK");
    EXPECT_EQ(p->GetShortDescription(), "ORVIK PlugIn for Tolvar");
    EXPECT_EQ(p->GetLongDescription(),
              "ORVIK PlugIn for Tolvar\nProvides support of BSB Version 4 Raster charts.\n");
    // Init has not been called here, so DeInit must also succeed on its own.
    EXPECT_TRUE(p->DeInit());
    destroy(p);
}

TEST_F(LoadedPlugin, NamesItsChartClassOncePerInit) {
    tolvar_plugin* p = create(nullptr);
    ASSERT_NE(p, nullptr);
    // The list is empty until Init fills it, so a host must call Init before asking for class
    // names.
    EXPECT_TRUE(p->GetDynamicChartClassNameArray().IsEmpty());
    EXPECT_EQ(p->Init(), 4096);
    wxArrayString names = p->GetDynamicChartClassNameArray();
    ASSERT_EQ(names.GetCount(), 1u);
    EXPECT_EQ(names[0], "ChartOrvik");
    // Init appends and does not clear, so a second call leaves the same name twice. The local
    // array is a copy and has to be fetched again.
    p->Init();
    names = p->GetDynamicChartClassNameArray();
    ASSERT_EQ(names.GetCount(), 2u);
    EXPECT_EQ(names[1], "ChartOrvik");
    destroy(p);
}

TEST_F(LoadedPlugin, DestroyOfNullDoesNothing) {
    destroy(nullptr);
}

TEST_F(LoadedPlugin, IconIsAGreenPieceOnATransparentGround) {
    tolvar_plugin* p = create(nullptr);
    ASSERT_NE(p, nullptr);
    // The test does not delete the bitmap, and it finishes with it before the plug-in is
    // destroyed.
    wxBitmap* icon = p->GetPlugInBitmap();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->IsOk());
    EXPECT_EQ(icon->GetWidth(), 32);
    EXPECT_EQ(icon->GetHeight(), 32);
    wxImage image = icon->ConvertToImage();
    // A converted bitmap may carry its transparency as an alpha channel or as a mask, so both
    // forms are accepted.
    auto transparent = [&image](int x, int y) {
        if (image.HasAlpha()) return image.GetAlpha(x, y) == 0;
        return image.HasMask() && image.IsTransparent(x, y);
    };
    EXPECT_TRUE(transparent(0, 0));
    EXPECT_TRUE(transparent(31, 31));
    ASSERT_FALSE(transparent(16, 18));
    // Every opaque pixel is one of the greens from #87DE31 to #4E9A06.
    int opaque = 0;
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            if (transparent(x, y)) continue;
            opaque++;
            EXPECT_GE(image.GetGreen(x, y), 0x9A);
            EXPECT_LE(image.GetGreen(x, y), 0xDE);
            // Both ends of the range have green above red above blue: 0xDE, 0x87, 0x31 and 0x9A,
            // 0x4E, 0x06. The order catches swapped channels, which the green limits alone could
            // miss.
            EXPECT_GT(image.GetGreen(x, y), image.GetRed(x, y));
            EXPECT_GT(image.GetRed(x, y), image.GetBlue(x, y));
        }
    }
    // Without this an almost empty icon would pass, since the loop skips transparent pixels. The
    // limit is 300 of 1024.
    EXPECT_GT(opaque, 300);
    destroy(p);
}

// The icon data itself: "None" and 109 different greens, ordered from the
// light end #87DE31 to the dark end #4E9A06 with every channel moving one way.
TEST(IconData, HoldsTransparentAndOneHundredAndNineDistinctGreens) {
    int width = 0, height = 0, colours = 0, chars = 0;
    // The first XPM string holds width, height, number of colours and characters per pixel. The
    // colour count must be certain because it bounds the loop below.
    ASSERT_EQ(std::sscanf(orvik_icon_xpm[0], "%d %d %d %d", &width, &height, &colours, &chars), 4);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    ASSERT_EQ(colours, 110);
    EXPECT_EQ(chars, 2);
    // The first two characters are the colour's key in the pixel rows, so the comparison starts
    // after them.
    EXPECT_STREQ(orvik_icon_xpm[1] + 2, " c None");
    std::vector<std::array<int, 3>> greens;
    // String 1 is the transparent entry, so the greens are strings 2 to 110, which makes 109.
    for (int i = 2; i < 1 + colours; i++) {
        std::array<int, 3> c{};
        ASSERT_EQ(std::sscanf(orvik_icon_xpm[i] + 2, " c #%2x%2x%2x", &c[0], &c[1], &c[2]), 3) << orvik_icon_xpm[i];
        greens.push_back(c);
    }
    const std::set<std::array<int, 3>> distinct(greens.begin(), greens.end());
    EXPECT_EQ(distinct.size(), 109u);
    EXPECT_EQ(greens.front(), (std::array<int, 3>{0x87, 0xDE, 0x31}));
    EXPECT_EQ(greens.back(), (std::array<int, 3>{0x4E, 0x9A, 0x06}));
    // Neighbours may share a channel value, so equality is allowed here; the set above already
    // rules out two colours equal in all three.
    for (size_t i = 1; i < greens.size(); i++)
        for (int b = 0; b < 3; b++) EXPECT_LE(greens[i][b], greens[i - 1][b]) << i << " channel " << b;
}

TEST_F(LoadedPlugin, ChartsAreCreatedByClassName) {
    // No plug-in object is created: loading the library is enough to register the class.
    const wxClassInfo* info = wxClassInfo::FindClass("ChartOrvik");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(wxString(info->GetBaseClassName1()), "wxObject");
    EXPECT_EQ(info->GetBaseClassName2(), nullptr);

    wxObject* object = wxCreateDynamicObject("ChartOrvik");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassInfo(), info);
    // The wxWidgets class data names only wxObject as base, so the chart interface is reached
    // through C++ type information.
    PlugInChartBase* chart = dynamic_cast<PlugInChartBase*>(object);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetFileSearchMask(), "*.CAP");
    EXPECT_EQ(chart->GetChartType(), PI_CHART_TYPE_PLUGIN);
    EXPECT_EQ(chart->GetChartFamily(), PI_CHART_FAMILY_RASTER);
    // No file has been opened, so these are the values of a fresh chart: scale 10000 and not ready
    // to render.
    EXPECT_EQ(chart->GetNativeScale(), 10000);
    EXPECT_FALSE(chart->IsReadyToRender());
    delete chart;
}

// The library is opened directly so that this test holds the handle. dlclose only lowers a count,
// and the class would stay registered while another handle kept the library loaded.
TEST(PluginUnload, RemovesTheChartClass) {
    void* handle = dlopen(ORVIK_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    EXPECT_NE(wxClassInfo::FindClass("ChartOrvik"), nullptr);
    dlclose(handle);
    EXPECT_EQ(wxClassInfo::FindClass("ChartOrvik"), nullptr);
}

}  // namespace
