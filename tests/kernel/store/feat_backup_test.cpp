// Feature geometry backups with no host function bound: refused calls, the id context check, and
// the current part and id context put back afterwards.
#include <store/feat_backup.h>

#include <kernel/status.h>
#include <store/dbkey.h>
#include <store/feat_list.h>
#include <store/fid_tab.h>
#include <store/geom_records.h>
#include <store/id_context.h>
#include <store/idhist.h>
#include <store/part.h>
#include <store/part_accuracy.h>

#include <qb/xar.h>
#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using qb_test::stderr_of;

struct backup_fixture : testing::Test {
    sld_part source{};
    sld_part backup{};
    sld_part other{};
    td_feature_record feature{};
    td_feature_record stranger{};
    void SetUp() override {
        source.type = backup.type = other.type = MODEL_TYPE_PART;
        ASSERT_EQ(dbkey_init(&source, 4, DBKEY_KIND_PLAIN), K_OK);
        ASSERT_EQ(dbkey_init(&backup, 4, DBKEY_KIND_PLAIN), K_OK);
        feature.id = 12;
        feature.t_feature = 3;
        alloc_fid_tab(&feature.idtab_ptr, 1);
        stranger.id = 13;
        stranger.t_feature = 3;
        alloc_fid_tab(&stranger.idtab_ptr, 1);
        set_cur_part(&other);
    }
    void TearDown() override {
        set_fid_mode(KEY_NONE, nullptr, -1);
        set_cur_part(nullptr);
        free_fid_tab(feature.idtab_ptr);
        free_fid_tab(stranger.idtab_ptr);
        xar_free_attr();
        dbkey_release(&source);
        dbkey_release(&backup);
    }
    void xar_free_attr() { xar_free(&source.attrib_array); }
};

} // namespace

TEST_F(backup_fixture, NullInputIsRefused) {
    EXPECT_EQ(backup_feat_geometry(nullptr, &backup, &feature, 2), K_INVALID_INPUT);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, nullptr, 2), K_INVALID_INPUT);
    EXPECT_EQ(backup_feat_geometry_in(&source, nullptr, &feature, 0), K_INVALID_INPUT);
}

TEST_F(backup_fixture, BackupModeNeedsTheHostsConsent) {
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, 0), K_FAILED);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_NO_RELINK), K_FAILED);
    // Restoring or copying with own histories does not ask.
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_RESTORE), K_OK);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_OK);
}

TEST_F(backup_fixture, SourceWithAttribute81IsRefused) {
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    set_part_attr_bit(81 - 1, &source.attrib_array); // attribute n is bit n - 1
    refresh_part_attr_count(&source, 0);
    ASSERT_EQ(get_part_attr(&source, 81), 1);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_FAILED);
    EXPECT_EQ(get_cur_part(), &other);
}

TEST_F(backup_fixture, ContextOfAnotherFeatureIsReported) {
    set_fid_mode(KEY_REUSE, stranger.idtab_ptr, stranger.id);
    std::string out = stderr_of([&] {
        EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_FAILED);
    });
    EXPECT_NE(out.find("invalid fid_mode"), std::string::npos) << out;
    EXPECT_EQ(get_cur_part(), &other);
    // The feature's table with another id is no better.
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, stranger.id);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_FAILED);
}

TEST_F(backup_fixture, FeatureWithoutGeometryMakesNoBackup) {
    set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
    EXPECT_EQ(backup_feat_geometry(&source, &backup, &feature, FEAT_BACKUP_OWN_HIST), K_OK);
    EXPECT_EQ(feature.indep_attributes & FEAT_HAS_BACKUP_FLAG, 0);
    EXPECT_EQ(get_cur_part(), &other);
}

TEST_F(backup_fixture, WrapperInstallsAndRestoresTheContext) {
    set_fid_mode(KEY_ASSIGN, stranger.idtab_ptr, stranger.id);
    EXPECT_EQ(backup_feat_geometry_in(&source, &backup, &feature, 1), K_OK);
    int32_t mode = -9, feat_id = -9;
    fid_tab* idtab = nullptr;
    get_fid_mode(&mode, &idtab, &feat_id);
    EXPECT_EQ(mode, KEY_ASSIGN);
    EXPECT_EQ(idtab, stranger.idtab_ptr);
    EXPECT_EQ(feat_id, stranger.id);
    EXPECT_EQ(get_cur_part(), &other);
    // Backup mode without the host's consent stays refused through the wrapper.
    EXPECT_EQ(backup_feat_geometry_in(&source, &backup, &feature, 0), K_FAILED);
}

namespace {

// Gives the feature a surface history (type, 7, -1) for surface `id` and registers a surface
// record of that id in the source part.
void add_surface(backup_fixture& f, geom_record& srf, int32_t id, int32_t type) {
    srf.geom_id = id;
    srf.db_type = DB_TYPE_GEOM;
    ASSERT_EQ(dbkey_put(&f.source, &srf, id), K_OK);
    idhist_key* key = nullptr;
    ASSERT_EQ(IdhistAlloc(IDHIST_SURF, &key), K_OK);
    const int32_t key1 = 7, key2 = -1;
    SurfhistSet(key, &type, &key1, &key2);
    void* rec = nullptr;
    EXPECT_EQ(FeatureIdhistAdd(f.feature.idtab_ptr, id, key, IDHIST_SURF, &rec), K_OK);
    IdhistFree(key);
}

} // namespace

TEST_F(backup_fixture, HistoriesTakenByPassAndMode) {
    // A history is taken when a copy would be made; making the copy is not available yet, so a
    // taken history stops the pass with K_FAILED and a report naming the surface.
    struct row {
        int32_t hist_type, flags;
        bool taken;
    } rows[] = {
        {200, FEAT_BACKUP_OWN_HIST, true},
        {265, FEAT_BACKUP_OWN_HIST, true},
        {265, FEAT_BACKUP_RESTORE, true},
        {200, FEAT_BACKUP_RESTORE, false},
    };
    for (const row& r : rows) {
        TearDown();
        SetUp();
        geom_record srf{};
        add_surface(*this, srf, 2, r.hist_type);
        set_fid_mode(KEY_REUSE, feature.idtab_ptr, feature.id);
        int status = -1;
        std::string out =
            stderr_of([&] { status = backup_feat_geometry(&source, &backup, &feature, r.flags); });
        EXPECT_EQ(status, r.taken ? K_FAILED : K_OK) << r.hist_type << " " << r.flags;
        EXPECT_EQ(out.find("surface 2") != std::string::npos, r.taken) << out;
        EXPECT_EQ(get_cur_part(), &other);
        EXPECT_EQ(feature.indep_attributes & FEAT_HAS_BACKUP_FLAG, 0);
        dbkey_put(&source, nullptr, 2);
    }
}
