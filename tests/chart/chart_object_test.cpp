// The chart object before any file is opened, and its deletion.
#include <gtest/gtest.h>

#include <memory>

#include <wx/object.h>

#include "chart/chart_orvik.h"
#include "support/log_recorder.h"

namespace {

TEST(ChartObject, DefaultsBeforeInit) {
    ChartOrvik chart;
    PlugInChartBase& base = chart;  // the host reads through the base class
    EXPECT_EQ(base.GetSize_X(), 0);
    EXPECT_EQ(base.GetSize_Y(), 0);
    EXPECT_EQ(base.GetNativeScale(), 10000);
    EXPECT_EQ(base.GetDatumString(), "WGS84");
    EXPECT_EQ(base.GetChartProjection(), PI_PROJECTION_MERCATOR);
    EXPECT_EQ(base.GetChartType(), 8);
    EXPECT_EQ(base.GetChartFamily(), 1);
    EXPECT_FALSE(base.IsReadyToRender());
    EXPECT_EQ(base.GetChartSkew(), 0.0);
    EXPECT_EQ(base.GetChartErrorFactor(), 0.0);
    EXPECT_EQ(base.GetDepthUnitId(), 0);
    EXPECT_TRUE(base.GetFullPath().IsEmpty());
    EXPECT_TRUE(base.GetName().IsEmpty());
    EXPECT_TRUE(base.GetDescription().IsEmpty());
    EXPECT_TRUE(base.GetID().IsEmpty());
    EXPECT_TRUE(base.GetSE().IsEmpty());
    EXPECT_TRUE(base.GetPubDate().IsEmpty());
    EXPECT_TRUE(base.GetDepthUnits().IsEmpty());
    EXPECT_TRUE(base.GetSoundingsDatum().IsEmpty());
    EXPECT_TRUE(base.GetExtraInfo().IsEmpty());
    EXPECT_EQ(base.GetCOVREntries(), 0);

    const wxDateTime edition = base.GetEditionDate();
    // Stops the test here if the date is invalid, because its parts could not be read below.
    ASSERT_TRUE(edition.IsValid());
    EXPECT_EQ(edition, wxDateTime(1, wxDateTime::Jan, 2000, 0, 0, 0, 0));
    // The equality above compares moments; the parts taken in local time pin the default to
    // midnight in the machine's own zone, not in UTC.
    const wxDateTime::Tm local = edition.GetTm(wxDateTime::Local);
    EXPECT_EQ(local.year, 2000);
    EXPECT_EQ(local.mon, wxDateTime::Jan);
    EXPECT_EQ(local.mday, 1);
    EXPECT_EQ(local.hour, 0);
    EXPECT_EQ(local.min, 0);
    EXPECT_EQ(local.sec, 0);
    EXPECT_EQ(local.msec, 0);
}

// Slot 0 counts as selected although no slot holds a palette yet, so the table is null until one
// is made. The stream and the raster's file are likewise null before Init.
TEST(ChartObject, OwnMembersStartAsDescribed) {
    ChartOrvik chart;
    EXPECT_EQ(chart.ColorScheme(), 0);
    EXPECT_EQ(chart.Palettes().SelectedSlot(), 0);
    EXPECT_EQ(chart.Palettes().Table(), nullptr);
    for (int slot = 0; slot < kPaletteSlotCount; slot++) EXPECT_EQ(chart.Palettes().Slot(slot), nullptr);
    EXPECT_FALSE(chart.Raster().Cache().Exists());
    EXPECT_EQ(chart.View().MaxSmoothingFactor(), 8);
    EXPECT_EQ(chart.View().Debug(), 0);
    EXPECT_EQ(static_cast<int>(chart.ReferencePoints().size()), 0);
    EXPECT_EQ(chart.Header().region3_length, 0);
    EXPECT_FALSE(chart.Georef().UsesHeaderPolynomials());
    EXPECT_EQ(chart.Stream(), nullptr);
    EXPECT_EQ(chart.Raster().File(), nullptr);
}

// The comparison is case-sensitive, so a lower-case mask would fail.
TEST(ChartObject, FileSearchMaskIsUpperCase) {
    ChartOrvik chart;
    EXPECT_EQ(chart.GetFileSearchMask(), "*.CAP");
}

TEST(ChartObject, CreatedByClassNameThroughTheClassInformation) {
    // wxWidgets looks the class up by its name string and returns null for an unregistered one, so
    // renaming the class or dropping its registration fails here. The caller owns the object.
    std::unique_ptr<wxObject> object(wxCreateDynamicObject("ChartOrvik"));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<ChartOrvik*>(object.get()), nullptr);
    EXPECT_EQ(wxString(object->GetClassInfo()->GetClassName()), "ChartOrvik");
    // IsKindOf follows the base classes recorded in the class information, whereas the
    // dynamic_cast above tests the C++ inheritance.
    EXPECT_TRUE(object->IsKindOf(wxCLASSINFO(wxObject)));
}

// Covers both ways a chart ends: leaving scope, and deletion through a wxObject pointer. The
// recorder is made first so that it is listening during both.
TEST(ChartObject, DeletionWithoutInitLogsNothing) {
    LogRecorder log;
    { ChartOrvik chart; }
    std::unique_ptr<wxObject> object(wxCreateDynamicObject("ChartOrvik"));
    // Deletes the chart now; left to the end of the scope, it would go only after the check.
    object.reset();
    EXPECT_TRUE(log.messages.empty());
}

}  // namespace
