// Formulas from J. P. Snyder, "Map Projections: A Working Manual", USGS
// Professional Paper 1395 (1987): ellipsoidal Mercator (7-7, 7-9 with the
// conformal-latitude series 3-5), Transverse Mercator forward (8-9, 8-10 with
// the meridian arc 3-21) and inverse (8-17, 8-18 with the footpoint 3-26),
// and the ellipsoidal (American) Polyconic forward (18-13 to 18-17) and its
// Newton-Raphson inverse (18-18 to 18-22), all on WGS 84 with the constants
// below.
// Each formula is evaluated in the order written there; the georeference
// depends on forward and inverse matching bit for bit across builds.
#include "georef/projections.h"

#include <cmath>

#include "georef/wgs84.h"

namespace {

constexpr double kA = kWgs84SemiMajorAxis;
constexpr double kE2 = kWgs84EccentricitySquared;
constexpr double kEp2 = kWgs84SecondEccentricitySquared;

// The Mercator radius builds in the 0.9996 scale of the charts' grids.
constexpr double kMercatorRadius = 6375585.745200001;          // 0.9996 * a
constexpr double kMercatorMetresPerDegree = 111274.96299695627;  // R * pi / 180

// Latitude from conformal latitude (3-5), series to e^8.
constexpr double kConformalC2 = 0.003356551468879662;   // e2/2 + 5e4/24 + e6/12 + 13e8/360
constexpr double kConformalC4 = 6.571872710795237e-6;   // 7e4/48 + 29e6/240 + 811e8/11520
constexpr double kConformalC6 = 1.7645643387019855e-8;  // 7e6/120 + 81e8/1120
constexpr double kConformalC8 = 5.328478444752096e-11;  // 4279e8/161280

// Meridian arc (3-21), series to e^6.
constexpr double kMeridianM1 = 0.9983242984527954;      // 1 - e2/4 - 3e4/64 - 5e6/256
constexpr double kMeridianM2 = 0.002514607060518705;    // 3e2/8 + 3e4/32 + 45e6/1024
constexpr double kMeridianM4 = 2.6390465943376213e-6;   // 15e4/256 + 45e6/1024
constexpr double kMeridianM6 = 3.4180460865957878e-9;   // 35e6/3072

// Multiples of e'^2 that appear in the Transverse Mercator series.
constexpr double k58Ep2 = 0.39089081105203316;
constexpr double k330Ep2 = 2.224033924951223;
constexpr double k9Ep2 = 0.060655470680487905;
constexpr double k252Ep2 = 1.6983531790536615;
constexpr double k8Ep2 = 0.05391597393821147;

constexpr double kAM1 = 6367449.145960817;             // a * M1
constexpr double kAOneMinusE2 = 6335439.3272928195;    // a * (1 - e^2)

// Meridian arc from the equator (3-21), metres.
double MeridianArc(double phi) {
    return kA * (kMeridianM1 * phi - kMeridianM2 * std::sin(2.0 * phi) + kMeridianM4 * std::sin(4.0 * phi) -
                 kMeridianM6 * std::sin(6.0 * phi));
}

double Eccentricity() {
    static const double e = std::sqrt(kE2);
    return e;
}

// e1 of the footpoint latitude series (3-24).
double FootpointE1() {
    static const double root = std::sqrt(1.0 - kE2);
    static const double e1 = (1.0 - root) / (1.0 + root);
    return e1;
}

// Mercator northing of latitude phi (radians) before the origin is removed.
double MercatorY(double phi) {
    const double e = Eccentricity();
    const double esin = e * std::sin(phi);
    return kMercatorRadius *
           std::log(std::tan(kPi / 4.0 + phi / 2.0) * std::pow((1.0 - esin) / (1.0 + esin), e / 2.0));
}

}  // namespace

void MercatorForward(double lat, double lon, double lat0, double lon0, double& x, double& y) {
    x = kMercatorRadius * (lon - lon0) * kDegToRad;
    y = MercatorY(lat * kDegToRad) - MercatorY(lat0 * kDegToRad);
}

void MercatorInverse(double x, double y, double lat0, double lon0, double& lat, double& lon) {
    lon = lon0 + x / kMercatorMetresPerDegree;
    const double t = std::exp((y + MercatorY(lat0 * kDegToRad)) / kMercatorRadius);
    const double chi = 2.0 * std::atan(t) - kPi / 2.0;
    const double phi = chi + kConformalC2 * std::sin(2.0 * chi) + kConformalC4 * std::sin(4.0 * chi) +
                       kConformalC6 * std::sin(6.0 * chi) + kConformalC8 * std::sin(8.0 * chi);
    lat = phi * kRadToDeg;
}

void TransverseMercatorForward(float lat, float lon, float lon0, double& x, double& y) {
    TransverseMercatorForwardExact(lat, lon, lon0, x, y);
}

void TransverseMercatorForwardExact(double lat, double lon, double lon0, double& x, double& y) {
    const double phi = lat * kDegToRad;
    const double dlam = lon * kDegToRad - lon0 * kDegToRad;

    const double sin_phi = std::sin(phi);
    const double cos_phi = std::cos(phi);
    const double tan_phi = std::tan(phi);
    const double n = kA / std::sqrt(1.0 - kE2 * sin_phi * sin_phi);
    const double t = tan_phi * tan_phi;
    const double c = kEp2 * cos_phi * cos_phi;
    const double a1 = cos_phi * dlam;
    const double a2 = a1 * a1;
    const double a3 = a2 * a1;
    const double a4 = a2 * a2;
    const double a5 = a4 * a1;
    const double a6 = a4 * a2;

    const double m = kA * (kMeridianM1 * phi - kMeridianM2 * std::sin(2.0 * phi) +
                           kMeridianM4 * std::sin(4.0 * phi) - kMeridianM6 * std::sin(6.0 * phi));

    x = n * (a1 + (1.0 - t + c) * a3 / 6.0 + (5.0 - 18.0 * t + t * t + 72.0 * c - k58Ep2) * a5 / 120.0);
    y = m + n * tan_phi *
                (a2 / 2.0 + (5.0 - t + 9.0 * c + 4.0 * c * c) * a4 / 24.0 +
                 (61.0 - 58.0 * t + t * t + 600.0 * c - k330Ep2) * a6 / 720.0);
}

void TransverseMercatorInverse(double x, double y, double lon0, double& lat, double& lon) {
    const double e1 = FootpointE1();
    const double e1_2 = e1 * e1;
    const double e1_3 = e1_2 * e1;
    const double e1_4 = e1_2 * e1_2;
    const double mu = y / kAM1;

    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1_3 / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1_2 / 16.0 - 55.0 * e1_4 / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1_3 / 96.0) * std::sin(6.0 * mu);

    const double sin_phi1 = std::sin(phi1);
    const double cos_phi1 = std::cos(phi1);
    const double tan_phi1 = std::tan(phi1);
    const double w = 1.0 - kE2 * sin_phi1 * sin_phi1;
    const double n1 = kA / std::sqrt(w);
    const double t1 = tan_phi1 * tan_phi1;
    const double c1 = kEp2 * cos_phi1 * cos_phi1;
    const double r1 = kAOneMinusE2 / std::pow(w, 1.5);
    const double d = x / n1;
    const double d2 = d * d;
    const double d3 = d2 * d;
    const double d4 = d2 * d2;
    const double d5 = d4 * d;
    const double d6 = d4 * d2;

    const double phi =
        phi1 - (n1 * tan_phi1 / r1) *
                   (d2 / 2.0 - (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - k9Ep2) * d4 / 24.0 +
                    (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - k252Ep2 - 3.0 * c1 * c1) * d6 / 720.0);
    const double lambda =
        (d - (1.0 + 2.0 * t1 + c1) * d3 / 6.0 +
         (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + k8Ep2 + 24.0 * t1 * t1) * d5 / 120.0) /
        cos_phi1;

    lat = phi * kRadToDeg;
    lon = lon0 + lambda * kRadToDeg;
}

double LongitudeNear(double lon, double lon0) {
    const double d = lon - lon0;
    if (std::fabs(d) <= 180) return lon;
    // remainder() is exact, so the shift is a whole number of turns.
    return lon - (d - std::remainder(d, 360.0));
}

void PolyconicForward(double lat, double lon, double lon0, double& x, double& y) {
    const double phi = lat * kDegToRad;
    const double dlam = lon * kDegToRad - lon0 * kDegToRad;
    if (phi == 0.0) {  // the equator is straight and true to scale (18-13)
        x = kA * dlam;
        y = 0.0;  // -M0, the origin on the equator
        return;
    }
    const double sin_phi = std::sin(phi);
    const double n = kA / std::sqrt(1.0 - kE2 * sin_phi * sin_phi);  // (4-20)
    const double e = dlam * sin_phi;                                  // (18-17)
    const double n_cot = n / std::tan(phi);
    x = n_cot * std::sin(e);                                // (18-15)
    y = MeridianArc(phi) + n_cot * (1.0 - std::cos(e));     // (18-16), M0 = 0
}

void PolyconicInverse(double x, double y, double lon0, double& lat, double& lon) {
    const double a_term = y / kA;  // A of (18-18), M0 = 0
    if (a_term == 0.0) {           // on the equator (18-19 with phi = 0)
        lat = 0.0;
        lon = lon0 + x / kA * kRadToDeg;
        return;
    }
    const double b_term = x * x / (kA * kA) + a_term * a_term;  // B (18-19)
    // Newton-Raphson (18-21) from phi = A.
    double phi = a_term;
    double c = 0.0;
    for (int i = 0; i < 30; i++) {
        const double sin_phi = std::sin(phi);
        c = std::sqrt(1.0 - kE2 * sin_phi * sin_phi) * std::tan(phi);  // C (18-20)
        const double ma = MeridianArc(phi) / kA;
        const double mp = kMeridianM1 - 2.0 * kMeridianM2 * std::cos(2.0 * phi) +
                          4.0 * kMeridianM4 * std::cos(4.0 * phi) - 6.0 * kMeridianM6 * std::cos(6.0 * phi);  // M'
        const double sin_2phi = std::sin(2.0 * phi);
        const double step = (a_term * (c * ma + 1.0) - ma - 0.5 * (ma * ma + b_term) * c) /
                            (kE2 * sin_2phi * (ma * ma + b_term - 2.0 * a_term * ma) / (4.0 * c) +
                             (a_term - ma) * (c * mp - 2.0 / sin_2phi) - mp);
        phi -= step;
        if (std::fabs(step) < 1e-14) break;
    }
    const double sin_phi = std::sin(phi);
    c = std::sqrt(1.0 - kE2 * sin_phi * sin_phi) * std::tan(phi);
    lat = phi * kRadToDeg;
    lon = lon0 + std::asin(x * c / kA) / sin_phi * kRadToDeg;  // (18-22)
}
