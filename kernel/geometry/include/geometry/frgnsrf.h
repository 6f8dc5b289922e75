// Foreign surfaces of the kernel's own kinds: the pipe around an edge and the sphere.
#pragma once

struct geom_record;

int is_edge_pipe_frgnsrf(const geom_record* srf);
int is_sphere_frgnsrf(const geom_record* srf);
int is_pipe_or_sphere_frgnsrf(const geom_record* srf);
