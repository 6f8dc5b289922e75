// Feature geometry backups with the host's consent bound: copies made as backups under
// (backup type, source id, -1), found again by those histories, a second backup replacing the
// first, and the restore pass bringing them back.
#include "feat_backup_fixture.h"

#include <qb/registry.h>
#include <qb_test/stderr_capture.h>

#include <string>

using qb_test::stderr_of;

namespace {

int host_allows_backup(sld_part*, td_feature_record*) {
    return 1;
}

// Bound before any test runs: the hook keeps what it finds at its first call.
struct bind_host : testing::Environment {
    void SetUp() override {
        tal_bind("feat_can_have_backup", reinterpret_cast<tal_func>(&host_allows_backup));
    }
};
const auto* g_env = testing::AddGlobalTestEnvironment(new bind_host);

geom_record* backup_surface(backup_fixture& f, int32_t source_id) {
    const int32_t id = find_srf_id_by_hist(f.feature.idtab_ptr, FEAT_BACKUP_SRF_HIST, source_id, -1);
    return id > 0 ? static_cast<geom_record*>(dbkey_match(nullptr, &f.backup, id, OBJ_TYPE_SURFACE))
                  : nullptr;
}
edge_record* backup_edge(backup_fixture& f, int32_t source_id) {
    const int32_t id =
        find_edge_id_by_hist(f.feature.idtab_ptr, FEAT_BACKUP_EDGE_HIST, source_id, -1, -1);
    return id > 0 ? static_cast<edge_record*>(dbkey_match(nullptr, &f.backup, id, OBJ_TYPE_EDGE))
                  : nullptr;
}

} // namespace

TEST_F(backup_fixture, BackupsAreFoundByTheirSourceIdsAndReplacedByALaterBackup) {
    source_geometry s = build_source(*this);
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature, 0), K_OK);
    EXPECT_NE(feature.indep_attributes & FEAT_HAS_BACKUP_FLAG, 0);
    EXPECT_EQ(get_cur_part(), &other);
    geom_record* a = backup_surface(*this, 40);
    geom_record* b = backup_surface(*this, 41);
    edge_record* e = backup_edge(*this, 42);
    ASSERT_TRUE(a && b && e);
    EXPECT_EQ(a->envlp[1][0], 2.0);
    EXPECT_EQ(b->envlp[1][0], 4.0);
    EXPECT_EQ(e->crv_hdr_geom_ptr[0], a);
    EXPECT_EQ(e->crv_hdr_geom_ptr[1], b);
    EXPECT_EQ(a->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, e);
    const int32_t ids[] = {a->geom_id, b->geom_id, e->crv_id};

    // The second backup frees the first and makes its copies under the same histories and ids.
    s.a->envlp[1][0] = 6.0;
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature, 0), K_OK);
    geom_record* a2 = backup_surface(*this, 40);
    edge_record* e2 = backup_edge(*this, 42);
    ASSERT_TRUE(a2 && e2);
    EXPECT_EQ(a2->geom_id, ids[0]);
    EXPECT_EQ(e2->crv_id, ids[2]);
    EXPECT_EQ(a2->envlp[1][0], 6.0);
    EXPECT_EQ(e2->crv_hdr_geom_ptr[0], a2);
    // One history per backup copy, not one per backup run.
    int32_t backups = 0;
    idhist_iter iter{};
    for (void** slot = FeatureIdhistPosInit(feature.idtab_ptr, IDHIST_SURF, 0, &iter, 0); slot;
         slot = FeatureIdhistPosNext(&iter))
        if (*slot && static_cast<srf_id_entry*>(*slot)->srch1 == FEAT_BACKUP_SRF_HIST)
            ++backups;
    EXPECT_EQ(backups, 2);
    free_backup(*this, {ids[0], ids[1], ids[2]});
    free_source(*this, s);
}

TEST_F(backup_fixture, RestorePassCopiesTheBackupsBack) {
    // Backup, then restore from the backup part into a fresh part: the restored surfaces are made
    // under (backup type, source id, -1), the ids the backups hold there.
    source_geometry s = build_source(*this);
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature, 0), K_OK);
    geom_record* a = backup_surface(*this, 40);
    ASSERT_NE(a, nullptr);
    const int32_t ids[] = {a->geom_id, backup_surface(*this, 41)->geom_id,
                           backup_edge(*this, 42)->crv_id};
    sld_part restored{};
    restored.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&restored, 128, DBKEY_KIND_PLAIN), K_OK); // reaches the backup ids
    ASSERT_EQ(backup_feat_geometry(&backup, &restored, &feature, FEAT_BACKUP_RESTORE), K_OK);
    auto* ra = static_cast<geom_record*>(dbkey_match(nullptr, &restored, ids[0], OBJ_TYPE_SURFACE));
    auto* re = static_cast<edge_record*>(dbkey_match(nullptr, &restored, ids[2], OBJ_TYPE_EDGE));
    ASSERT_TRUE(ra && re);
    EXPECT_EQ(ra->envlp[1][0], 2.0);
    EXPECT_EQ(re->crv_hdr_geom_ptr[0], ra);
    EXPECT_EQ(ra->frst_cntr_ptr->frst_cntr_crv_hdr_ptr, re);
    set_cur_part(&restored);
    release_geom(ra);
    release_geom(static_cast<geom_record*>(dbkey_get(&restored, ids[1])));
    release_edge(re);
    set_cur_part(&other);
    dbkey_release(&restored);
    free_backup(*this, {ids[0], ids[1], ids[2]});
    free_source(*this, s);
}

TEST_F(backup_fixture, RestoreIntoAPartThatCannotHoldTheIdsFailsWithoutLeaks) {
    // The backups hold ids past the end of a small part's key table: the restore stops with
    // K_FAILED, the copies already made are freed and keep no link into the backup part.
    source_geometry s = build_source(*this);
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    ASSERT_EQ(backup_feat_geometry(&source, &backup, &feature, 0), K_OK);
    const int32_t ids[] = {backup_surface(*this, 40)->geom_id, backup_surface(*this, 41)->geom_id,
                           backup_edge(*this, 42)->crv_id};
    sld_part small{};
    small.type = MODEL_TYPE_PART;
    ASSERT_EQ(dbkey_init(&small, 4, DBKEY_KIND_PLAIN), K_OK);
    int status = K_OK;
    std::string out = stderr_of(
        [&] { status = backup_feat_geometry(&backup, &small, &feature, FEAT_BACKUP_RESTORE); });
    EXPECT_EQ(status, K_FAILED);
    EXPECT_NE(out.find("cannot register geom"), std::string::npos) << out;
    EXPECT_EQ(get_cur_part(), &other);
    dbkey_release(&small);
    free_backup(*this, {ids[0], ids[1], ids[2]});
    free_source(*this, s);
}
