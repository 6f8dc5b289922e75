// Sets of surfaces held as geometry lists (chains through next_geom_ptr) or as growable pointer
// arrays, and the transient words of the records (geom_mark, geom_link, cntr_label, cntr_mark,
// crv_mark, crv_link): conversions between lists and arrays, searches, each edge of a set taken
// once, and the setting, clearing, saving and restoring of the transient words.
//
// Once-per-edge rule: walking the rings of a set of surfaces, an edge is taken from surface S
// only when S is its side-0 surface or the edge is one-sided, so each two-sided edge is taken
// once. Rings are walked from the contour's first edge by the link of the surface's side, up to a
// null link, the first edge again, an edge not on the surface, or a cycle that misses the first
// edge.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct contour_record;
struct edge_record;
struct fid_tab;
struct geom_record;
struct sld_part;

// A saved transient word: its address, the value it held and its width in bytes (4 for the int
// marks, the width of a pointer for the links).
struct saved_value {
    void* address;
    intptr_t value;
    int32_t width;
};

// One removed contour: the link that pointed to it, the contour, and 1 for the first contour of a
// run of consecutive removed contours.
struct cntr_undo_rec {
    contour_record** link;
    contour_record* cntr;
    int32_t first_of_run;
};

// Status of geom_list_prev for a record not in the list.
inline constexpr int GEOM_LIST_NOT_IN = 4;

QUARNEL_BEGIN_C

// ---- Lists and arrays ----
int geom_list_count(const geom_record* list);
// Number of records before `record` (the whole count when it is not in the list).
int geom_list_count_to(const geom_record* list, const geom_record* record);
// 0 with the predecessor in *prev (null for the first record); GEOM_LIST_NOT_IN and null when the
// record is not in the list.
int geom_list_prev(geom_record* list, const geom_record* record, geom_record** prev);
geom_record* geom_list_find_id(geom_record* list, int32_t id);
// A new pointer array (holder *out) with the list's records in order; the count.
int geom_list_to_array(geom_record* list, geom_record*** out);
// Appends the list's records to the array at *holder (allocated when absent); the number added.
int geom_list_to_array_low(geom_record* list, geom_record*** holder);
// Chains the array's records in order through next_geom_ptr (the last one's set to null); the
// first record to *first; the count (0 and null for an empty array).
int array_to_list(geom_record** first, geom_record** const* holder);
// A new memory block (getmem) with the geom_id of each record in order; the count, -1 for a null
// list.
int geom_list_ids(const geom_record* list, int32_t** ids);
// Looks each id up in the part, skips the unknown ones and chains the found records in id order;
// the number found, -1 when an argument is null.
int ids_to_geom_list(const sld_part* part, const int32_t* ids, int n, geom_record** first);
// 1 when some record of the pointer array is in the list.
int any_geom_in_list(geom_record** const* holder, const geom_record* list);
// 1 when the pointer is among the first n entries.
int ptr_in_array(void* const* array, const void* ptr, int n);
// Its 1-based position among the first n entries, 0 when absent.
int ptr_index_in_array(void* const* array, const void* ptr, int n);
// The first record among n whose first word equals the id, or null.
void* find_rec_by_id(void* const* array, int n, int32_t id);

// ---- Edges of a set, each once ----
// Appends the edges of the list's surfaces to the chunked array `har` (elements: edge pointers);
// without one a temporary array is used and freed. The number appended.
int collect_geom_list_edges(const geom_record* list, void* har);
// The same over a pointer array of surfaces (null entries skipped) into the pointer array at
// `edges`, or, when it is null, into an array the kernel keeps between calls (emptied first; see
// collected_srf_array_edges). The number appended.
int collect_srf_array_edges(geom_record** const* srfs, edge_record*** edges);
// The array the kernel keeps for collect_srf_array_edges (null before its first use).
edge_record** collected_srf_array_edges(void);

// ---- Marks ----
void clear_geom_marks(geom_record* srf);
void clear_geom_list_marks(geom_record* list);
// The part's geometry list and the surfaces of each active quilt.
void clear_part_geom_marks(const sld_part* part);
void clear_geom_edge_marks(geom_record* srf);
void clear_idtab_srf_marks(const sld_part* part, const fid_tab* idtab);
void clear_idtab_edge_marks(const sld_part* part, const fid_tab* idtab);
void clear_idtab_marks(const sld_part* part, const fid_tab* idtab);
void set_cntr_edges_mark(geom_record* srf, contour_record* cntr, void* ptr);
void mark_geom_edges(geom_record* srf, void* ptr);
void mark_edges_with_cntr(geom_record* srf);
void set_cntr_labels(geom_record* srf, int32_t value);
void set_geom_list_mark(geom_record* list, int32_t value);
int set_srf_array_mark(geom_record* const* srfs, int n, int32_t value);
int set_xar_geom_mark(geom_record** const* holder, int32_t value);
void set_geom_list_edge_byte(geom_record* list, int32_t value);

// ---- Saving and restoring transient words (arrays of saved_value) ----
// {surface's geom_mark} of every surface, each mark then set to 0.
saved_value* save_geom_list_marks(geom_record* list);
// Writes the marks back and frees the array (null holder contents allowed).
void restore_saved_marks(saved_value** holder);
// {crv_link} of each edge of the list by the once-per-edge rule; null for a null list.
saved_value* save_geom_list_edge_links(geom_record* list);
// Writes every value back to its address and frees the array.
void restore_saved_values(saved_value* pairs);
// Releases the block each saved value points to (rlsmem) and frees the array.
void free_saved_values(saved_value* pairs);
// {geom_link} of each surface into *srf_pairs and {cntr_mark} of each contour into *cntr_pairs;
// 1, or 0 for a null list.
int save_geom_list_links(geom_record* list, saved_value** srf_pairs, saved_value** cntr_pairs);

// ---- Contour removal with undo ----
typedef int (*cntr_predicate)(contour_record* cntr);
// Unlinks every contour for which the predicate is non-zero and appends an undo record for it
// to the array at *undo (allocated when absent); surfaces left without contours are dropped from
// the array. The new count of the array.
int remove_cntrs_if(cntr_predicate pred, geom_record*** srfs, cntr_undo_rec** undo);
// Puts the removed contours back. 0.
int undo_cntr_removal(cntr_undo_rec* undo);

// ---- Other small services ----
void set_saved_geom_pair(void* first, void* second);
void get_saved_geom_pair(void** first, void** second);
// qsort orderings: two doubles ascending; two records by their first word, then their second.
int cmp_doubles(const void* a, const void* b);
int cmp_id_key(const void* a, const void* b);

QUARNEL_END_C
