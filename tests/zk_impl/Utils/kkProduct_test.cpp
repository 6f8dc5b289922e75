// The product stamp of saved files.
#include <zk/kkProduct.h>

#include <qb/ugc_io.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts the base library's stamp back as the tests found it.
class ProductStamp : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = get_ugc_version_string();
        id_ = file_get_default_prod_id();
    }
    void TearDown() override {
        set_ugc_version_string(text_.c_str());
        file_set_default_prod_id(id_, -1, 0);
    }
    std::string text_;
    int32_t id_ = 0;
};

TEST_F(ProductStamp, EarlierEditionsSetTheProductIdOnly) {
    for (int32_t edition : {1, 2, 3}) {
        set_ugc_version_string("left as it was");
        file_set_default_prod_id(7, -1, 0);
        kkSetProductVersion(edition);
        EXPECT_EQ(file_get_default_prod_id(), 32) << edition;
        EXPECT_STREQ(get_ugc_version_string(), "left as it was") << edition;
    }
}

TEST_F(ProductStamp, ThisReleaseWritesTheVersionText) {
    struct {
        int32_t edition;
        const char* start;
    } cases[] = {{0, "QUARNEL 5.0"}, {4, "QUARNEL 4.0"}, {9, "QUARNEL 5.0"}, {-1, "QUARNEL 5.0"}};
    for (auto c : cases) {
        set_ugc_version_string("old");
        file_set_default_prod_id(7, -1, 0);
        kkSetProductVersion(c.edition);
        EXPECT_EQ(file_get_default_prod_id(), 32);
        const std::string text = get_ugc_version_string();
        EXPECT_EQ(text.rfind(c.start, 0), 0u) << text;
        // The release 500, build 1 of the date code "500001" in its display form.
        EXPECT_EQ(text.substr(text.size() - 8), " 500.001") << text;
    }
}

TEST(ProductId, IsThirtyTwo) {
    EXPECT_EQ(get_quarnel_product_id(), 32);
}

} // namespace
