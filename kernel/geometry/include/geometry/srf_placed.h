// Services of the surfaces that carry a placement (`local_sys` heads their data).
#pragma once

struct geom_record;

// Widens the uv box of a plane, cylinder or (with its compatibility fix) cone so that it covers
// the 3D box (xmin, ymin, zmin, xmax, ymax, zmax) as seen in the surface's placement: a plane
// takes the box's local x and y, a cylinder and a cone its local height (a cone's only on the
// side of the apex that its v range lies on). Other types are left alone. K_OK;
// K_INVALID_INPUT (reported) for null arguments or a placement that cannot be inverted.
int project_outline_on_srf(const double box[6], geom_record* srf);
