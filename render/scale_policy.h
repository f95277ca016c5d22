// Preferred display scales of a chart: power-of-two multiples and fractions
// of its native resolution.
#pragma once

// The power-of-two multiple or fraction of native_ppm preferred near target,
// between native_ppm × min_fraction and native_ppm × max_magnification; one
// within 5 % of target is taken as it stands.
double NearestPowerOfTwoPPM(double native_ppm, double target, double min_fraction, double max_magnification);
