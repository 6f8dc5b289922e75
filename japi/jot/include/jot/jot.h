// Octree mesh store of the visualisation libraries: the polygonal content of one conversion.
//
// Triangles, lines, point primitives and markers are grouped per object, per group (selected by
// a float key) and per mesh (one appearance and one set of attribute flags). Every primitive
// stands on vertices, every vertex on a point, and points are unique by their exact coordinates:
// the octree finds the point of a position, so that every primitive touching a position can be
// found from it. Records come from the block pools; lists are intrusive.
//
// Group selection: a group operation takes a float key and touches the groups of every object
// whose key equals it exactly; JOT_ALL_GROUPS (-2) selects every group.
//
// A cursor is the address of a triangle pointer held by a caller walking a triangle list;
// whenever an operation deletes the triangle the cursor points at, it first moves the cursor to
// that triangle's next triangle.
//
// Everything here is process-wide and single-threaded.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define JOT_ALL_GROUPS (-2.0f) // jotAllGroups
#define JOT_NO_GROUP (-3.0f)   // jotNoGroup

// Attribute flags of vertices and meshes.
#define JOT_ATTR_NORMAL 0x1
#define JOT_ATTR_COLOUR 0x2
#define JOT_ATTR_TEXTURE 0x4

// List-valid bits of a mesh, also the `which` bits of jotMeshClearLists.
#define JOT_LISTS_TRIANGLES 0x1 // strips, fans, lone triangles
#define JOT_LISTS_LINES 0x2     // polylines, lone lines

// Kinds of use-list entries.
#define JOT_USE_TRIANGLE 1
#define JOT_USE_LINE 2
#define JOT_USE_POINT 3
#define JOT_USE_MARKER 4

// Relation bits of a neighbour entry.
#define JOT_NB_SAME_DIRECTION 0x1 // the neighbour runs the shared edge the same way
#define JOT_NB_SEAM 0x2           // an end is shared only by position (different vertices)
#define JOT_NB_OTHER_MESH 0x4     // the neighbour is in another mesh

// A leaf holds up to this many points before its next insertion splits it.
#define JOT_LEAF_POINTS 10

// Operation codes (jotOperation) while an operation of the store runs.
#define JOT_OP_NONE 0
#define JOT_OP_DUPLICATES 1
#define JOT_OP_WELD 2
#define JOT_OP_SMALL 3
#define JOT_OP_ORIENT 4
#define JOT_OP_NORMALS 5
#define JOT_OP_DECIMATE 6
#define JOT_OP_BOUNDS 7
#define JOT_OP_EDGE_REDUCE 8

// Bits of the process verbosity flags read here.
#define JOT_VERBOSE_PROGRESS 0x4    // opening and result texts of the group operations
#define JOT_VERBOSE_INTERACTIVE 0x8 // orientation asks before flipping

// Error codes of the octree library.
#define JOT_ERR_INSERT_TRIANGLE 7010 // "Failed to create new Triangle in jotCoordInsert 1\n"
#define JOT_ERR_INSERT_VERTICES 7011 // "Verts (0x%x 0x%x 0x%x) vA 0x%x vB 0x%x vC 0x%x\n"

struct jotPoint;
struct jotVertex;
struct jotTriangle;
struct jotObject;
struct jotGroup;
struct jotMesh;

// Block class of a record: its size in 8-byte units.
#define JOT_CLASS(type) ((int)((sizeof(type) + 7) / 8))

// Tagged singly linked list entry; use lists and a leaf's spare list are made of them.
typedef struct jotTag {
    struct jotTag* next;
    void* data;
    uint8_t kind;
} jotTag;

// Neighbour entry of a triangle; entries come in pairs, one in each triangle's list, with the
// same relation bits.
typedef struct jotNeighbour {
    struct jotNeighbour* next;
    struct jotTriangle* triangle;
    uint8_t edge;     // edge index 0-2 in the owning triangle
    uint8_t relation; // JOT_NB_*
} jotNeighbour;

// Octree cell: a leaf (count >= 0) holds its points; a split cell (count -1) its eight children,
// child (x > cx) + 2 (y > cy) + 4 (z > cz).
typedef struct jotCell {
    int32_t count;
    union {
        struct jotCell* child[8];
        struct {
            struct jotPoint* points;
            jotTag* spare;
        } leaf;
    };
    float centre[3];
} jotCell;

typedef struct jotOctree {
    jotCell* root;
    struct jotObject* objects; // newest first
    float min[3];
    float max[3];
    int32_t point_count;
    int32_t vertex_count;
    int32_t refused_lines;
    int32_t refused_triangles;
} jotOctree;

typedef struct jotObject {
    struct jotObject* newer;
    struct jotObject* older;
    jotOctree* octree;
    struct jotGroup* groups;
} jotObject;

typedef struct jotGroup {
    struct jotGroup* next;
    jotObject* object;
    float key;
    float switch_value; // -1.0 at creation
    float position[3];
    uint8_t flags;
    uint8_t has_position;
    struct jotMesh* meshes;
} jotGroup;

// Cell of a strip, fan or polyline list: the primitives follow each other through their chain
// links.
typedef struct jotListCell {
    struct jotListCell* next;
    void* first;
} jotListCell;

typedef struct jotMesh {
    struct jotMesh* next;
    jotGroup* group;
    void* appearance;
    jotListCell* strips;
    jotListCell* fans;
    struct jotTriangle* lone_triangles;
    jotListCell* polylines;
    struct jotLine* lone_lines;
    struct jotTriangle* triangles; // newest first
    struct jotLine* lines;
    struct jotPointPrim* points;
    struct jotMarker* markers;
    int32_t triangle_count;
    uint8_t attr_flags;
    uint8_t list_valid;
} jotMesh;

typedef struct jotPoint {
    struct jotPoint* next; // next point of the same leaf
    struct jotVertex* vertices;
    float xyz[3];
    uint32_t work;
} jotPoint;

typedef struct jotVertex {
    struct jotVertex* next; // next vertex of the same point
    jotPoint* point;
    jotTag* uses;
    // Unit normal (flag 1) or colour r, g, b, a (flag 2); one slot: with both flags the colour.
    float attr[4];
    float u, v;
    int32_t work;
    uint8_t flags;
} jotVertex;

// Edge n runs from vertex n to vertex (n + 1) mod 3.
typedef struct jotTriangle {
    struct jotTriangle* prev;
    struct jotTriangle* next;
    struct jotTriangle* chain;
    jotMesh* mesh;
    jotVertex* v[3];
    jotNeighbour* neighbours;
    float normal[3];
    int32_t work;
} jotTriangle;

typedef struct jotLine {
    struct jotLine* prev;
    struct jotLine* next;
    struct jotLine* chain;
    jotMesh* mesh;
    jotVertex* v[2];
    int32_t work;
} jotLine;

typedef struct jotPointPrim {
    struct jotPointPrim* prev;
    struct jotPointPrim* next;
    jotMesh* mesh;
    jotVertex* vertex;
} jotPointPrim;

typedef struct jotMarker {
    struct jotMarker* prev;
    struct jotMarker* next;
    jotMesh* mesh;
    jotVertex* vertex;
    float vec1[3];
    float vec2[3];
    char* text; // owned copy
    int32_t flags;
} jotMarker;

// ---- Library and process-wide state ----

// Registers the "jot" channel after the maths libraries; returns at once when it exists.
void jotInit(void);
// The operation code of the running operation (JOT_OP_*), 0 when none runs.
int jotOperationGet(void);
void jotOperationSet(int code);

// ---- Tagged lists ----

void jotTagListPush(jotTag** list, void* data, int kind);
// Removes the first entry with this data and kind; 1 when one was removed.
int jotTagListRemove(jotTag** list, void* data, int kind);
// The first entry with this data and kind (data null: any data; kind 0: any kind), or null.
jotTag* jotTagListFind(jotTag* list, void* data, int kind);
// The next entry after `entry` that matches in the same way, or null.
jotTag* jotTagListFindNext(jotTag* entry, void* data, int kind);

// ---- Octree and points ----

jotOctree* jotOctreeCreate(void);
jotCell* jotCellFind(jotCell* root, const float position[3]);
jotPoint* jotCellFindPoint(jotCell* leaf, const float position[3]);
void jotCellAddPoint(jotOctree* octree, jotCell* leaf, jotPoint* point);
void jotCellClearMarks(jotCell* cell);
// Frees the cell tree with every point and vertex in it (and their remaining use entries).
void jotCellFree(jotOctree* octree, jotCell* cell);
// The point at exactly this position, created when there is none.
jotPoint* jotPointAt(jotOctree* octree, const float position[3]);
void jotPointFree(jotOctree* octree, jotPoint* point);
int jotPointPurge(jotOctree* octree, jotPoint* point);

// ---- Vertices ----

jotVertex* jotVertexAlloc(void);
jotVertex* jotVertexInsert(jotOctree* octree, int flags, const float position[3],
                           const float normal[3], const float colour[4], const float texture[2]);
void jotVertexDelete(jotOctree* octree, jotVertex* vertex);
jotVertex* jotVertexCopy(jotOctree* octree, const jotVertex* vertex, const float matrix[16]);

// ---- Meshes and primitives ----

jotMesh* jotMeshFind(jotGroup* group, void* appearance, int flags);
jotTriangle* jotTriangleAdd(jotOctree* octree, jotMesh* mesh, jotVertex* v0, jotVertex* v1,
                            jotVertex* v2);
jotLine* jotLineAdd(jotOctree* octree, jotMesh* mesh, jotVertex* v0, jotVertex* v1);
jotPointPrim* jotPointPrimAdd(jotOctree* octree, jotMesh* mesh, jotVertex* vertex);
jotMarker* jotMarkerAdd(jotOctree* octree, jotMesh* mesh, jotVertex* vertex, const float vec1[3],
                        const float vec2[3], const char* text);

int jotTriangleUnitNormal(float out[3], const float p0[3], const float p1[3], const float p2[3]);
jotVertex* jotTriangleThirdVertex(const jotTriangle* triangle, const jotVertex* a,
                                  const jotVertex* b);
void jotTriangleLink(jotTriangle* triangle);
void jotTriangleUnlink(jotTriangle* triangle);
void jotTriangleDelete(jotTriangle* triangle);
int jotTriangleReplaceVertex(jotTriangle* triangle, jotVertex* old_vertex, jotVertex* new_vertex,
                             jotTriangle** cursor);

void jotLineLink(jotLine* line);
void jotLineDelete(jotLine* line);
jotVertex* jotLineOtherVertex(const jotLine* line, const jotVertex* vertex);
int jotLineReplaceVertex(jotLine* line, jotVertex* old_vertex, jotVertex* new_vertex);
void jotPointPrimLink(jotPointPrim* prim);
void jotPointPrimDelete(jotPointPrim* prim);
int jotPointPrimReplaceVertex(jotPointPrim* prim, jotVertex* old_vertex, jotVertex* new_vertex);
void jotMarkerLink(jotMarker* marker);
void jotMarkerDelete(jotMarker* marker);
int jotMarkerReplaceVertex(jotMarker* marker, jotVertex* old_vertex, jotVertex* new_vertex);

// Number of vertices written to a new array (jpgMalloc; the caller frees it) for the polyline
// whose lines follow each other from `cell`'s first line through their chain links.
int jotPolylineVertices(const jotListCell* cell, jotVertex*** out);
void jotMeshClearLists(jotMesh* mesh, int which);
void jotMeshDelete(jotMesh* mesh);

// ---- Objects and groups ----

jotObject* jotObjectAlloc(void);
void jotObjectLink(jotOctree* octree, jotObject* object);
void jotObjectUnlink(jotObject* object);
void jotObjectDelete(jotObject* object);
jotObject* jotObjectCopy(jotOctree* octree, const jotObject* source, const float matrix[16]);
jotGroup* jotGroupAlloc(void);
void jotGroupUnlink(jotGroup* group);
void jotGroupDestroy(jotGroup* group);
void jotGroupAppend(jotObject* object, jotGroup* group);
jotGroup* jotGroupGet(jotObject* object, float key, float switch_value, const float position[3]);
jotGroup* jotGroupCopy(jotOctree* octree, const jotGroup* source, const float matrix[16]);

// ---- Group operations ----

jotGroup* jotFindGroup(jotOctree* octree, float key);
// The selected group after `group` (objects newest first, groups in order), or null.
jotGroup* jotNextGroup(jotOctree* octree, jotGroup* group, float key);
jotTriangle* jotFirstTriangle(jotOctree* octree, float key);
jotTriangle* jotNextTriangle(jotOctree* octree, float key, jotTriangle* triangle);
int jotGroupTriangleCount(jotOctree* octree, float key);
int jotGroupLineCount(jotOctree* octree, float key);
void jotGroupClearTriangleMarks(jotOctree* octree, float key);
void jotGroupSetTriangleMarks(jotOctree* octree, float key, int value);
void jotGroupClearLineMarks(jotOctree* octree, float key);
float jotNextGroupKey(jotOctree* octree, float value);
void jotGroupDelete(jotOctree* octree, float key);
void jotGroupClearLists(jotOctree* octree, float key, int which);
void jotGroupSetKey(jotOctree* octree, float key, float value);
void jotGroupSetSwitch(jotOctree* octree, float key, float value);

// out = the rotation matrix (row vectors) of the quaternion (x, y, z, w).
void quatToMatrix(double out[16], const double q[4]);

// ---- Ordered queue (one per process) ----

// Item header; the caller's payload follows it.
typedef struct jotQueueItem {
    struct jotQueueNode* node;
    struct jotQueueItem* next;
} jotQueueItem;

#define JOT_QUEUE_LEVELS 16

typedef struct jotQueueNode {
    float key;
    struct jotQueueNode* forward[JOT_QUEUE_LEVELS];
    jotQueueItem* items;
} jotQueueNode;

typedef struct jotQueue {
    jotQueueNode* forward[JOT_QUEUE_LEVELS];
    int32_t level; // -1 when empty
    int32_t item_size;
    uint32_t bits;
    int32_t draws_left;
} jotQueue;

jotQueue* jotQueueGet(void);
void jotQueueCreate(int item_size);
jotQueueItem* jotQueueItemAlloc(void);
jotQueueItem* jotQueueInsert(jotQueueItem* item, float key);
void jotQueueRemove(jotQueueItem* item);
void jotQueueFree(void);
// The newest item of the smallest key, or null when the queue is empty.
jotQueueItem* jotQueueFirst(void);

#ifdef __cplusplus
}
#endif
