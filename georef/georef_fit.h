// Internal georeference solution: four affine least-squares fits between the
// pixel positions of the reference points and their projected coordinates.
#pragma once

#include <vector>

// Twelve coefficients; evaluation uses the first ten, in the term order
// 1, x, y, x², x·y, y², x³, x²·y, x·y², y³.
constexpr int kGeorefCoefficientCount = 12;

struct GeorefFit {
    int count = 0;  // number of reference points
    std::vector<double> px;
    std::vector<double> py;
    std::vector<double> east;
    std::vector<double> north;
    double pix_to_east[kGeorefCoefficientCount] = {};
    double pix_to_north[kGeorefCoefficientCount] = {};
    double proj_to_px[kGeorefCoefficientCount] = {};
    double proj_to_py[kGeorefCoefficientCount] = {};
    int px_at_max_lon = 0;
    int py_at_max_lat = 0;
    int px_at_min_lon = 0;
    int py_at_min_lat = 0;
    double max_corner_x = 0;
    double min_corner_x = 0;
    double max_corner_y = 0;
    double min_corner_y = 0;
};

// Sizes the four point arrays for count points (zero-filled, at least one
// entry). Returns false, leaving the record empty, when they cannot be had.
bool AllocateGeorefFit(GeorefFit& fit, int count);

// Empties the point arrays; safe on an empty record.
void ReleaseGeorefFit(GeorefFit& fit);

struct GeorefFitData {
    const double* tx;
    const double* ty;
    const double* y;
    double (*model)(double tx, double ty, int n, const double* coefficients);
    int trace;
    int n;
};

double EvaluateGeorefPolynomial(const double* coefficients, double x, double y);
double GeorefModel(double tx, double ty, int n, const double* coefficients);
void GeorefResiduals(const double* parameters, int m, double* residuals,
                     const GeorefFitData* data, int* info);
void GeorefProgress(int n, const double* parameters, int m, const double* residuals,
                    const GeorefFitData* data, int iflag, int iteration, int evaluations);
int FitGeorefPolynomial(int m, int n, const double* tx, const double* ty, const double* y,
                        double* coefficients, double p0, double p1, double p2);
// The four fits from the straight-line start through the extreme points;
// without least_squares the start is kept (points that do not determine the
// fits would leave it for a singular answer).
int FitGeoref(GeorefFit& fit, bool least_squares = true);
