// Levenberg-Marquardt least-squares minimiser with lmfit-style control and
// status records, running MINPACK's lmdif (forward-difference Jacobian).
#pragma once

// Settings of one minimisation; the defaults are the ones every georeference
// fit uses.
struct LmControl {
    double ftol = 1e-14;       // relative reduction of the sum of squares
    double xtol = 1e-14;       // relative change of the parameters
    double gtol = 1e-14;       // orthogonality of residuals and Jacobian
    double epsilon = 1e-10;    // forward-difference step (MINPACK epsfcn)
    double stepbound = 100.0;  // initial step bound (MINPACK factor)
    int maxcall = 100;         // at most (n + 1) * maxcall residual evaluations
    int scale_diag = 1;        // 1: automatic scaling (MINPACK mode 1); 0: none
    int nprint = 0;            // > 0: progress also every nprint iterations
};

// Status values, lmfit's numbering.
enum LmInfo {
    kLmImproperInput = 0,
    kLmFtolReached = 1,
    kLmXtolReached = 2,
    kLmFtolAndXtolReached = 3,
    kLmGtolReached = 4,
    kLmEvaluationLimit = 5,
    kLmFtolTooSmall = 6,
    kLmXtolTooSmall = 7,
    kLmGtolTooSmall = 8,
    kLmNoMemory = 9,
    kLmUserStop = 10,
};

struct LmStatus {
    double fnorm = 0;  // Euclidean norm of the residuals at the returned parameters
                       // (NaN when no complete residual vector exists there)
    int nfev = 0;      // residual evaluations, Jacobian columns included
    int info = 0;      // LmInfo
};

// Progress flags passed to the progress callback.
enum LmProgressFlag {
    kLmProgressStart = 0,     // residuals at the starting point
    kLmProgressJacobian = 1,  // one column of the forward-difference Jacobian
    kLmProgressTrial = 2,     // residuals at a trial step
    kLmProgressPrint = 3,     // MINPACK's periodic report (only with nprint > 0)
    kLmProgressEnd = -1,      // once, after the minimisation, at the returned parameters
};

// Untyped callbacks. The residual callback fills fvec[0..m-1] and sets *info
// negative to stop the minimisation. The progress callback sees the point and
// residuals of every evaluation, the iteration (0 for the starting point) and
// the evaluations so far.
using LmEvaluateFn = void (*)(const double* par, int m, double* fvec, const void* data, int* info);
using LmProgressFn = void (*)(int n, const double* par, int m, const double* fvec,
                              const void* data, int iflag, int iteration, int nfev);

// Minimises the sum of squares of the m residuals over the n parameters in
// par, which receives the best parameters found (and keeps its values on
// statuses 0 and 9). progress may be null.
void LmMinimize(int m, int n, double* par, LmEvaluateFn evaluate, LmProgressFn progress,
                const void* data, const LmControl& control, LmStatus& status);

// Same, for callbacks that take their own data type.
template <typename Data>
struct LmCallbacks {
    using Evaluate = void (*)(const double* par, int m, double* fvec, const Data* data, int* info);
    using Progress = void (*)(int n, const double* par, int m, const double* fvec,
                              const Data* data, int iflag, int iteration, int nfev);
    Evaluate evaluate;
    Progress progress;
    const Data* data;

    static void CallEvaluate(const double* par, int m, double* fvec, const void* self, int* info) {
        const auto* s = static_cast<const LmCallbacks*>(self);
        s->evaluate(par, m, fvec, s->data, info);
    }
    static void CallProgress(int n, const double* par, int m, const double* fvec, const void* self,
                             int iflag, int iteration, int nfev) {
        const auto* s = static_cast<const LmCallbacks*>(self);
        s->progress(n, par, m, fvec, s->data, iflag, iteration, nfev);
    }
};

template <typename Data>
void LmMinimize(int m, int n, double* par, typename LmCallbacks<Data>::Evaluate evaluate,
                typename LmCallbacks<Data>::Progress progress, const Data* data,
                const LmControl& control, LmStatus& status) {
    const LmCallbacks<Data> callbacks{evaluate, progress, data};
    LmMinimize(m, n, par, &LmCallbacks<Data>::CallEvaluate,
               progress ? &LmCallbacks<Data>::CallProgress : nullptr, &callbacks, control, status);
}
