// Imported rows as observations.
#include "analysis/imported_points.h"

#include "analysis/series_operations.h"

namespace qel {

std::vector<ObsPoint> ImportedPoints(const ImportResult& result, bool flux) {
    std::vector<ObsPoint> points;
    points.reserve(result.rows.size());
    if (!flux) {
        for (const ImportedRow& row : result.rows)
            points.push_back({row.time, static_cast<float>(row.value), 0});
        return points;
    }
    // The series' values are single precision, so the fluxes go in as such.
    std::vector<GraphPoint> fluxes;
    fluxes.reserve(result.rows.size());
    for (const ImportedRow& row : result.rows)
        fluxes.push_back({nullptr, 0, row.time, static_cast<float>(row.value)});
    FixedOperationParameters parameters;  // the magnitude asks nothing
    OperationContext operation{parameters};
    for (const GraphPoint& p : MagnitudeOperation(fluxes, {}, operation))
        points.push_back({p.x, p.y, 0});
    return points;
}

}  // namespace qel
