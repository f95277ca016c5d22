// A plane of PROJ as a plane_chart::Plane, from a proj-string (the chart
// tests use PROJ only to make charts in projections the plug-in does not
// draw by formulas of its own, and to check those it does). Only where
// PROJ was found at configure time (ORVIK_HAVE_PROJ).
#pragma once

#ifdef ORVIK_HAVE_PROJ

#include <memory>
#include <string>

#include <proj.h>

#include "support/plane_chart.h"

namespace plane_chart {

// Null when PROJ does not take the definition.
inline std::unique_ptr<Plane> ProjPlane(const std::string& definition) {
    struct Operation {
        PJ_CONTEXT* context = proj_context_create();
        PJ* pj = nullptr;
        ~Operation() {
            if (pj) proj_destroy(pj);
            proj_context_destroy(context);
        }
    };
    auto op = std::make_shared<Operation>();
    op->pj = proj_create(op->context, definition.c_str());
    if (!op->pj) return nullptr;
    constexpr double kDeg = 3.14159265358979323846 / 180;
    auto plane = std::make_unique<Plane>();
    plane->forward = [op](double lat, double lon) {
        const PJ_COORD p = proj_trans(op->pj, PJ_FWD, proj_coord(lon * kDeg, lat * kDeg, 0, 0));
        return XY{p.xy.x, p.xy.y};
    };
    plane->inverse = [op](double x, double y) {
        const PJ_COORD p = proj_trans(op->pj, PJ_INV, proj_coord(x, y, 0, 0));
        return LatLon{p.lp.phi / kDeg, p.lp.lam / kDeg};
    };
    return plane;
}

}  // namespace plane_chart

#endif
