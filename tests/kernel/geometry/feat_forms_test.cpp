// Tests on a feature's form and misc choices: which records count as import features (forms 932,
// 967, 968), as form 1225, 1031, and what the type block's flag word and choice 40 add.
#include <geometry/feat_forms.h>

#include <kernel/status.h>
#include <store/feat_choice.h>
#include <store/part.h>
#include <store/part_subrecords.h>

#include <qb_test/stderr_capture.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A feature record of object kind `kind` with a type block of type `type`, flag word `flags` and
// a choice record with misc choices all clear.
struct feature_fixture {
    feat_param_choice choice{};
    feat_type block{};
    td_feature_record feature{};

    feature_fixture(int32_t kind, int32_t type, int32_t flags = 0) {
        block.type = type;
        block.form = flags;
        block.param_choice_ptr = &choice;
        feature.id = 7;
        feature.t_feature = kind;
        feature.feat_type_ptr = &block;
    }
    void set_choice(int32_t v) { choice.misc_choice[v / 32] |= int32_t(1u << (v % 32)); }
};

using qb_test::stderr_of;

} // namespace

TEST(FeatForms, FormTestsByKindAndType) {
    struct form_case {
        int32_t kind, type;
        int import, f1225, group, f1031;
    };
    const form_case cases[] = {
        {3, 932, 1, 0, 1, 0},
        {3, 967, 1, 0, 1, 0},
        {3, 968, 1, 0, 1, 0},
        {3, 1225, 0, 1, 1, 0},
        {3, 1031, 0, 0, 0, 1},
        {3, 931, 0, 0, 0, 0},
        {3, 969, 0, 0, 0, 0},
        {3, 927, 0, 0, 0, 0},
        // A member answers the form 993 whatever its block holds; kind 100 has no form.
        {18, 932, 0, 0, 0, 0},
        {18, 1225, 0, 0, 0, 0},
        {18, 1031, 0, 0, 0, 0},
        {100, 932, 0, 0, 0, 0},
        {100, 1031, 0, 0, 0, 0},
        {5, 968, 0, 0, 0, 0},
    };
    for (const form_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.type));
        feature_fixture f(c.kind, c.type);
        EXPECT_EQ(feat_is_form_932_967_968(&f.feature), c.import);
        EXPECT_EQ(feat_is_form_1225(&f.feature), c.f1225);
        EXPECT_EQ(feat_is_form_group(&f.feature), c.group);
        EXPECT_EQ(feat_is_form_1031(&f.feature), c.f1031);
    }
    EXPECT_EQ(feat_is_form_932_967_968(nullptr), 0);
    EXPECT_EQ(feat_is_form_1225(nullptr), 0);
    EXPECT_EQ(feat_is_form_group(nullptr), 0);
    EXPECT_EQ(feat_is_form_1031(nullptr), 0);
    // A feature that lost its type block has no form.
    feature_fixture bare(3, 932);
    bare.feature.feat_type_ptr = nullptr;
    EXPECT_EQ(feat_is_form_932_967_968(&bare.feature), 0);
}

TEST(FeatForms, Choice40OnlyForImportFeatures) {
    struct choice_case {
        int32_t kind, type;
        int32_t choice; // set in the block, -1 none
        int expected;
    };
    const choice_case cases[] = {
        {3, 932, 40, 1}, {3, 967, 40, 1}, {3, 968, 40, 1},  {3, 932, -1, 0},  {3, 932, 41, 0},
        {3, 932, 39, 0}, {3, 931, 40, 0}, {3, 1225, 40, 0}, {18, 932, 40, 0},
    };
    for (const choice_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " choice " + std::to_string(c.choice));
        feature_fixture f(c.kind, c.type);
        if (c.choice >= 0)
            f.set_choice(c.choice);
        EXPECT_EQ(feat_form_has_choice_40(&f.feature), c.expected);
    }
    EXPECT_EQ(feat_form_has_choice_40(nullptr), 0);
    // An import feature without a choice record has no choice set.
    feature_fixture no_choices(3, 968);
    no_choices.block.param_choice_ptr = nullptr;
    EXPECT_EQ(feat_form_has_choice_40(&no_choices.feature), 0);
}

TEST(FeatForms, TypeRecordOfEachKind) {
    feat_type* out = reinterpret_cast<feat_type*>(0x10);
    EXPECT_EQ(feat_type_rec(nullptr, &out), K_FAILED);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(feat_type_rec(nullptr, nullptr), K_FAILED);
    for (int32_t kind : {3, 18}) {
        feature_fixture f(kind, 940);
        out = nullptr;
        EXPECT_EQ(feat_type_rec(&f.feature, &out), K_OK) << kind;
        EXPECT_EQ(out, &f.block) << kind;
    }
    // Kind 100 has no type block, whatever its pointer word holds.
    feature_fixture plain(100, 940);
    out = &plain.block;
    EXPECT_EQ(feat_type_rec(&plain.feature, &out), K_OK);
    EXPECT_EQ(out, nullptr);
}

TEST(FeatForms, FlagWordMustBePositiveAndShareABit) {
    struct flag_case {
        int32_t kind, flags, mask;
        int expected;
    };
    const flag_case cases[] = {
        {3, 0x28, 0x8, 1},
        {3, 0x28, 0x30, 1},
        {3, 0x28, 0x4, 0},
        {3, 0, 0x8, 0},
        {3, int32_t(0x80000008), 0x8, 0}, // a negative word shares nothing
        {3, -1, -1, 0},
        {18, 0x8, 0x8, 1},
        {100, 0x8, 0x8, 0},
        {3, 0x8, 0, 0},
    };
    for (const flag_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " flags " + std::to_string(c.flags));
        feature_fixture f(c.kind, 940, c.flags);
        EXPECT_EQ(feat_type_has_flag(&f.feature, c.mask), c.expected);
    }
    EXPECT_EQ(feat_type_has_flag(nullptr, 0x8), 0);
    feature_fixture bare(3, 940, 0x8);
    bare.feature.feat_type_ptr = nullptr;
    EXPECT_EQ(feat_type_has_flag(&bare.feature, 0x8), 0);
}

TEST(MiscChoice, BitVOfWordVDiv32) {
    feature_fixture f(3, 940);
    for (int32_t v : {0, 31, 32, 40, 95, 127})
        f.set_choice(v);
    for (int32_t v = 0; v < FEAT_MISC_CHOICE_COUNT; ++v) {
        const bool set = v == 0 || v == 31 || v == 32 || v == 40 || v == 95 || v == 127;
        EXPECT_EQ(is_misc_choice(&f.block, v), set ? 1 : 0) << v;
    }
    EXPECT_EQ(is_misc_choice(nullptr, 40), 0);
}

TEST(MiscChoice, RefusedTypesAndValuesAreReported) {
    struct refuse_case {
        int32_t type, value;
        const char* message;
    };
    const refuse_case cases[] = {
        {1000, 3,
         "Don't call is_misc_choice() for a feature of type 1000. Invoke is_memb_misc_choice() "
         "instead."},
        {1084, 3,
         "Don't call is_misc_choice() for a feature of type 1084. Invoke "
         "is_dshare_ft_misc_choice() or is_memb_misc_choice() instead."},
        {1238, 3, "feature of type 1238"},
        {940, 128, "is_misc_choice_any_type: val = 128"},
        {940, -1, "is_misc_choice_any_type: val = -1"},
    };
    for (const refuse_case& c : cases) {
        SCOPED_TRACE(c.message);
        feature_fixture f(3, c.type);
        f.choice.misc_choice[0] = -1; // every choice of the first word set
        f.choice.misc_choice[3] = -1;
        int answer = -1;
        const std::string out = stderr_of([&] { answer = is_misc_choice(&f.block, c.value); });
        EXPECT_EQ(answer, 0);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}
