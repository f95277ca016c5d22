#include "georef/lm_minimizer.h"

#include <cminpack.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// State shared with the MINPACK callback for one run.
struct Run {
    LmEvaluateFn evaluate;
    LmProgressFn progress;
    const void* data;
    int evaluations = 0;
    int iteration = 0;
    int sweep_column = -1;  // column of the Jacobian being evaluated, -1 outside a sweep
    bool stopped = false;
    bool stopped_in_sweep = false;
    double* last_point = nullptr;  // point of the latest residual (non-Jacobian) evaluation
    double* sweep_base = nullptr;  // unperturbed point of the current Jacobian sweep
};

int Residuals(void* p, int m, int n, const double* x, double* fvec, int iflag) {
    Run& run = *static_cast<Run*>(p);
    if (iflag == 0) {
        // MINPACK's periodic report (nprint > 0): fvec must stay as it is.
        if (run.progress)
            run.progress(n, x, m, fvec, run.data, kLmProgressPrint, run.iteration, run.evaluations);
        return 0;
    }
    int flag;
    if (iflag == 2) {
        // MINPACK perturbs one coordinate per call, in order, and does not
        // restore it when we stop; remember the unperturbed point so that a
        // stop in the middle of a sweep returns it. A sweep only starts after
        // an accepted step (or at the start), i.e. at the latest residual point;
        // every coordinate but the current one is seen unperturbed here.
        if (run.sweep_column < 0) {
            ++run.iteration;
            run.sweep_column = 0;
            std::memcpy(run.sweep_base, run.last_point, sizeof(double) * static_cast<std::size_t>(n));
        } else {
            ++run.sweep_column;
        }
        for (int k = 0; k < n; ++k)
            if (k != run.sweep_column) run.sweep_base[k] = x[k];
        flag = kLmProgressJacobian;
    } else {
        run.sweep_column = -1;
        flag = run.evaluations == 0 ? kLmProgressStart : kLmProgressTrial;
    }

    ++run.evaluations;
    int info = 0;
    run.evaluate(x, m, fvec, run.data, &info);
    if (run.progress) run.progress(n, x, m, fvec, run.data, flag, run.iteration, run.evaluations);
    if (info < 0) {
        run.stopped = true;
        run.stopped_in_sweep = iflag == 2;
        return -1;
    }
    if (iflag != 2) std::memcpy(run.last_point, x, sizeof(double) * static_cast<std::size_t>(n));
    return 0;
}

double Norm(int m, const double* v) {
    double sum = 0;
    for (int i = 0; i < m; ++i) sum += v[i] * v[i];
    return std::sqrt(sum);
}

// a * b + c without overflow of std::size_t; false when it would overflow.
bool MulAdd(std::size_t a, std::size_t b, std::size_t c, std::size_t& out) {
    if (b != 0 && a > (std::numeric_limits<std::size_t>::max() - c) / b) return false;
    out = a * b + c;
    return true;
}

}  // namespace

void LmMinimize(int m, int n, double* par, LmEvaluateFn evaluate, LmProgressFn progress,
                const void* data, const LmControl& control, LmStatus& status) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    status = LmStatus{nan, 0, kLmImproperInput};
    // MINPACK refuses these too; checked here so that no array is sized from them.
    if (n <= 0 || m <= 0 || !par || !evaluate) return;

    const std::size_t um = static_cast<std::size_t>(m);
    const std::size_t un = static_cast<std::size_t>(n);
    // fvec, wa4: m; fjac: m * n; diag, qtf, wa1..wa3, x, last_point, sweep_base: n.
    std::size_t doubles = 0, bytes = 0;
    bool fits = MulAdd(um, un, 2 * um, doubles) && MulAdd(un, 8, doubles, doubles) &&
                      MulAdd(doubles, sizeof(double), 0, bytes) &&
                      un <= std::numeric_limits<std::size_t>::max() / sizeof(int);
    std::vector<double> work;
    std::vector<int> ipvt;
    try {
        if (fits) {
            work.resize(doubles);
            ipvt.resize(un);
        }
    } catch (const std::bad_alloc&) {
        fits = false;
    }
    if (!fits) {
        status.info = kLmNoMemory;
        return;
    }
    double* fvec = work.data();
    double* wa4 = fvec + um;
    double* fjac = wa4 + um;
    double* diag = fjac + um * un;
    double* qtf = diag + un;
    double* wa1 = qtf + un;
    double* wa2 = wa1 + un;
    double* wa3 = wa2 + un;
    double* x = wa3 + un;
    double* last_point = x + un;
    double* sweep_base = last_point + un;

    std::memcpy(x, par, sizeof(double) * un);
    std::memcpy(last_point, par, sizeof(double) * un);
    const int mode = control.scale_diag ? 1 : 2;
    if (mode == 2)
        for (std::size_t j = 0; j < un; ++j) diag[j] = 1.0;
    const long long maxfev_wide = static_cast<long long>(n + 1LL) * control.maxcall;
    const int maxfev = maxfev_wide > INT_MAX ? INT_MAX : static_cast<int>(maxfev_wide);

    Run run{evaluate, progress, data};
    run.last_point = last_point;
    run.sweep_base = sweep_base;
    int nfev = 0;
    const int info = lmdif(&Residuals, &run, m, n, x, fvec, control.ftol, control.xtol,
                           control.gtol, maxfev, control.epsilon, diag, mode, control.stepbound,
                           control.nprint, &nfev, fjac, m, ipvt.data(), qtf, wa1, wa2, wa3, wa4);

    status.nfev = run.evaluations;
    bool have_residuals = false;
    if (info < 0 || run.stopped) {
        status.info = kLmUserStop;
        const double* best = run.stopped_in_sweep ? sweep_base : x;
        std::memcpy(par, best, sizeof(double) * un);
        // fvec holds the residuals at that point unless the very first evaluation stopped.
        have_residuals = run.evaluations > 1;
    } else {
        status.info = info >= kLmImproperInput && info <= kLmGtolTooSmall ? info : kLmImproperInput;
        if (run.evaluations > 0) {
            std::memcpy(par, x, sizeof(double) * un);
            have_residuals = true;
        }
    }
    if (!have_residuals) return;
    status.fnorm = Norm(m, fvec);
    if (progress)
        progress(n, par, m, fvec, data, kLmProgressEnd, run.iteration, run.evaluations);
}
