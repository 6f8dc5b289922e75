// The iso-line spline of a Hermite spline surface's first derivative, which the mixed third
// derivatives of such surfaces are read from. Built with the Hermite spline surfaces.
#pragma once

struct geom_record;
struct sec_entity;

// Fills `spline` (an interpolating spline entity) with Su (index 0) or Sv (index 1) along the
// line where that parameter is x, as a function of the other parameter. SPLSRF and the inner grid
// of a CYL_SPLSRF; other types leave the spline as it is. 0 or a failure status.
int splsrf_iso_spline(const geom_record* srf, int index, double x, sec_entity* spline);
