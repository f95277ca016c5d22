// Internal georeference solution: four affine least-squares fits between the
// pixel positions of the reference points and their projected coordinates.
#pragma once

// Twelve coefficients; evaluation uses the first ten, in the term order
// 1, x, y, x², x·y, y², x³, x²·y, x·y², y³.
constexpr int kGeorefCoefficientCount = 12;

struct GeorefFit {
    int allocated = 0;  // 1 once the arrays below are allocated
    int count = 0;      // number of reference points
    double* px = nullptr;
    double* py = nullptr;
    double* east = nullptr;
    double* north = nullptr;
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

// Allocates the four point arrays for count points (zero-filled). Returns
// false, leaving the record empty, when they cannot be allocated.
bool AllocateGeorefFit(GeorefFit& fit, int count);

// Releases the point arrays if the record holds any; safe on an empty record.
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
int FitGeoref(GeorefFit& fit);
