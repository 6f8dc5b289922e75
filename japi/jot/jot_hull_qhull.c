/* qhull's reentrant interface behind a plain C function. qhull reports a fatal error by a long
   jump to the buffer armed here; the facets are copied out before qhull is freed, so nothing of
   qhull's state outlives the call. */
#include "jot_hull_qhull.h"

#include <libqhull_r/qhull_ra.h>

#include <stdlib.h>
#include <string.h>

/* qhull's option text: no report of precision problems, frequent checks and a verified result,
   coplanar facets merged with a centrum radius of 0, OFF output. */
static const char kHullOptions[] = "qhull  Pp Tcv C-0 o";

static int ijot_hull_grow(void** block, int* capacity, int needed, size_t size) {
    if (needed <= *capacity)
        return 1;
    int cap = *capacity ? *capacity : 64;
    while (cap < needed)
        cap *= 2;
    void* grown = realloc(*block, (size_t)cap * size);
    if (!grown)
        return 0;
    *block = grown;
    *capacity = cap;
    return 1;
}

void ijotHullFacetsFree(ijotHullFacets* facets) {
    free(facets->ids);
    free(facets->sizes);
    memset(facets, 0, sizeof *facets);
}

/* Copies the facets of the hull just computed; 0 when memory ran out. */
static int ijot_hull_copy(qhT* qh, ijotHullFacets* out) {
    facetT* facet;
    FORALLfacets {
        setT* vertices = qh_facet3vertex(qh, facet);
        int n = qh_setsize(qh, vertices);
        vertexT *vertex, **vertexp;
        if (!ijot_hull_grow((void**)&out->ids, &out->id_capacity, out->id_count + n, sizeof(int)) ||
            !ijot_hull_grow((void**)&out->sizes, &out->facet_capacity, out->facet_count + 1,
                            sizeof(int))) {
            qh_settempfree(qh, &vertices);
            return 0;
        }
        FOREACHvertex_(vertices) {
            out->ids[out->id_count++] = qh_pointid(qh, vertex->point);
        }
        out->sizes[out->facet_count++] = n;
        qh_settempfree(qh, &vertices);
    }
    return 1;
}

int ijotQhullFacets(FILE* errfile, double* points, int count, ijotHullFacets* facets) {
    qhT qh_qh;
    qhT* qh = &qh_qh;
    char options[sizeof kHullOptions];
    volatile int status;
    int curlong, totlong;

    memset(facets, 0, sizeof *facets);
    memcpy(options, kHullOptions, sizeof options);
    qh_zero(qh, errfile);
    qh_init_A(qh, stdin, stdout, errfile, 0, NULL);
    status = setjmp(qh->errexit);
    if (status == 0) {
        qh->NOerrexit = False;
        strncat(qh->rbox_command, "geometry",
                sizeof qh->rbox_command - strlen(qh->rbox_command) - 1);
        qh_initflags(qh, options);
        qh_init_B(qh, points, count, 3, False);
        qh_qhull(qh);
        if (!ijot_hull_copy(qh, facets))
            status = qh_ERRmem;
    }
    /* Reached directly or by the error exit's jump: the exit is disarmed and qhull freed. */
    qh->NOerrexit = True;
    qh_freeqhull(qh, !qh_ALL);
    qh_memfreeshort(qh, &curlong, &totlong);
    if (status != 0)
        ijotHullFacetsFree(facets);
    return status;
}
