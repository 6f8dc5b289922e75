// Id tables of the owners of ids and geometry records.
#include <store/id_owners.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/part_accuracy.h>
#include <store/record_checks.h>

int get_fid_table_by_id(sld_part* part, int32_t feat_id, fid_tab** idtab) {
    if (idtab == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    if (part == nullptr)
        part = get_cur_part();
    if (part == nullptr || feat_id < 0)
        return K_FAILED;
    // An id beyond its table is an answer here, not a bad call: looked up quietly.
    int32_t index = 0;
    const int32_t selector = key_split(feat_id, &index);
    if (index >= dbkey_count_in(part, selector))
        return K_FAILED;
    const void* record = dbkey_get(part, feat_id);
    if (record == nullptr)
        return K_FAILED;
    return get_fid_table(record, idtab);
}

int get_geom_fid_table(const void* geom, fid_tab** idtab) {
    if (idtab == nullptr)
        return K_FAILED;
    *idtab = nullptr;
    if (geom == nullptr)
        return K_FAILED;
    const geom_head* head = static_cast<const geom_head*>(geom);
    if (head->id < 0 || (head->db_type != OBJ_TYPE_SURFACE && head->db_type != OBJ_TYPE_EDGE) ||
        head->part == nullptr || !geom_is_registered(geom))
        return K_FAILED;
    return get_fid_table_by_id(head->part, head->feat_id, idtab);
}
