// The maker's texts for the user, marked for the catalogue; the loading
// program translates them when it prints them.
#pragma once

#ifndef UI_TEXT
// Expands to the bare literal, so the mark costs nothing at run time; a definition made before
// this header is included takes its place.
#define UI_TEXT(s) s
#endif

namespace orvik_make {

// MakeFailure::text holds such a pointer without copying it, which works because literals last as
// long as the module stays loaded.
constexpr const char* kTextNoSuchInput = UI_TEXT("no such file");
constexpr const char* kTextInputIsFolder = UI_TEXT("the input is a folder, not an image");
constexpr const char* kTextInputUnreadable = UI_TEXT("not an image that GDAL reads");
constexpr const char* kTextInputEmpty = UI_TEXT("the image has no pixels");
// The figures are written out by hand and must follow InputImage::kMaxSide and kMaxPixels: 2^31 is
// 2147483648.
constexpr const char* kTextInputTooLarge =
    UI_TEXT("the image is larger than a chart can be (at most 1000000 pixels a side, 2^31 pixels in all)");
constexpr const char* kTextInputNot8Bit = UI_TEXT("only images of 8-bit bands can be made into charts");
// Goes with the --srs value as its detail, where the other refusals of the input name the file.
constexpr const char* kTextBadSrs = UI_TEXT("--srs is not a coordinate reference system that GDAL knows");
// For a file that has a geotransform or at least three control points, but no CRS to read them in.
constexpr const char* kTextNoCrs =
    UI_TEXT("the image has a georeference but no coordinate reference system: give --srs");
constexpr const char* kTextNoGeoreference = UI_TEXT(
    "the image has no coordinate reference system and no control points: give --srs (with a world file) or --gcp");
constexpr const char* kTextNoTransformation = UI_TEXT("no transformation from the image's georeference to WGS 84");
constexpr const char* kTextNoPosition = UI_TEXT("the image's georeference gives no position for part of the image");
// Points on one line leave the affine map undetermined across it, however many there are.
constexpr const char* kTextControlPointsTooFew =
    UI_TEXT("--gcp needs at least three control points that do not lie on one line");
constexpr const char* kTextControlPointsOff =
    UI_TEXT("a control point lies farther from the fit than the bound (see the residuals; --force accepts it)");
// The 85 repeats kMercatorLatitudeLimit in words, so the two have to change together.
constexpr const char* kTextMercatorPole =
    UI_TEXT("a Mercator chart cannot reach beyond 85 degrees of latitude: use --projection transverse-mercator");
constexpr const char* kTextChartTooLarge =
    UI_TEXT("the chart would be larger than the plug-in opens (1000000 pixels a side, 2^31 pixels in all)");
constexpr const char* kTextOutputExists = UI_TEXT("the output exists (--force replaces it)");
constexpr const char* kTextOutputIsFolder = UI_TEXT("the output is a folder");
constexpr const char* kTextOutputIsInput = UI_TEXT("the output is the input");
constexpr const char* kTextOutputFolder = UI_TEXT("the output's folder is not writable");
constexpr const char* kTextOutputCreate = UI_TEXT("the output could not be created");
constexpr const char* kTextWriteFailed = UI_TEXT("the chart could not be written");
constexpr const char* kTextReadFailed = UI_TEXT("the image's pixels could not be read");
constexpr const char* kTextNoValidPixels = UI_TEXT("the image has no valid pixel (all transparent or nodata)");
constexpr const char* kTextQuantiseFailed = UI_TEXT("the image's colours could not be reduced");
constexpr const char* kTextInterrupted = UI_TEXT("interrupted: no chart written");
constexpr const char* kTextNotCommitted = UI_TEXT("the chart could not be put in place");

}  // namespace orvik_make
