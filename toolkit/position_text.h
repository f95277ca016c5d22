// Positions as people write them: decimal degrees ("-1.5") or degrees and
// decimal minutes with a hemisphere ("50°00.3'N", "1 02.0 W", "N50 00.3").
#pragma once

#include <string>

enum class Axis { kLatitude, kLongitude };

// One angle. A hemisphere letter (N/S for latitudes, E/W for longitudes,
// either case, before or after the number) sets the sign; with a letter the
// number itself must not carry one. Minutes (below 60) and seconds (below
// 60) may follow the degrees, separated by a degree sign, "'", '"' or blanks.
bool ParseAngle(const std::string& text, Axis axis, double* degrees);

// A latitude and a longitude in one text: "50°00.3'N 1°02.0'W",
// "50.005, -1.033", "N50 00.3 W1 02". False when it does not read as one.
bool ParsePosition(const std::string& text, double* lat, double* lon);

// Degrees and decimal minutes, hemisphere last: "58° 53.998' N".
std::string FormatDegreesMinutes(double degrees, Axis axis);
