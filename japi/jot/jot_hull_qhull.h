/* The one place that runs qhull: its error exit jumps back here, so no C++ frame lies between
   the jump and its target. */
#ifndef JOT_HULL_QHULL_H
#define JOT_HULL_QHULL_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The facets of a hull, each as the point indices of its vertices in qhull's order. */
typedef struct ijotHullFacets {
    int* ids;   /* every facet's vertices, one facet after the other */
    int* sizes; /* number of vertices of each facet */
    int id_count;
    int facet_count;
    int id_capacity;
    int facet_capacity;
} ijotHullFacets;

/* Computes the convex hull of `count` points of three coordinates with qhull, its messages going
   to `errfile`. 0 with the facets filled in, or qhull's error status (never 0) with the facets
   empty. qhull is initialised and freed completely within the call. */
int ijotQhullFacets(FILE* errfile, double* points, int count, ijotHullFacets* facets);
void ijotHullFacetsFree(ijotHullFacets* facets);

#ifdef __cplusplus
}
#endif

#endif
