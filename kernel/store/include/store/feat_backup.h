// Backup of a feature's geometry into another part, and its restoration.
#pragma once
#include <stdint.h>

#include <quarnel/export.h>

struct sld_part;
struct td_feature_record;

// Flags of backup_feat_geometry.
enum feat_backup_flags : int32_t {
    FEAT_BACKUP_RESTORE = 1,   // the restore pass
    FEAT_BACKUP_OWN_HIST = 2,  // copy with the feature's own histories (else as backups)
    FEAT_BACKUP_NO_RELINK = 4, // leave the copied pointers as they are
};

// History types of backup copies.
enum feat_backup_hist : int32_t {
    FEAT_BACKUP_SRF_HIST = 265,  // "BACKUP SRF"
    FEAT_BACKUP_EDGE_HIST = 285, // "BACKUP EDGE"
};

inline constexpr int32_t FEAT_BACKUP_MIN_RELEASE = 571; // backups of older models are refused
inline constexpr int32_t FEAT_BACKUP_PART_ATTR = 81;    // a source part with it is refused
inline constexpr int32_t FEAT_HAS_BACKUP_FLAG = 0x2;    // indep_attributes: backups made or found

QUARNEL_BEGIN_C

// Copies the feature's surfaces and edges from `source` into `backup` (or back, in the restore
// pass), with the backup part current for the duration and the previous current part restored.
// The feature's earlier copies in `backup` are freed first; surfaces are copied with their
// contours and primitive, edges with their points, and the copies' links are pointed at each
// other (links to records not copied are cleared; all are cleared with FEAT_BACKUP_NO_RELINK).
// The id context must be the feature's. K_OK; K_FAILED for a refused call (see the flags), a
// context of another feature ("invalid fid_mode") or a copy that cannot be made (reported; the
// copies made so far stay, unlinked); K_INVALID_INPUT for null input.
int backup_feat_geometry(sld_part* source, sld_part* backup, td_feature_record* feature,
                         int32_t flags);
// backup_feat_geometry with the backup part current and the feature's id context in mode
// KEY_REUSE, both restored afterwards. `restore` selects the restore pass.
int backup_feat_geometry_in(sld_part* source, sld_part* backup, td_feature_record* feature,
                            int restore);

QUARNEL_END_C
